#include "TrayMenuSupport.h"

#include "ControllerSupport.h"

ScreenShot::ScreenShot(const RECT& r) : rect(r), w(r.right - r.left), h(r.bottom - r.top) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + w * h);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

COLORREF ScreenShot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h || pixels.empty()) return CLR_INVALID;
  uint32_t p = pixels[size_t(y * w + x)];
  return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
}

bool ScreenShot::Find(COLORREF colour, POINT* where) const {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (At(x, y) == colour) {
        if (where) *where = {rect.left + x, rect.top + y};
        return true;
      }
  return false;
}

COLORREF PictureColour(const char* name) {
  HMODULE library = LoadLibraryExA("HalvornBasket.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HBITMAP bitmap = library ? LoadBitmapA(library, name) : nullptr;
  COLORREF colour = CLR_INVALID;
  if (bitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    colour = GetPixel(dc, 12, 4);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  if (library) FreeLibrary(library);
  return colour;
}

HWND VisibleMenu() {
  DWORD controller = 0;
  GetWindowThreadProcessId(FindWindowA(nullptr, "Brindale Control"), &controller);
  for (HWND w = FindWindowA("#32768", nullptr); w; w = FindWindowExA(nullptr, w, "#32768", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == controller && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

ScreenShot MenuShot() {
  RECT r = {0, 0, 0, 0};
  HWND menu = VisibleMenu();
  if (menu) GetWindowRect(menu, &r);
  return ScreenShot(r);
}

bool WaitForMenu(bool shown, DWORD ms) {
  const DWORD start = GetTickCount();
  while ((VisibleMenu() != nullptr) != shown) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

HWND TrayWindow() {
  HWND tray = nullptr;
  for (int i = 0; i < 600 && !tray; ++i, Sleep(50)) tray = FindWindowA("TTrayIconWindow", nullptr);
  return tray;
}

namespace {

// Puts the cursor on that screen point and waits until it is there.
bool PlaceCursor(POINT p) {
  SetCursorPos(p.x, p.y);
  const DWORD start = GetTickCount();
  for (;;) {
    POINT at = {-1, -1};
    GetCursorPos(&at);
    if (at.x == p.x && at.y == p.y) return true;
    if (GetTickCount() - start > 30000) return false;
    Sleep(20);
  }
}

// The open menu shows the item at that screen point selected.
bool ItemLit(POINT p) {
  return ScreenShot(RECT{p.x - 8, p.y - 2, p.x + 8, p.y + 3})
      .Find(GetSysColor(COLOR_HIGHLIGHT), nullptr);
}

}  // namespace

testing::AssertionResult HoverMenuAt(POINT p) {
  if (!VisibleMenu()) return testing::AssertionFailure() << "no menu is open";
  // The open menu holds the X pointer: the cursor moves for the menu, but
  // the X pointer stays where the menu opened, and GetCursorPos tells that
  // place once the move is 100 ms old. The item lit under the mouse shows
  // that the menu has taken the move. A move the menu lost (Wine may hand
  // it the X pointer's older place after ours) is followed by another, a
  // pixel aside, each second until one is taken.
  SetCursorPos(p.x, p.y);
  const DWORD start = GetTickCount();
  DWORD moved = start;
  int moves = 1;
  while (!ItemLit(p)) {
    if (!VisibleMenu()) return testing::AssertionFailure() << "the menu closed before the item lit up";
    const DWORD now = GetTickCount();
    if (now - start > 30000) {
      POINT lit = {-1, -1};
      MenuShot().Find(GetSysColor(COLOR_HIGHLIGHT), &lit);
      return testing::AssertionFailure() << "waited 30 s (" << moves << " moves) for the item at "
                                         << p.x << "," << p.y << " to light up under the mouse;"
                                         << " the menu shows a lit point at " << lit.x << ","
                                         << lit.y;
    }
    if (now - moved >= 1000) {
      SetCursorPos(p.x + moves % 2, p.y);
      moved = now;
      ++moves;
    }
    Sleep(50);
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult ClickMenuAt(POINT p) {
  testing::AssertionResult hovered = HoverMenuAt(p);
  if (!hovered) return hovered;
  // Both halves are queued together: the menu takes the press and acts on
  // the release.
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
  if (!WaitForMenu(false, 30000))
    return testing::AssertionFailure() << "waited 30 s for the menu to close after the click";
  return testing::AssertionSuccess();
}

testing::AssertionResult ChooseMenuItemByKey() {
  if (!VisibleMenu()) return testing::AssertionFailure() << "no menu is open";
  keybd_event(VK_RETURN, 0, 0, 0);
  keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
  if (!WaitForMenu(false, 30000))
    return testing::AssertionFailure() << "waited 30 s for the menu to close after Enter";
  return testing::AssertionSuccess();
}

void CloseMenu(HWND tray) {
  keybd_event(VK_ESCAPE, 0, 0, 0);
  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
  if (!WaitForMenu(false, 5000)) PostMessageA(tray, WM_CANCELMODE, 0, 0);
}

testing::AssertionResult OpenMenuAt(HWND tray, const char* picture, POINT* at) {
  // The menu opens where the cursor is.
  if (!PlaceCursor({300, 200}))
    return testing::AssertionFailure() << "waited 30 s for the cursor to reach 300,200";
  PostMessageA(tray, kTrayNotify, 0, WM_RBUTTONDOWN);
  PostMessageA(tray, kTrayNotify, 0, WM_RBUTTONUP);
  if (!WaitForMenu(true, 30000)) return testing::AssertionFailure() << "waited 30 s for the menu";
  const COLORREF colour = PictureColour(picture);
  const DWORD start = GetTickCount();
  while (!MenuShot().Find(colour, at)) {
    if (GetTickCount() - start > 30000) {
      CloseMenu(tray);
      return testing::AssertionFailure() << "waited 30 s for the menu to show " << picture;
    }
    Sleep(200);
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult ClickMenuItem(HWND tray, const char* picture) {
  POINT at;
  testing::AssertionResult opened = OpenMenuAt(tray, picture, &at);
  return opened ? ClickMenuAt({at.x + 40, at.y + 2}) : opened;
}
