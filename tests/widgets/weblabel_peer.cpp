// Stands in for a browser: appends to the file named by BRINDALE_WEBLABEL_LOG
// its command line ("line: ...") and each argument as the system's parser
// splits it ("arg: ...", the program's own name first).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("BRINDALE_WEBLABEL_LOG", path, sizeof path)) return 1;
  FILE* f = std::fopen(path, "a");
  if (!f) return 1;
  std::fprintf(f, "line: %s\n", GetCommandLineA());
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; args && i < count; ++i) {
    std::string arg(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, args[i], -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_ACP, 0, args[i], -1, &arg[0], static_cast<int>(arg.size()), nullptr, nullptr);
    std::fprintf(f, "arg: %s\n", arg.c_str());
  }
  if (args) LocalFree(args);
  std::fclose(f);
  return 0;
}
