// The module (program or library) that this code is linked into: a static
// library's code finds the program or library that holds its copy.
#pragma once

#include <windows.h>

HMODULE OwnModule();
