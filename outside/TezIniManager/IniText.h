// Ini text held as lines: sections in brackets, one key=value a line; a
// line ends at CR LF, LF or a lone CR. Section and key names match without
// regard to case or blanks at either end, and are written without those
// blanks; a name that appears twice is found at its first place. A section is found through an index by
// name, so a look-up costs the same in a file of any length.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class IniText {
 public:
  void Parse(const std::string& bytes);
  std::string Serialize() const;  // CRLF line ends

  bool Get(const std::string& section, const std::string& key, std::string* value) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  bool Remove(const std::string& section, const std::string& key);
  bool EraseSection(const std::string& section);
  std::vector<std::string> Keys(const std::string& section) const;
  std::vector<std::string> Sections() const;
  // Each key of the section once, with the value Get gives it.
  std::vector<std::pair<std::string, std::string>> Values(const std::string& section) const;

  // A name or value that would break the line structure of the file.
  static bool Writable(const std::string& text, bool isName);

 private:
  struct Line {
    std::string text;
    std::string key;  // for key lines: the trimmed key
    bool keyed = false;
  };
  struct Section {
    std::string header;  // the header line as it stands
    std::string name;    // trimmed
    std::vector<Line> lines;
  };
  static Line Classify(const std::string& text);
  // The header's trimmed name; false when the line is no section header.
  static bool HeaderName(const std::string& text, std::string* name);
  const Section* Find(const std::string& section) const;
  Section* Find(const std::string& section);
  static int FindKey(const Section& s, const std::string& key);
  void AddToIndex(size_t at);
  void Reindex();

  std::vector<Line> head_;  // lines before the first section
  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> index_;  // lower-cased name -> first section
};
