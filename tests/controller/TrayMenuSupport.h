// The controller's tray menu as a user meets it: opened by the right button
// on the icon, its items found by their pictures on the screen, clicked.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

// A part of the screen, read back.
struct ScreenShot {
  explicit ScreenShot(const RECT& r);
  COLORREF At(int x, int y) const;
  // Where the colour shows (screen co-ordinates), or false.
  bool Find(COLORREF colour, POINT* where) const;
  RECT rect;
  int w, h;
  std::vector<uint32_t> pixels;
};

// The field colour of a menu picture of the bitmap library.
COLORREF PictureColour(const char* name);
// A popup menu shown by the controller (other programs' menus are not it).
HWND VisibleMenu();
bool WaitForMenu(bool shown, DWORD ms);
// The open menu as the screen shows it (empty when none is open).
ScreenShot MenuShot();
// The controller's tray icon window, once it is there.
HWND TrayWindow();
// Moves the mouse to that screen point of the open menu and waits until the
// item there shows selected under it.
testing::AssertionResult HoverMenuAt(POINT p);
// A left click by real input at that screen point of the open menu, once
// the item there shows selected under the mouse; success when the menu has
// taken it and closed.
testing::AssertionResult ClickMenuAt(POINT p);
// Enter by real input on the open menu's selected item; success when the
// menu has closed.
testing::AssertionResult ChooseMenuItemByKey();
// Closes an open tray menu by the Escape key.
void CloseMenu(HWND tray);
// Opens the tray menu by the right button on the icon and waits until it
// shows the picture (10 s); where it shows, or a failure (the menu closed
// again).
testing::AssertionResult OpenMenuAt(HWND tray, const char* picture, POINT* at);
// Opens the tray menu and clicks the item with that picture.
testing::AssertionResult ClickMenuItem(HWND tray, const char* picture);
