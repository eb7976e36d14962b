#include "PreviewText.h"

#include <fstream>

std::string RemoveSubString(const std::string& sub, const std::string& text) {
  if (sub.empty()) return text;
  // Each character goes to the end of the output; an output that then ends
  // with sub loses it, so what a cut joins is looked at again.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (out.size() >= sub.size() && out.compare(out.size() - sub.size(), sub.size(), sub) == 0)
      out.resize(out.size() - sub.size());
  }
  return out;
}

std::string LoadFromFileFiltered(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string line, out;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += RemoveSubString(".:", RemoveSubString(" :", line));
    out += "\r\n";
  }
  return out;
}
