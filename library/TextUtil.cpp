/*
 * Free-standing string helpers. Each takes its text by value or const reference and returns a new
 * string or list. AppendLineF opens, writes and closes the file on every call, so no handle is
 * kept between calls.
 */
#include "TextUtil.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

std::string ToLower(std::string text) {
  // The unsigned char cast keeps bytes above 0x7f out of the negative range, which tolower does
  // not accept.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

static bool IsBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

std::string TrimLeft(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  // Text made only of blanks gives an empty string.
  return text.substr(start);
}

std::string Trim(const std::string& text) {
  std::string out = TrimLeft(text);
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  return out;
}

// "a,,b" with ',' gives "a", "" and "b". An empty text gives one empty part, and a trailing
// separator gives a trailing empty part.
CStringList SplitText(const std::string& text, char separator) {
  CStringList parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool ListHoldsNoCase(const CStringList* list, const std::string& text) {
  // A null list never holds anything.
  if (!list) return false;
  std::string wanted = ToLower(text);
  for (const std::string& entry : *list)
    if (ToLower(entry) == wanted) return true;
  return false;
}

std::string HintText(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes above 0x7f are kept. Only the C0 controls and DEL are dropped.
    if (u < 0x20 || u == 0x7f) continue;
    // The length is checked before appending, so the result never passes kMaxHintLength.
    if (out.size() == kMaxHintLength) break;
    out += c;
  }
  return out;
}

void AppendLineF(const char* path, const char* format, ...) {
  FILE* f = fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputs("\r\n", f);
  fclose(f);
}
