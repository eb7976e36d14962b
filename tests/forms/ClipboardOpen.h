// The clipboard opened for a test once no other program holds it open (the
// system's clipboard keeper takes it for a moment now and then).
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "Pump.h"

inline bool OpenClipboardWhenFree(HWND owner) {
  return PumpUntil([owner] { return OpenClipboard(owner) != FALSE; }, 30000);
}

// Puts text on the clipboard, as another program copies it; false where
// the clipboard could not be opened.
inline bool PutTextOnClipboard(const std::string& text) {
  if (!OpenClipboardWhenFree(nullptr)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  return true;
}
