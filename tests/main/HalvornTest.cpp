// Halvorn.exe on the test display: its start-up gates and what it needs,
// its two views, view changes by message, the basket's dragging and menu,
// and what it shows of its bitmap libraries.
#include <gtest/gtest.h>

#include <memory>

#include "HalvornRun.h"

namespace {

constexpr UINT kChangeView = 0x464;
constexpr UINT kMainStarted = 0x4E0;

int CaptionHeightExtra() {
  int extra = GetSystemMetrics(SM_CYCAPTION) - 19;
  return extra > 0 ? extra : 0;
}

// The picture of a basket menu item: its key colour.
COLORREF MenuIcon(const char* name) {
  return PictureColour("HalvornBasket.dll",
                       (std::string("HALVORN_BMP_TRAYICON_") + name + "_BMP").c_str(), 1, 1);
}

bool IsMenuShown() {
  HWND menu = FindWindowA("#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

// The menu's pixels once it shows each of the pictures given (it draws
// all its items at once).
std::vector<COLORREF> MenuPixels(std::initializer_list<COLORREF> shown) {
  std::vector<COLORREF> pixels;
  PumpUntil([&] {
    pixels = ScreenPixels(WindowRect(FindWindowA("#32768", nullptr)));
    for (COLORREF c : shown)
      if (!Shows(pixels, c)) return false;
    return true;
  }, 30000);
  return pixels;
}

// Closes the menu shown with Escape, once the keys go to the menu's
// program; true when the menu went.
bool EscapeMenu() {
  auto menuThread = [] {
    return GetWindowThreadProcessId(FindWindowA("#32768", nullptr), nullptr);
  };
  auto keysThread = [] { return GetWindowThreadProcessId(GetForegroundWindow(), nullptr); };
  if (!PumpUntil([&] { return keysThread() == menuThread(); }, 30000))
    ADD_FAILURE() << "the keys go to thread " << keysThread() << ", the menu is thread "
                  << menuThread();
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = VK_ESCAPE;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  return PumpUntil([] { return !IsMenuShown(); }, 30000);
}

// Waits for the program to end and tells whether it showed a window of
// its own while it ran.
DWORD WaitExitUnseen(HANDLE process, bool& shown) {
  const DWORD id = GetProcessId(process);
  shown = false;
  std::pair<DWORD, bool*> seen(id, &shown);
  auto look = [&] {
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL CALLBACK {
          auto* seen = reinterpret_cast<std::pair<DWORD, bool*>*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == seen->first && IsWindowVisible(w)) *seen->second = true;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
  };
  DWORD code = 0xDEAD;
  PumpUntil(
      [&] {
        look();
        return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
      },
      30000);
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
  return code;
}

// Closes the main window and waits for the program to end.
DWORD CloseHalvorn(HWND main, HANDLE process) {
  PostMessageA(main, WM_CLOSE, 0, 0);
  return WaitExit(process);
}

}  // namespace

TEST(HalvornStart, GateNeedsControllerMarkerOrDebugArgument) {
  struct Case {
    const char* args;
    bool marker, peer, starts;
  } cases[] = {{"", false, false, false},
               {"/debug", false, false, true},
               {"/elsewhere", true, false, true},
               {"", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("args '") + c.args + "' marker " + std::to_string(c.marker));
    Install in(AllFiles());
    WriteSettings(in);
    if (c.marker) WriteText(in.Path("openhalvorn"), "");
    std::string settings = ReadText(in.Path("Halvorn.inx"));
    std::unique_ptr<ControlPeer> peer(c.peer ? new ControlPeer : nullptr);
    ProcessGuard p(StartHalvorn(in, c.args));
    ASSERT_NE(p.process, nullptr);
    if (!c.starts) {
      bool shown = true;
      EXPECT_EQ(WaitExitUnseen(p.process, shown), 0u);
      EXPECT_FALSE(shown);
      EXPECT_EQ(ReadText(in.Path("Halvorn.inx")), settings);  // nothing saved
      continue;
    }
    HWND main = WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    if (c.peer) {
      EXPECT_TRUE(PumpUntil([] { return ControlPeer::Got(kMainStarted); }));
    }
    EXPECT_EQ(CloseHalvorn(main, p.process), 0u);
  }
}

TEST(HalvornStart, MissingPiecesEndTheProgramAndSaveNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool dataFile;
    const char* message;  // shown before the end, or none
    // The main library is looked for by the image timer, 3 s after the
    // start: the basket shows before its message unless the start took
    // longer than that.
    bool basketMayShow;
    bool wrongBasket;     // a library without the basket's pictures in its place
    DWORD exitCode;
  } cases[] = {
      {"no basket library", Without("HalvornBasket.dll", "HalvornBasket4.dll"), true,
       "No Basket Bitmaps Found", false, false, 0},
      {"no main library", Without("Halvorn.dll", "Halvorn4.dll"), true, "No Bitmaps Found", true,
       false, 0},
      {"no data file", AllFiles(), false, nullptr, false, false, 0},
      {"no settings store", Without("TezIniManager.dll"), true, nullptr, false, false, 0},
      {"basket library without its pictures", Without("HalvornBasket.dll"), true,
       "Resource HALVORN_BMP_BASKET_BACK_BMP not found", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install in(c.files);
    WriteSettings(in);
    if (!c.dataFile) DeleteFileA(in.Path("data\\TezData.inx").c_str());
    if (c.wrongBasket)
      CopyFileA((BinDir() + "ChannelButtons.dll").c_str(), in.Path("HalvornBasket.dll").c_str(),
                FALSE);
    std::string settings = ReadText(in.Path("Halvorn.inx"));
    ProcessGuard p(StartHalvorn(in, "/DEBUG"));
    ASSERT_NE(p.process, nullptr);
    // Until the message shows, no main window may have been shown, unless
    // the basket may show first.
    bool mainShown = false;
    if (c.message) {
      std::string text;
      HWND box = nullptr;
      PumpUntil([&] {
        HWND main = FindWindowA("TForm1", nullptr);
        if (main && IsWindowVisible(main)) mainShown = true;
        box = FindWindowA("#32770", "Brindale");
        return box && IsWindowVisible(box);
      }, 30000);
      box = WaitForMessageBox(text);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(text, c.message);
      // One box, however long it waits for its answer (the picture loader
      // would try again every 3 s).
      auto boxes = [] {
        int n = 0;
        for (HWND b = nullptr; (b = FindWindowExA(nullptr, b, "#32770", "Brindale")) != nullptr;)
          if (IsWindowVisible(b)) ++n;
        return n;
      };
      EXPECT_FALSE(PumpUntil([&] { return boxes() > 1; }, 4000)) << boxes() << " boxes";
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      EXPECT_EQ(WaitExit(p.process), c.exitCode);
    } else {
      EXPECT_EQ(WaitExitUnseen(p.process, mainShown), c.exitCode);
    }
    if (!c.basketMayShow) {
      EXPECT_FALSE(mainShown);
      EXPECT_EQ(ReadText(in.Path("Halvorn.inx")), settings);
    }
  }
}

TEST(HalvornStart, AMissingButtonPictureOfTheMainLibraryIsReported) {
  Install in(AllFiles());
  WriteSettings(in);
  CopyFileA((BinDir() + "HalvornGap.dll").c_str(), in.Path("Halvorn.dll").c_str(), FALSE);
  ProcessGuard p(StartHalvorn(in, "/DEBUG"));
  HWND main = WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  PostMessageA(main, kChangeView, 0, 1);  // the full window needs the main pictures
  std::string text;
  HWND box = WaitForMessageBox(text);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text, "Resource HALVORN_BMP_HELP2HI_BMP not found");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
  ASSERT_TRUE(ThreadCaughtUp(main));
  EXPECT_EQ(CloseHalvorn(main, p.process), 0u);
}

TEST(HalvornBasketMenu, AutomaticRecordingOffShowsTheScheduleOffPicture) {
  Install in(AllFiles());
  WriteSettings(in);
  WriteText(in.Path("TezParam.inx"),
            ReadText(in.Path("TezParam.inx")) + "[AutoUpdate]\r\nactive=0\r\n");
  ProcessGuard p(StartHalvorn(in, "/DEBUG"));
  HWND main = WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForRect(main, 300, 200, 87, 81));
  HWND picture = FindControlByName(main, "pnlBackgroundImg");
  PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  ASSERT_TRUE(PumpUntil(IsMenuShown, 30000));
  std::vector<COLORREF> menu = MenuPixels({MenuIcon("SCHEDOFF")});
  EXPECT_TRUE(Shows(menu, MenuIcon("SCHEDOFF")));
  EXPECT_FALSE(Shows(menu, MenuIcon("SCHEDON")));
  EXPECT_TRUE(EscapeMenu());
  EXPECT_EQ(CloseHalvorn(main, p.process), 0u);
}

TEST(HalvornBasketMenu, AutomaticRecordingSetFromTheMenuIsWrittenAndTheControllerTold) {
  // With the controller running it is told; without it nothing asks to
  // start it, and the time is written all the same.
  for (bool controller : {true, false}) {
    SCOPED_TRACE(controller ? "controller running" : "no controller");
    Install in(AllFiles());
    WriteSettings(in);
    WriteText(in.Path("TezParam.inx"),
              ReadText(in.Path("TezParam.inx")) + "[AutoUpdate]\r\nactive=0\r\n");
    std::unique_ptr<ControlPeer> peer(controller ? new ControlPeer : nullptr);
    ProcessGuard p(StartHalvorn(in, "/DEBUG"));
    HWND main = WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitForRect(main, 300, 200, 87, 81));
    HWND picture = FindControlByName(main, "pnlBackgroundImg");
    PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_TRUE(PumpUntil(IsMenuShown, 30000));
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = 'A';  // &Automatic Recording
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      dialog = FindWindowA(nullptr, "Brindale Recording Time");
      return dialog && IsWindowVisible(dialog);
    }, 30000));
    HWND box = FindControlByName(dialog, "chkAutoRec");
    ASSERT_NE(box, nullptr);
    SendMessageA(box, BM_CLICK, 0, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 30000));
    HWND time = FindControlByName(dialog, "cmbFullTime");
    SendMessageA(time, CB_SETCURSEL, 61, 0);  // 3:15 PM
    SendMessageA(GetParent(time), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(time), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(time));
    SendMessageA(FindControlByName(dialog, "OKBtn"), BM_CLICK, 0, 0);
    std::string param = in.Path("TezParam.inx");
    EXPECT_TRUE(PumpUntil([&] {
      char v[16] = {};
      GetPrivateProfileStringA("AutoUpdate", "amPm", "", v, sizeof v, param.c_str());
      return v[0] != 0;  // written last
    }, 30000));
    char active[16] = {}, hour[16] = {}, minutes[16] = {}, pm[16] = {};
    GetPrivateProfileStringA("AutoUpdate", "active", "", active, sizeof active, param.c_str());
    GetPrivateProfileStringA("AutoUpdate", "hour", "", hour, sizeof hour, param.c_str());
    GetPrivateProfileStringA("AutoUpdate", "min", "", minutes, sizeof minutes, param.c_str());
    GetPrivateProfileStringA("AutoUpdate", "amPm", "", pm, sizeof pm, param.c_str());
    EXPECT_STREQ(active, "1");
    EXPECT_STREQ(hour, "3");
    EXPECT_STREQ(minutes, "15");
    EXPECT_STREQ(pm, "1");
    if (controller) {
      EXPECT_TRUE(PumpUntil([] { return ControlPeer::Got(0x4CB); }, 30000));
    } else {
      EXPECT_FALSE(PumpUntil([] { return FindWindowA("#32770", "Brindale") != nullptr; }, 2000));
    }
    EXPECT_EQ(CloseHalvorn(main, p.process), 0u);
  }
}

TEST(HalvornBasketMenu, ASecondAutomaticRecordingRequestBringsTheOpenDialogForward) {
  Install in(AllFiles());
  WriteSettings(in);
  ControlPeer peer;
  ProcessGuard p(StartHalvorn(in, "/DEBUG"));
  HWND main = WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForRect(main, 300, 200, 87, 81));
  // "Automatic Recording" chosen from the basket's menu by its key.
  auto request = [&] {
    HWND picture = FindControlByName(main, "pnlBackgroundImg");
    PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    if (!PumpUntil(IsMenuShown, 30000)) return false;
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = 'A';
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    return PumpUntil([] { return !IsMenuShown(); }, 30000) && ThreadCaughtUp(main);
  };
  auto dialogs = [] {
    std::vector<HWND> shown;
    for (HWND d = nullptr; (d = FindWindowExA(nullptr, d, nullptr, "Brindale Recording Time"));)
      if (IsWindowVisible(d)) shown.push_back(d);
    return shown;
  };
  std::string param = in.Path("TezParam.inx");
  auto stored = [&] {
    char hour[16] = {}, pm[16] = {};
    GetPrivateProfileStringA("AutoUpdate", "hour", "", hour, sizeof hour, param.c_str());
    GetPrivateProfileStringA("AutoUpdate", "amPm", "", pm, sizeof pm, param.c_str());
    return std::string(hour) + (pm[0] == '1' ? " PM" : pm[0] == '0' ? " AM" : "");
  };
  // A time picked and confirmed in the one dialog shown.
  auto confirm = [&](int entry, const char* time) {
    std::vector<HWND> shown = dialogs();
    if (shown.size() != 1) {
      ADD_FAILURE() << shown.size() << " dialogs shown";
      return;
    }
    HWND list = FindControlByName(shown[0], "cmbFullTime");
    SendMessageA(list, CB_SETCURSEL, entry, 0);
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    SendMessageA(FindControlByName(shown[0], "OKBtn"), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return stored() == time && dialogs().empty(); }, 30000))
        << stored();
  };
  ASSERT_TRUE(request());
  ASSERT_TRUE(PumpUntil([&] { return dialogs().size() == 1; }, 30000));
  HWND first = dialogs()[0];
  // Asked again while it is open: that one comes forward, no second one.
  ASSERT_TRUE(request());
  EXPECT_EQ(dialogs(), std::vector<HWND>{first});
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == first; }, 30000));
  confirm(28, "7 AM");
  // Later requests open it again; the time confirmed last is what stays.
  ASSERT_TRUE(request());
  ASSERT_TRUE(PumpUntil([&] { return dialogs().size() == 1; }, 30000));
  confirm(80, "8 PM");
  ASSERT_TRUE(ThreadCaughtUp(main));
  EXPECT_EQ(stored(), "8 PM");
  EXPECT_EQ(CloseHalvorn(main, p.process), 0u);
}

class HalvornViews : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSettings(in_);
    WriteText(in_.Path("data\\TezData.inx"),
              "[Data Types]\r\nnumberTypes=2\r\ntype1=News\r\ntype2=Music\r\n"
              "foreign=kept\r\n[News]\r\nname=News\r\n[Music]\r\nname=Music\r\n");
    process_ = StartHalvorn(in_);
    ASSERT_NE(process_, nullptr);
    main_ = WaitForMainWindow();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(WaitForRect(main_, 300, 200, 87, 81));
  }
  void TearDown() override {
    if (process_) {
      ProcessGuard guard(process_);
      if (main_) CloseHalvorn(main_, process_);
    }
  }
  HWND Control(const char* name) { return FindControlByName(main_, name); }
  // The window's control shows the library's picture at these points
  // (tiles from the inner corner, offset by the panel's bevel).
  void ExpectPicture(const char* control, const std::string& library, const char* picture,
                     std::initializer_list<POINT> points, int offset = 0, int pw = 1 << 20,
                     int ph = 1 << 20) {
    HWND c = Control(control);
    ASSERT_NE(c, nullptr) << control;
    for (POINT at : points) {
      POINT s = ScreenPoint(c, at.x, at.y);
      COLORREF wanted = PictureColour(library, picture, (at.x - offset) % pw, (at.y - offset) % ph);
      // On a loaded machine the panel may still be painting.
      PumpUntil([&] { return ScreenPixel(s.x, s.y) == wanted; }, 30000);
      EXPECT_EQ(ScreenPixel(s.x, s.y), wanted) << control << " at " << at.x << "," << at.y;
    }
  }
  void ExpectBasketShown() {
    // The background tiles from the panel's corner: 96 x 84 pictures.
    ExpectPicture("pnlBackgroundImg", "HalvornBasket.dll", "HALVORN_BMP_BASKET_BACK_BMP",
                  {{2, 2}, {3, 70}, {80, 3}, {4, 74}}, 0, 96, 84);
    ExpectBasketDoorsShown();
  }
  void ExpectBasketDoorsShown() {
    HWND door = Control("imgLeftDoor");
    ASSERT_NE(door, nullptr);
    for (const char* name : {"imgLeftDoor", "imgRightDoor"}) {
      HWND d = Control(name);
      const char* picture =
          d == door ? "HALVORN_BMP_BASKET_L_BMP" : "HALVORN_BMP_BASKET_R_BMP";
      for (POINT at : {POINT{8, 20}, POINT{1, 1}, POINT{20, 21}}) {
        POINT s = ScreenPoint(d, at.x, at.y);
        COLORREF wanted = PictureColour("HalvornBasket.dll", picture, at.x, at.y);
        // On a loaded machine the door may still be painting.
        PumpUntil([&] { return ScreenPixel(s.x, s.y) == wanted; }, 30000);
        EXPECT_EQ(ScreenPixel(s.x, s.y), wanted) << name << " at " << at.x << "," << at.y;
      }
    }
  }

  Install in_{AllFiles()};
  ControlPeer peer_;
  HANDLE process_ = nullptr;
  HWND main_ = nullptr;
};

TEST_F(HalvornViews, BasketIsBorderlessOnTopAndShowsItsPictures) {
  EXPECT_FALSE(GetWindowLongA(main_, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(PumpUntil([&] { return (GetWindowLongA(main_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
  EXPECT_TRUE(PumpUntil([] { return ControlPeer::Got(kMainStarted); }));
  ExpectBasketShown();
}

TEST_F(HalvornViews, FullWindowShowsItsTilesAndButtons) {
  PostMessageA(main_, kChangeView, 0, 1);
  ASSERT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + CaptionHeightExtra()));
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  // Above the windows of tests running beside this one.
  SetWindowPos(main_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(main_);
  ExpectPicture("pnlMenu", "Halvorn.dll", "HALVORN_BMP_STRIP_BMP", {{2, 2}, {400, 60}}, 0, 16,
                48);
  // Panels with the default raised bevel tile from 2 pixels in.
  // (Points beside the channel button, the run display and the item buttons.)
  ExpectPicture("pnlChannels", "Halvorn.dll", "HALVORN_BMP_GRAY_BMP", {{40, 150}, {40, 200}}, 2,
                32, 32);
  ExpectPicture("btnPanel", "Halvorn.dll", "HALVORN_BMP_SMALLBACKBMP_BMP", {{300, 80}, {300, 150}},
                2, 32, 32);
  struct Button {
    const char* name;
    const char* picture;
  } buttons[] = {{"speedView", "HALVORN_BMP_VIEW1_BMP"},
                 {"speedRecordNow", "HALVORN_BMP_RECBUT1_BMP"},
                 // (The stop buttons show only while a run works.)
                 {"speedHelp", "HALVORN_BMP_HELP1_BMP"},
                 {"speedDeleted", "HALVORN_BMP_TRASH1_BMP"},
                 {"speedCustomize", "HALVORN_BMP_CUSTOM1_BMP"}};
  for (const Button& b : buttons)
    ExpectPicture(b.name, "Halvorn.dll", b.picture, {{3, 3}, {20, 15}});
  // Each animation shows its first frame, whose key is colour 0 of its
  // file's table. The animators stand right of the remarks button, 28
  // pixels apart.
  RECT remark = WindowRect(Control("speedSendRemark"));
  const char* files[] = {"record_anim.gif", "play_anim.gif", "download_anim.gif",
                         "connect_anim.gif"};
  for (int i = 0; i < 4; ++i) {
    std::string gif = ReadText(in_.Path(files[i]));
    ASSERT_GT(gif.size(), 16u);
    COLORREF first = RGB(static_cast<uint8_t>(gif[13]), static_cast<uint8_t>(gif[14]),
                         static_cast<uint8_t>(gif[15]));
    EXPECT_EQ(ScreenPixel(remark.left + 46 + 28 * i + 1, remark.top - 1 + 1), first) << files[i];
  }
  // A view button clicked stays down and shows its pushed picture.
  HWND view = Control("speedView");
  PostMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  COLORREF pushed = PictureColour("Halvorn.dll", "HALVORN_BMP_VIEW2_BMP", 3, 3);
  POINT at = ScreenPoint(view, 3, 3);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(at.x, at.y) == pushed; }, 30000))
      << ScreenPixel(at.x, at.y);
}

TEST_F(HalvornViews, ViewChangesByMessageSaveTheViewLeft) {
  int extra = CaptionHeightExtra();
  PostMessageA(main_, kChangeView, 0, 1);  // full window at once
  ASSERT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + extra));
  EXPECT_TRUE(GetWindowLongA(main_, GWL_STYLE) & WS_CAPTION);
  EXPECT_FALSE(GetWindowLongA(main_, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The shown view laid out again goes back to its stored place, unsaved.
  SetWindowPos(main_, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PostMessageA(main_, kChangeView, 0, 1);
  EXPECT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + extra));
  SetWindowPos(main_, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PostMessageA(main_, kChangeView, 2, 0);  // the same, never changing the view
  EXPECT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + extra));
  EXPECT_EQ(ReadText(in_.Path("Halvorn.inx")).find("Left=150"), std::string::npos);

  SetWindowPos(main_, nullptr, 140, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PostMessageA(main_, kChangeView, 1, 0);  // basket, sliding
  ASSERT_TRUE(WaitForRect(main_, 300, 200, 87, 81));
  std::string settings = ReadText(in_.Path("Halvorn.inx"));
  EXPECT_NE(settings.find("[ViewerSize]\r\nLeft=140\r\nTop=110"), std::string::npos) << settings;

  // Minimising the full window gives the basket, never a minimised window.
  PostMessageA(main_, kChangeView, 0, 1);
  ASSERT_TRUE(WaitForRect(main_, 140, 110, 560, 420 + extra));
  PostMessageA(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(WaitForRect(main_, 300, 200, 87, 81)) << RectText(main_);
  EXPECT_FALSE(IsIconic(main_));
  // Minimising the basket changes nothing (sent: handled when it returns).
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, 10000,
                                  &result));
  ASSERT_TRUE(ThreadCaughtUp(main_));
  EXPECT_TRUE(WaitForRect(main_, 300, 200, 87, 81));
  EXPECT_FALSE(IsIconic(main_));
  ExpectBasketShown();
}

TEST_F(HalvornViews, BasketDragsByMouseAndClickOpensItsMenu) {
  HWND picture = Control("pnlBackgroundImg");
  ASSERT_NE(picture, nullptr);
  // A move under 20 pixels leaves the basket; a longer one drags it.
  // (Sent, so that each is handled when it returns.)
  auto send = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 10000, &result) != 0;
  };
  ASSERT_TRUE(send(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)));
  ASSERT_TRUE(send(picture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 22)));
  EXPECT_TRUE(WaitForRect(main_, 300, 200, 87, 81, 0));
  PostMessageA(picture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 35));
  ASSERT_TRUE(WaitForRect(main_, 330, 225, 87, 81));
  PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  // A click's menu comes from a timer of the program (300 ms) that gives
  // no other sign: more than that is given for a menu to show.
  PumpUntil([] { return false; }, 1000);
  EXPECT_FALSE(IsMenuShown());  // a drag is no click

  // The border drags at once, without a threshold.
  HWND border = Control("pnlTheBasket");
  PostMessageA(border, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  PostMessageA(border, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 4));
  PostMessageA(border, WM_LBUTTONUP, 0, MAKELPARAM(6, 4));
  ASSERT_TRUE(WaitForRect(main_, 335, 228, 87, 81));

  // A click opens the menu after a moment.
  PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(PumpUntil(IsMenuShown, 30000));
  // Each item shows the picture its tag names; automatic recording is on;
  // the stop items show only while a run works.
  std::vector<COLORREF> menu =
      MenuPixels({MenuIcon("CLOSE"), MenuIcon("MAX"), MenuIcon("PLAY"), MenuIcon("REC"),
                  MenuIcon("BASKETPASTE"), MenuIcon("SCHEDON")});
  for (const char* shown : {"CLOSE", "MAX", "PLAY", "REC", "BASKETPASTE", "SCHEDON"})
    EXPECT_TRUE(Shows(menu, MenuIcon(shown))) << shown;
  for (const char* hidden : {"SCHEDOFF", "HELP", "ABOUT", "STOP"})
    EXPECT_FALSE(Shows(menu, MenuIcon(hidden))) << hidden;
  EXPECT_TRUE(EscapeMenu());

  // A double click switches to the full window.
  PostMessageA(picture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + CaptionHeightExtra()));
}

TEST_F(HalvornViews, ShutdownSavesTheViewAndTheChannels) {
  PostMessageA(main_, kChangeView, 0, 1);
  ASSERT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + CaptionHeightExtra()));
  // Music moved before News: only the shutdown writes the new order.
  // (Sent, so that each click is handled when it returns, once the
  // switched view shows the button.)
  auto click = [this](const char* name) {
    HWND b = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (b = Control(name)) && IsWindowVisible(b); }, 30000))
        << name;
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), SMTO_NORMAL,
                                    10000, &result));
    ASSERT_TRUE(SendMessageTimeoutA(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5), SMTO_NORMAL, 10000,
                                    &result));
  };
  click("chanBut2");
  click("speedMoveChanUp");
  EXPECT_TRUE(PumpUntil([this] {
    char text[16] = {};
    GetWindowTextA(Control("chanBut1"), text, sizeof text);
    return std::string(text) == "Music";
  }));
  std::string before = ReadText(in_.Path("data\\TezData.inx"));
  EXPECT_NE(before.find("type1=News"), std::string::npos) << before;
  EXPECT_EQ(CloseHalvorn(main_, process_), 0u);
  main_ = nullptr;
  std::string settings = ReadText(in_.Path("Halvorn.inx"));
  EXPECT_NE(settings.find("windowState=0"), std::string::npos) << settings;
  std::string data = ReadText(in_.Path("data\\TezData.inx"));
  EXPECT_NE(data.find("type1=Music\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("type2=News\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("foreign=kept"), std::string::npos) << data;  // other keys stay
  EXPECT_NE(ReadText(in_.Path("data\\News\\News.inx")).find("numberEntries=0"),
            std::string::npos);
  EXPECT_NE(ReadText(in_.Path("TezParam.inx")).find("[Disk]\r\nmediaLength=45"),
            std::string::npos);
}

TEST_F(HalvornViews, RefusedPositionWritesAreSaidAndTheViewsAndTheExitGoOn) {
  PostMessageA(main_, kChangeView, 0, 1);
  ASSERT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + CaptionHeightExtra()));
  // The positions' file can no longer be written: a folder stands where
  // the settings store writes the file's new text (as a full disk does).
  const std::string positions = in_.Path("Halvorn.inx");
  const std::string before = ReadText(positions);
  const std::string blocked = positions + "." + std::to_string(GetProcessId(process_)) + ".tmp";
  ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
  auto dropsTaken = [this] { return GetPropA(main_, "OleDropTargetInterface") != nullptr; };
  // Each switch still happens, with the drop target on the window.
  for (int round = 0; round < 2; ++round) {
    SetWindowPos(main_, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PostMessageA(main_, kChangeView, 1, 1);
    ASSERT_TRUE(WaitForRect(main_, 300, 200, 87, 81)) << RectText(main_);
    EXPECT_TRUE(PumpUntil(dropsTaken, 30000));
    PostMessageA(main_, kChangeView, 0, 1);
    ASSERT_TRUE(WaitForRect(main_, 120, 100, 560, 420 + CaptionHeightExtra())) << RectText(main_);
    EXPECT_TRUE(PumpUntil(dropsTaken, 30000));
  }
  // The full window says why its place was not kept.
  HWND status = Control("lblStatusLine");
  EXPECT_TRUE(PumpUntil([&] {
    char text[256] = {};
    GetWindowTextA(status, text, sizeof text);
    return std::string(text).find("place was not saved") != std::string::npos &&
           IsWindowVisible(status);
  }, 30000));
  // The exit says it too, and ends the program as always.
  PostMessageA(main_, WM_CLOSE, 0, 0);
  std::string text;
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr) << "the exit did not say what it could not save";
  EXPECT_EQ(text.rfind("Brindale could not save everything:", 0), 0u) << text;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WaitExit(process_), 0u);
  main_ = nullptr;
  RemoveDirectoryA(blocked.c_str());
  EXPECT_EQ(ReadText(positions), before);
}

// The first switch to the full window loads the pictures and makes the
// item buttons, letting waiting messages through; a reload among them
// frees the list the buttons were being set up for.
TEST(HalvornItemButtons, AReloadWhileTheItemButtonsAreMadeIsWhatTheyShow) {
  ControlPeer peer;
  Install in(AllFiles());
  WriteSettings(in, 1);
  WriteText(in.Path("data\\TezData.inx"),
            "[Data Types]\r\nnumberTypes=1\r\ntype1=1\r\n"
            "[1]\r\nname=News\r\nactive=1\r\nworkingDir=news\\\r\niniFile=news.inx\r\n");
  CreateDirectoryA(in.Path("data\\news").c_str(), nullptr);
  WriteText(in.Path("data\\news\\news.inx"),
            "[Entry List]\r\nnumberEntries=2\r\n[1]\r\nlink=http://h/a.wav\r\n"
            "[2]\r\nlink=http://h/b.wav\r\n");
  HANDLE process = StartHalvorn(in);
  ASSERT_NE(process, nullptr);
  ProcessGuard guard(process);
  HWND main = WaitForStartedMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetPropA(main, "OleDropTargetInterface") != nullptr; }));
  // The channel's items are gone from its file; the reload that reads it
  // comes while the full window is being laid out (its drop target off).
  WriteText(in.Path("data\\news\\news.inx"), "[Entry List]\r\nnumberEntries=0\r\n");
  PostMessageA(main, kChangeView, 0, 1);
  const DWORD start = GetTickCount();
  while (GetPropA(main, "OleDropTargetInterface") && GetTickCount() - start < 30000) Sleep(0);
  DWORD_PTR done = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, 0x4DF, 10, 0, SMTO_NORMAL, 30000, &done));
  ASSERT_TRUE(WaitForRect(main, 120, 100, 560, 420 + CaptionHeightExtra()));
  ASSERT_TRUE(ThreadCaughtUp(main));
  // Nothing to delete and no grid: the buttons follow the list read last.
  HWND del = FindControlByName(main, "btnDel");
  ASSERT_NE(del, nullptr);
  EXPECT_FALSE(IsWindowEnabled(del));
  EXPECT_FALSE(IsWindowVisible(FindControlByName(main, "gridItems")));
  EXPECT_EQ(CloseHalvorn(main, process), 0u);
}

namespace {

// A help viewer's window, as the system's help finds it: notes the help
// commands it is sent and from which window.
struct HelpViewer {
  static std::vector<std::pair<HWND, WORD>>& Commands() {
    static std::vector<std::pair<HWND, WORD>> commands;
    return commands;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      WORD command = 0xFFFF;
      if (data->lpData && data->cbData >= 4)
        memcpy(&command, static_cast<const char*>(data->lpData) + 2, 2);
      Commands().emplace_back(reinterpret_cast<HWND>(wp), command);
      return TRUE;
    }
    return DefWindowProcA(w, msg, wp, lp);
  }
  HelpViewer() {
    Commands().clear();
    window = OwnWindow("MS_WINHELP", "Help", Proc);
  }
  ~HelpViewer() { DestroyWindow(window); }
  HWND window;
};

}  // namespace

TEST_F(HalvornViews, ExitClosesTheHelpWindow) {
  HelpViewer help;
  ASSERT_NE(help.window, nullptr);
  WriteText(in_.Path("tezhelp.hlp"), "help");
  // Nothing has asked for help: what the program sent so far has come.
  ASSERT_TRUE(ThreadCaughtUp(main_));
  Application->ProcessMessages();
  EXPECT_TRUE(HelpViewer::Commands().empty());
  EXPECT_EQ(CloseHalvorn(main_, process_), 0u);
  ASSERT_EQ(HelpViewer::Commands().size(), 1u);
  EXPECT_EQ(HelpViewer::Commands()[0].first, main_);
  EXPECT_EQ(HelpViewer::Commands()[0].second, HELP_QUIT);
  main_ = nullptr;
}
