// The text an item's preview shows of a text file.
#pragma once

#include <string>

// The text with every occurrence of sub cut out, also those that the cuts
// bring together ("  ::" less " :" is empty), in one pass.
std::string RemoveSubString(const std::string& sub, const std::string& text);

// The file's lines, each without " :" and then without ".:", each ended by
// CR LF; empty when the file cannot be read.
std::string LoadFromFileFiltered(const std::string& fileName);
