// The open menu window of this process (tests beside this one open theirs
// on the same display), keys typed into a menu loop from a helper thread
// while the test's thread runs the loop, and changes made to a menu while
// its loop runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Application.h"

inline BOOL CALLBACK FindOwnMenuWindow(HWND w, LPARAM lp) {
  char cls[16] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(w) && GetClassNameA(w, cls, sizeof cls) &&
      lstrcmpA(cls, "#32768") == 0) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}

inline HWND OwnMenuWindow() {
  HWND found = nullptr;
  EnumWindows(FindOwnMenuWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whether the thread runs a menu loop.
inline bool InMenuLoop(DWORD thread) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMENUMODE) != 0;
}

// Waits, without handling messages, until this process shows a menu
// window and its thread runs the menu loop (the window shows before the
// loop starts); null when none came.
inline HWND AwaitMenuWindow(DWORD ms = 30000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(10)) {
    HWND w = OwnMenuWindow();
    if (w && InMenuLoop(GetWindowThreadProcessId(w, nullptr))) return w;
  }
  return nullptr;
}

// The position of the menu's highlighted item; -1 when none is.
inline int HilitedItem(HMENU menu) {
  for (int pos = 0; pos < GetMenuItemCount(menu); ++pos)
    if (GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION) & MF_HILITE) return pos;
  return -1;
}

// Posts a key to `to`, a window of the thread that runs the menu loop (a
// letter as its character, any other key down and up), and waits until the
// loop took it: the menu's highlighted item, the open menu window or the
// loop itself changed, or `took` holds. False when nothing showed it.
inline bool KeyIntoMenu(HWND to, HMENU menu, WORD key, const std::function<bool()>& took = {}) {
  const DWORD thread = GetWindowThreadProcessId(to, nullptr);
  const int hilited = HilitedItem(menu);
  const HWND window = OwnMenuWindow();
  if (key >= 'A' && key <= 'Z') {
    PostMessageA(to, WM_CHAR, static_cast<WPARAM>(key - 'A' + 'a'), 1);
  } else {
    PostMessageA(to, WM_KEYDOWN, key, 1);
    PostMessageA(to, WM_KEYUP, key, 0xC0000001);
  }
  for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(10)) {
    if (took ? took()
             : HilitedItem(menu) != hilited || OwnMenuWindow() != window || !InMenuLoop(thread))
      return true;
  }
  return false;
}

// While it lives, the menu loops of this thread drop every mouse move, so
// that only keys steer them. Wine may hand an open menu mouse moves of its
// own at any time (the pointer rests off the menu), each taking the
// highlight away as a user's move off the menu would: between a Down and
// the Enter after it, Enter would then close the menu with nothing chosen.
class MenuIgnoresMouseMoves {
 public:
  MenuIgnoresMouseMoves() : hook_(SetWindowsHookExA(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId())) {}
  ~MenuIgnoresMouseMoves() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  MenuIgnoresMouseMoves(const MenuIgnoresMouseMoves&) = delete;
  MenuIgnoresMouseMoves& operator=(const MenuIgnoresMouseMoves&) = delete;
  bool Installed() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK Filter(int code, WPARAM wp, LPARAM lp) {
    if (code == MSGF_MENU && reinterpret_cast<const MSG*>(lp)->message == WM_MOUSEMOVE) return TRUE;
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  HHOOK hook_;
};

// Ends the thread's menu loop with Escape, whatever it shows; false when
// it still runs.
inline bool EscapeMenus(HWND to, HMENU menu) {
  const DWORD thread = GetWindowThreadProcessId(to, nullptr);
  for (int i = 0; i < 3 && InMenuLoop(thread); ++i) KeyIntoMenu(to, menu, VK_ESCAPE);
  return !InMenuLoop(thread);
}

// The pixels of a window as it last painted them (read from its own
// surface: windows over it do not matter), row by row.
inline std::vector<COLORREF> PaintedPixels(HWND w, int* width = nullptr) {
  RECT r;
  GetWindowRect(w, &r);
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  if (width) *width = cx;
  std::vector<COLORREF> pixels;
  if (cx <= 0 || cy <= 0) return pixels;
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, section);
  HDC dc = GetWindowDC(w);
  BitBlt(mem, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
  ReleaseDC(w, dc);
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  for (int i = 0; p && i < cx * cy; ++i)
    pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(section);
  return pixels;
}

inline int CountPainted(HWND w, COLORREF colour) {
  int n = 0;
  for (COLORREF c : PaintedPixels(w)) n += c == colour;
  return n;
}

// A window of the test's thread that changes a menu when a helper thread
// asks, as a run's report does while a menu is open: the change runs
// inside the menu loop, and the open menu window is repainted at once.
class MenuChanger {
 public:
  explicit MenuChanger(std::function<void()> change)
      : change_(std::move(change)),
        window_(AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
          if (msg != WM_APP) return DefWindowProcA(w, msg, wp, lp);
          change_();
          RedrawWindow(reinterpret_cast<HWND>(wp), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
          return 0;
        })) {}
  ~MenuChanger() { DeallocateHWnd(window_); }
  MenuChanger(const MenuChanger&) = delete;
  MenuChanger& operator=(const MenuChanger&) = delete;
  // From the helper thread: returns once the change is made and the open
  // menu window repainted.
  void ChangeWhileOpen(HWND menuWindow) const {
    SendMessageA(window_, WM_APP, reinterpret_cast<WPARAM>(menuWindow), 0);
  }

 private:
  std::function<void()> change_;
  HWND window_;
};
