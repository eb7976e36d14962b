/*
 * Parses ini bytes into the lines before the first section and a list of sections, each holding
 * its header line as it stands and its own lines. Every line keeps its text, so Serialize writes
 * back what was read, only with CRLF ends. Each line is classified once as a key line, with its
 * trimmed key, or as an other line. Sections are found through index_, which maps a lower-cased
 * trimmed name to a position. Anything that shifts positions must call Reindex, while appending a
 * section needs only AddToIndex.
 */
#include "IniText.h"

#include <cctype>

namespace {

// Only spaces and tabs count as blanks here; for example " a\t" gives "a".
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool Blank(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Compares byte by byte through tolower on unsigned char, so bytes above 127 never reach tolower
// as negative values.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Takes the name up to the first ']' and ignores the rest of the line, so "[A] ; note" names "A"
// and "[]" names an empty section.
bool IniText::HeaderName(const std::string& text, std::string* name) {
  std::string t = Trim(text);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

// Comments, headers, and a '[' line that has no ']' all stay unkeyed. The key is the text before
// the first '=', so "a=b=c" has the key "a", and " =v" is keyed with an empty key.
IniText::Line IniText::Classify(const std::string& text) {
  Line line;
  line.text = text;
  std::string t = Trim(text);
  if (t.empty() || t[0] == ';' || t[0] == '[') return line;
  size_t eq = t.find('=');
  if (eq != std::string::npos) {
    line.keyed = true;
    line.key = Trim(t.substr(0, eq));
  }
  return line;
}

void IniText::Parse(const std::string& bytes) {
  head_.clear();
  sections_.clear();
  // A UTF-8 mark, as editors put before the text, is no part of the first line.
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < bytes.size()) {
    // A line ends at CR LF, LF or a lone CR.
    size_t cut = bytes.find_first_of("\r\n", start);
    if (cut == std::string::npos) cut = bytes.size();
    // CR LF counts as one line end. For example, "a\r\nb" cuts at 1 and goes on at 3. A line end
    // at the very end of the bytes adds no empty line.
    size_t next = cut + 1;
    if (cut < bytes.size() && bytes[cut] == '\r' && next < bytes.size() && bytes[next] == '\n')
      ++next;
    std::string text = bytes.substr(start, cut - start);
    // Text files may carry NUL bytes after damage; a line never holds one.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    std::string name;
    if (HeaderName(text, &name)) {
      // A header starts a new section; lines before any header go to head_.
      sections_.push_back(Section{text, name, {}});
    } else {
      (sections_.empty() ? head_ : sections_.back().lines).push_back(Classify(text));
    }
    start = next;
  }
  Reindex();
}

// Each line, the last one included, gets CRLF, and a UTF-8 mark that was read is not written.
std::string IniText::Serialize() const {
  std::string out;
  for (const Line& l : head_) out += l.text + "\r\n";
  for (const Section& s : sections_) {
    out += s.header + "\r\n";
    for (const Line& l : s.lines) out += l.text + "\r\n";
  }
  return out;
}

// emplace leaves an existing entry in place, so a duplicated name keeps pointing at its first
// section.
void IniText::AddToIndex(size_t at) { index_.emplace(Lower(sections_[at].name), at); }

void IniText::Reindex() {
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) AddToIndex(i);
}

const IniText::Section* IniText::Find(const std::string& section) const {
  auto it = index_.find(Lower(Trim(section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

IniText::Section* IniText::Find(const std::string& section) {
  auto it = index_.find(Lower(Trim(section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

// Returns the first key line that matches, or -1 when there is none.
int IniText::FindKey(const Section& s, const std::string& key) {
  const std::string name = Trim(key);
  for (size_t i = 0; i < s.lines.size(); ++i)
    if (s.lines[i].keyed && SameName(s.lines[i].key, name)) return static_cast<int>(i);
  return -1;
}

bool IniText::Get(const std::string& section, const std::string& key, std::string* value) const {
  const Section* s = Find(section);
  if (!s) return false;
  int k = FindKey(*s, key);
  if (k < 0) return false;
  const std::string& text = s->lines[k].text;
  *value = Trim(text.substr(text.find('=') + 1));
  return true;
}

void IniText::Set(const std::string& section, const std::string& key, const std::string& value) {
  Line line = Classify(Trim(key) + "=" + value);
  Section* s = Find(section);
  if (!s) {
    // When a new section is added, a blank line is put before it unless the text is empty or its
    // last line is already blank. This gives "\r\n\r\n[Recorder]".
    const std::string* last = nullptr;
    if (!sections_.empty())
      last = sections_.back().lines.empty() ? &sections_.back().header
                                            : &sections_.back().lines.back().text;
    else if (!head_.empty())
      last = &head_.back().text;
    if (last && !Blank(*last))
      (sections_.empty() ? head_ : sections_.back().lines).push_back(Classify(""));
    const std::string name = Trim(section);
    sections_.push_back(Section{"[" + name + "]", name, {line}});
    AddToIndex(sections_.size() - 1);
    return;
  }
  int k = FindKey(*s, key);
  if (k >= 0) {  // the key keeps the spelling it has in the file
    // The whole line is rebuilt, so any blanks around the old '=' are dropped.
    s->lines[k] = Classify(s->lines[k].key + "=" + value);
    return;
  }
  // For lines "a=1", "", "", at becomes 1, so the blank lines that separate this section from the
  // next one stay after the new key.
  size_t at = s->lines.size();  // after the last non-blank line of the section
  while (at > 0 && Blank(s->lines[at - 1].text)) --at;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

bool IniText::Remove(const std::string& section, const std::string& key) {
  Section* s = Find(section);
  if (!s) return false;
  int k = FindKey(*s, key);
  if (k < 0) return false;
  // Only the first matching line goes; a later duplicate then becomes the one Get finds.
  s->lines.erase(s->lines.begin() + k);
  return true;
}

bool IniText::EraseSection(const std::string& section) {
  auto it = index_.find(Lower(Trim(section)));
  if (it == index_.end()) return false;
  // Only the first section of that name is erased. Positions after it shift, so the whole index is
  // rebuilt, and a later duplicate becomes the one that is indexed.
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
  Reindex();
  return true;
}

std::vector<std::string> IniText::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const Line& l : s->lines)
      if (l.keyed) keys.push_back(l.key);
  return keys;
}

std::vector<std::string> IniText::Sections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::pair<std::string, std::string>> IniText::Values(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> values;
  const Section* s = Find(section);
  if (!s) return values;
  std::unordered_map<std::string, bool> seen;
  for (const Line& l : s->lines) {
    // seen holds lower-cased keys, so the first of two spellings wins, as it does in Get.
    if (!l.keyed || !seen.emplace(Lower(l.key), true).second) continue;
    values.emplace_back(l.key, Trim(l.text.substr(l.text.find('=') + 1)));
  }
  return values;
}

// Refuses CR and LF anywhere. A name must also be non-blank, must not start with '[' or ';', and
// must hold no '=' or ']'. Values may be empty and may hold '='.
bool IniText::Writable(const std::string& text, bool isName) {
  for (char c : text)
    if (c == '\r' || c == '\n') return false;
  if (!isName) return true;
  std::string t = Trim(text);
  if (t.empty()) return false;
  return t[0] != '[' && t[0] != ';' && t.find('=') == std::string::npos &&
         t.find(']') == std::string::npos;
}
