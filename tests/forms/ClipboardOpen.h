// The clipboard opened for a test once no other program holds it open (the
// system's clipboard keeper takes it for a moment now and then).
#pragma once

#include <windows.h>

#include "Pump.h"

inline bool OpenClipboardWhenFree(HWND owner) {
  return PumpUntil([owner] { return OpenClipboard(owner) != FALSE; }, 30000);
}
