// Halvorn.exe driven as a user drives it: its controls found by their
// names, clicked with the mouse, read back from their windows and from the
// screen.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

#include "ControlTags.h"
#include "HalvornRun.h"

constexpr char kMainCaption[] = "Brindale Media Manager";

inline HWND MainWindow() { return FindWindowA(nullptr, kMainCaption); }

inline HWND Control(const char* name) {
  HWND main = MainWindow();
  return main ? FindControlByName(main, name) : nullptr;
}

inline std::string TextOf(HWND w) {
  char text[512] = {};
  if (w) GetWindowTextA(w, text, sizeof text);
  return text;
}

inline std::string TextOf(const char* name) { return TextOf(Control(name)); }

inline bool Shown(const char* name) {
  HWND w = Control(name);
  return w && IsWindowVisible(w);
}

// Handles the messages waiting for this process's windows.
inline void HandleWaiting() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Handles this process's messages until done() or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    HandleWaiting();
    Sleep(25);
  }
  return true;
}

// Sends the mouse to a screen point with the button changes in `buttons`
// (MOUSEEVENTF_LEFTDOWN, say) in the same event, so a press or release is
// made where the mouse is sent; with `key`, that key goes down in the same
// input just before. True once the cursor is there.
inline bool MouseTo(int x, int y, DWORD buttons = 0, DWORD ms = 30000, WORD key = 0) {
  INPUT in[2] = {};
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wVk = key;
  in[1].type = INPUT_MOUSE;
  in[1].mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in[1].mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  SendInput(key ? 2 : 1, key ? in : in + 1, sizeof(INPUT));
  return WaitUntil([&] {
    POINT p = {};
    return GetCursorPos(&p) && p.x == x && p.y == y;
  }, ms);
}

// Moves the mouse to a screen point through the input queue (with the
// buttons held as they are) and waits until it is there.
inline void MoveMouseTo(int x, int y) { MouseTo(x, y); }

// Presses (or with `up`, releases) a key through the input queue.
inline void KeyEvent(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

// Presses and releases a key through the input queue with the keys
// `held` (VK_CONTROL, say) down around it; the window with the focus
// takes it, in order with the mouse. The caller waits for what it does.
inline void KeyStroke(WORD vk, std::initializer_list<WORD> held = {}) {
  for (WORD k : held) KeyEvent(k, false);
  KeyEvent(vk, false);
  KeyEvent(vk, true);
  for (auto k = std::rbegin(held); k != std::rend(held); ++k) KeyEvent(*k, true);
}

// The window that holds the mouse in the thread of w (null when none).
inline HWND CaptureOf(HWND w) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndCapture
                                                                        : nullptr;
}

// Moves the mouse to a screen point of the window and waits until the
// point is the window's: a hint window left over from the last control
// may lie there, and goes once the mouse moves on.
inline bool PointAt(HWND w, POINT p) {
  MouseTo(p.x, p.y);
  return WaitUntil([&] {
    HWND at = WindowFromPoint(p);
    if (at == w || IsChild(w, at)) return true;
    MouseTo(p.x + 2, p.y);
    MouseTo(p.x, p.y);
    return false;
  }, 30000);
}

// A left click (or, with the right button's flags, a right click) at a
// client point of another program's window, through the input queue,
// with the key `held` (VK_CONTROL, say) down from the press until the
// click was taken, when given.
// Returns once the click was taken: a control that holds the mouse from
// the press to the release (a button) shows the press by its capture and
// the release by letting the mouse go; for one that does not, `clicked`
// is the sign the click leaves (a row selected, a menu shown). Then the
// handler of the release has run. False, with what was awaited on
// stderr, when the sign does not come.
inline bool ClickAt(HWND w, int x, int y, const std::function<bool()>& clicked = nullptr,
                    DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP,
                    WORD held = 0) {
  POINT p = {x, y};
  ClientToScreen(w, &p);
  bool pressed = false;
  auto fault = [&](const char* what) {
    fprintf(stderr, "click at %ld,%ld: %s\n", p.x, p.y, what);
    if (pressed) MouseTo(p.x, p.y, up);
    if (held) KeyEvent(held, true);
    return false;
  };
  if (!PointAt(w, p)) return fault("the window to click is not under the point");
  // Press and release where the mouse is, whatever it was told since.
  // Under Wine the program takes the X server's answers to the moves
  // later, each setting the keys held to what the X keyboard holds (none
  // of the keys sent here): the key goes down in one input with the
  // press, which is queued with the keys held then.
  MouseTo(p.x, p.y, down, 30000, held);
  pressed = true;
  if (!clicked && !WaitUntil([w] { return CaptureOf(w) != nullptr; }, 30000))
    return fault("the press was not taken: no window of the program holds the mouse");
  MouseTo(p.x, p.y, up);
  pressed = false;
  if (clicked) {
    if (!WaitUntil(clicked, 30000)) return fault("the click did not leave its sign");
  } else if (!WaitUntil([w] { return CaptureOf(w) == nullptr; }, 30000)) {
    return fault("the release was not taken: the program still holds the mouse");
  }
  if (held) KeyEvent(held, true);
  if (!ThreadCaughtUp(w)) return fault("the program did not finish handling the click");
  return true;
}

// A click in the middle of a control that holds the mouse while pressed.
inline bool Click(HWND w) {
  RECT r = {};
  GetClientRect(w, &r);
  return ClickAt(w, r.right / 2, r.bottom / 2);
}

inline bool Click(const char* name) {
  HWND w = Control(name);
  if (!w || !IsWindowVisible(w)) {
    fprintf(stderr, "%s is not shown to be clicked\n", name);
    return false;
  }
  return Click(w);
}

inline COLORREF PixelAt(HWND w, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(w, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

// The centre of the grid cell (col, row) of the items grid: columns 0 to 3
// have no width, 4 and 5 are 20 pixels wide, rows 18 high, lines 1 pixel.
inline POINT GridCell(int col, int row) {
  int x = col == 4 ? 4 + 10 : col == 5 ? 4 + 21 + 10 : 4 + 42 + 40;
  return {x, row * 19 + 9};
}

// Whether row of the items grid is drawn selected (teal behind its name).
inline bool RowSelected(HWND grid, int row) {
  // Above the text in the name cell.
  POINT p = {GridCell(6, row).x, row * 19 + 1};
  ClientToScreen(grid, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c == RGB(0, 128, 128);
}

// A click on the name of a row of the items grid, taken once the row
// shows selected (with a key held, once the row's selection has changed).
inline bool ClickRow(HWND grid, int row, WORD held = 0) {
  const bool selected = held && RowSelected(grid, row);
  return ClickAt(grid, GridCell(6, row).x, GridCell(6, row).y,
                 [&] { return RowSelected(grid, row) != selected; }, MOUSEEVENTF_LEFTDOWN,
                 MOUSEEVENTF_LEFTUP, held);
}

// Whether a popup menu shows.
inline bool MenuShown() {
  HWND menu = FindWindowA("#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

// A right click on the name of a row of the items grid, taken once the
// popup menu shows.
inline bool RightClickRow(HWND grid, int row) {
  return ClickAt(grid, GridCell(6, row).x, GridCell(6, row).y, MenuShown,
                 MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

// The key colour of a picture of a bitmap library.
inline COLORREF LibraryPictureColour(const std::string& libraryPath, const char* name) {
  HMODULE module = LoadLibraryExA(libraryPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  COLORREF c = CLR_INVALID;
  if (bitmap) {
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    c = GetPixel(dc, 1, 1);  // the picture's key colour
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  if (module) FreeLibrary(module);
  return c;
}

// The hint window when it shows.
inline HWND ShownHint() {
  HWND hint = FindWindowA("THintWindow", nullptr);
  return hint && IsWindowVisible(hint) ? hint : nullptr;
}

// The text of the hint window shown for a point of a window once the
// mouse rests there; empty when none shows.
inline std::string HintAt(HWND w, int x, int y, DWORD ms = 30000) {
  POINT p = {x, y};
  ClientToScreen(w, &p);
  // A hint shown already may be one for another point: the mouse leaves
  // the program's window first, which takes it away.
  if (ShownHint()) {
    RECT r = {};
    GetWindowRect(GetAncestor(w, GA_ROOT), &r);
    MouseTo(r.left > 8 ? r.left - 8 : r.right + 8, p.y);
    if (!WaitUntil([] { return !ShownHint(); }, ms)) return "";
  }
  // A grid starts no hint on the first move into another cell, only on a
  // move within it, and the system may join two moves that come close
  // together into one: the mouse is nudged within the point's cell, with
  // longer rests each time, until a hint shows, as a user would.
  std::string text;
  const DWORD start = GetTickCount();
  for (DWORD rest = 500, round = 0; text.empty(); rest *= 2, ++round) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= ms) break;
    SetCursorPos(p.x - static_cast<int>(round % 2) * 3, p.y);
    WaitUntil(
        [&] {
          HWND hint = ShownHint();
          if (hint) text = TextOf(hint);
          return !text.empty();
        },
        std::min(rest, ms - spent));
  }
  return text;
}

// The screen as a 24-bit BMP file.
inline void SaveScreen(const std::string& path) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  BitBlt(dc, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  DWORD size = DWORD(((w * 3 + 3) & ~3) * h);
  BITMAPFILEHEADER fh = {0x4D42, DWORD(sizeof fh + sizeof bi.bmiHeader + size), 0, 0,
                         DWORD(sizeof fh + sizeof bi.bmiHeader)};
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, &fh, sizeof fh, &n, nullptr);
  WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr);
  WriteFile(f, bits, size, &n, nullptr);
  CloseHandle(f);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}
