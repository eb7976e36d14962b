// preview_bench [MB]: writes a text file of that many megabytes (1 by
// default) full of " :" and ".:" and times the preview's filter of it. The
// filter takes one pass: the time grows with the size, not its square.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "PreviewText.h"

namespace {
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
  const double mb = argc > 1 ? std::atof(argv[1]) : 1.0;
  const size_t size = static_cast<size_t>(mb * 1048576);
  // Long lines, as a fetched page without line breaks gives them.
  std::string piece = "word :  ::.: text .:: more : ";
  std::string text;
  while (text.size() < size) {
    text += piece;
    if (text.size() % 200000 < piece.size()) text += "\r\n";
  }
  const char* file = "preview_bench.txt";
  std::ofstream(file, std::ios::binary) << text;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  std::string shown = LoadFromFileFiltered(file);
  QueryPerformanceCounter(&end);
  DeleteFileA(file);
  printf("%.1f MB filtered to %.1f MB in %.3f s\n", text.size() / 1048576.0,
         shown.size() / 1048576.0, Seconds(start, end));
  return 0;
}
