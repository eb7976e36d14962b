/*
 * Helpers for the update check's request addresses, its reply text and the update list's version
 * rule. FillUpdateUrl escapes each value with EscapeQueryValue. UpgradeInfoLines pulls its fields
 * out with GetUpdateVal. VersionAtLeast splits both versions part by part with TakePart and reads
 * each part with LeadingNumber.
 */
#include "UpdateText.h"

#include <cstdlib>

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

// The leading number of a version part as an integer; 0 when it is not a
// number. Out-of-range values are clamped rather than overflowing.
long LeadingNumber(const std::string& text) {
  if (text.empty()) return 0;
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // Only a part made wholly of digits counts: "3a" or "3 " gives 0, just as an empty part does.
  if (i == 0 || i != text.size()) return 0;
  long value = 0;
  for (char c : text) {
    // The check comes before each digit, so the value stays far below the range of long. For
    // "123456789012", nine digits give 123456789, which is above 100000000, so the tenth digit
    // returns 1000000000.
    if (value > 100000000L) return 1000000000L;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The text before the first "."; the text loses it and the ".".
std::string TakePart(std::string& text) {
  size_t dot = text.find('.');
  std::string part = text.substr(0, dot);
  // Without a dot the whole text is taken and the text becomes empty, so later calls return "".
  text = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  return part;
}

}  // namespace

std::string EscapeQueryValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High nibble first: a space (0x20) becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FillUpdateUrl(const std::string& pattern, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 's') {
        if (next < values.size()) out += EscapeQueryValue(values[next]);
        // The index moves on even when the values have run out, so every later "%s" also yields
        // "".
        ++next;
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

bool UpdateReplyOk(const std::string& reply) {
  return reply.find("RESULT=OK") != std::string::npos;
}

bool UpgradeOffered(const std::string& reply) {
  size_t at = reply.find("UPGRADE");
  if (at == std::string::npos) return false;
  // The separator after the key, then the four characters of "NONE".
  if (at + 12 > reply.size()) return true;
  return reply.compare(at + 8, 4, "NONE") != 0;
}

bool PrepareSucceeded(const std::string& reply) {
  return reply.find("SUCCESS") != std::string::npos;
}

std::string GetUpdateVal(const std::string& reply, const std::string& key) {
  size_t at = reply.find(key);
  if (at == std::string::npos) return "";
  // The one character after the key is the separator, such as "=", and is skipped.
  size_t start = at + key.size() + 1;
  if (start > reply.size()) return "";
  size_t end = reply.find("<BR>", start);
  if (end == std::string::npos) return "";
  return reply.substr(start, end - start);
}

std::vector<std::string> UpgradeInfoLines(const std::string& reply) {
  std::string size = GetUpdateVal(reply, "SIZE");
  long long bytes = 0;
  // At most 18 digits fit in a long long. A value that is empty or not all digits leaves the size
  // at 0, so 2048000 shows as 2000KB and "abc" as 0KB.
  bool number = !size.empty() && size.size() <= 18;
  for (char c : size) number = number && c >= '0' && c <= '9';
  if (number) bytes = std::atoll(size.c_str());
  // The offer's memo lays its text out in a time that grows fast with its
  // length: each value is cut.
  auto shown = [&](const char* key) {
    return GetUpdateVal(reply, key).substr(0, kMaxShownValue);
  };
  return {"Name: " + shown("NAME"), "Upgrade to " + shown("UPGRADE") + " version",
          "File size: " + std::to_string(bytes / 1024) + "KB",
          "Description: " + shown("DESCRIPTION")};
}

bool VersionAtLeast(std::string installed, std::string compare) {
  for (std::string* s : {&installed, &compare})
    for (char& c : *s)
      if (c == ',') c = '.';
  // Only the compare version ends the loop; an installed version that runs out first compares as
  // zeros. "5,2" against "5.10" gives 2 < 10 and so false, while "5.2.1" against "5.2" is true.
  while (!compare.empty()) {
    long have = LeadingNumber(TakePart(installed));
    long want = LeadingNumber(TakePart(compare));
    if (have < want) return false;
    if (have > want) return true;
  }
  return true;
}
