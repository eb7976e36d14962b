// Halvorn.exe's notices at start: low disk space and too many stored bytes,
// answered with clicks; the box switches a notice off in the settings and
// Yes opens the cleanup dialog.
#include <gtest/gtest.h>

#include "HalvornRun.h"
#include "RunSupport.h"

namespace {

// Read from the file itself: the profile functions may answer from a copy
// that the same second's rewrite does not refresh.
std::string Key(const std::string& file, const char* key) {
  std::string text = ReadText(file), wanted = std::string(key) + "=";
  size_t section = text.find("[Notifications]");
  if (section == std::string::npos) return "<none>";
  size_t end = text.find("\n[", section);
  size_t at = text.find("\n" + wanted, section);
  if (at == std::string::npos || at > end) return "<none>";
  at += 1 + wanted.size();
  return text.substr(at, text.find_first_of("\r\n", at) - at);
}

bool ClickOn(HWND control) {
  RECT r = WindowRect(control);
  return ClickAt(control, 6, (r.bottom - r.top) / 2);
}

HWND WaitShown(const char* className, int ms = 60000) {
  HWND w = nullptr;
  PumpUntil([&] { return (w = FindWindowA(className, nullptr)) && IsWindowVisible(w); }, ms);
  return w && IsWindowVisible(w) ? w : nullptr;
}

// The notice's place: centred on the main window's bounds when it fits
// in them, else on the screen.
void ExpectCentred(HWND notice, int viewState) {
  RECT n = WindowRect(notice);
  int w = n.right - n.left, h = n.bottom - n.top;
  RECT over = viewState == 0 ? RECT{120, 100, 680, 520}
                             : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN),
                                    GetSystemMetrics(SM_CYSCREEN)};
  EXPECT_EQ(n.left, over.left + (over.right - over.left - w) / 2);
  EXPECT_EQ(n.top, over.top + (over.bottom - over.top - h) / 2);
}

struct Answer {
  bool tick;
  const char* button;  // "btnYes" or "btnNo"
};

}  // namespace

TEST(HalvornNotices, ShownAtStartAndSwitchedOffByTheirBox) {
  const std::string kSizeText = "Brindale files exceeded size limit. Perform cleanup?";
  struct Case {
    const char* name;
    int viewState;
    const char* minSpace;  // "" leaves the disk notice off
    const char* maxSize;   // "" leaves the size notice off
    std::vector<std::pair<std::string, Answer>> notices;  // expected text, answer
    const char *minKeyAfter, *maxKeyAfter;
  } cases[] = {
      {"disk low, box ticked, Yes", 0, "999999999", "",
       {{"Free disk space is low. Perform cleanup?", {true, "btnYes"}}}, "0", "0"},
      {"size reached, No", 1, "", "2", {{kSizeText, {false, "btnNo"}}}, "0", "1"},
      {"both, box ticked on the second", 1, "999999999", "0",
       {{"Free disk space is low. Perform cleanup?", {false, "btnNo"}},
        {kSizeText, {true, "btnNo"}}}, "1", "0"},
      {"neither reached", 0, "0", "3", {}, "1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install in(AllFiles());
    WriteSettings(in, c.viewState);
    std::string param = ReadText(in.Path("TezParam.inx"));
    param += std::string("[Notifications]\r\nshouldNotifyMinSpace=") + (*c.minSpace ? "1" : "0") +
             "\r\nMinSpace=" + (*c.minSpace ? c.minSpace : "0") +
             "\r\nshouldNotifyMaxSize=" + (*c.maxSize ? "1" : "0") +
             "\r\nMaxSize=" + (*c.maxSize ? c.maxSize : "0") + "\r\n";
    WriteText(in.Path("TezParam.inx"), param);
    // 2.5 MB stored in the Pending list, in a file the program made.
    CreateDirectoryA(in.Path("data\\Pending").c_str(), nullptr);
    WriteText(in.Path("data\\Pending\\own.wav"), std::string(2621440, 'x'));
    WriteText(in.Path("data\\Pending\\Pending.inx"),
              "[Entry List]\r\nnumberEntries=1\r\n[1]\r\ndescription=kept\r\nlocalFileName=" +
                  in.Path("data\\Pending\\own.wav") + "\r\nfileCreatedByBrindale=1\r\n");

    ProcessGuard p(StartHalvorn(in, "/debug"));
    ASSERT_NE(p.process, nullptr);
    for (const auto& [text, answer] : c.notices) {
      HWND notice = WaitShown("TfrmNoSpaceMessage");
      ASSERT_NE(notice, nullptr) << text;
      EXPECT_EQ(TextOf(FindControlByName(notice, "lblMessage")), text);
      ExpectCentred(notice, c.viewState);
      HWND box = FindControlByName(notice, "chkDoNotShow");
      if (answer.tick) {
        ASSERT_TRUE(ClickOn(box));
        EXPECT_TRUE(PumpUntil(
            [&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 30000));
      }
      ASSERT_TRUE(ClickOn(FindControlByName(notice, answer.button)));
      EXPECT_TRUE(
          PumpUntil([&] { return !IsWindowVisible(notice) || !IsWindow(notice); }, 30000));
      if (std::string(answer.button) == "btnYes") {
        HWND cleanup = WaitShown("TfrmChannelCleanup");
        ASSERT_NE(cleanup, nullptr) << "Yes opens the cleanup dialog";
        ASSERT_TRUE(ClickOn(FindControlByName(cleanup, "btnCancel")));
        EXPECT_TRUE(
            PumpUntil([&] { return !IsWindowVisible(cleanup) || !IsWindow(cleanup); }, 30000));
      } else {
        // The cleanup would be opened as soon as the box has gone: once the
        // program takes a message again, it would be shown.
        ASSERT_TRUE(ThreadCaughtUp(FindWindowA("TForm1", nullptr)));
        HWND cleanup = FindWindowA("TfrmChannelCleanup", nullptr);
        EXPECT_FALSE(cleanup && IsWindowVisible(cleanup)) << "No cleans nothing";
      }
    }
    HWND main = WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // A further notice would follow the last at once: once the program
    // takes a message again, it would be shown.
    ASSERT_TRUE(ThreadCaughtUp(main));
    HWND extra = FindWindowA("TfrmNoSpaceMessage", nullptr);
    EXPECT_FALSE(extra && IsWindowVisible(extra)) << "no further notice";
    auto keysAsAnswered = [&] {
      return Key(in.Path("TezParam.inx"), "shouldNotifyMinSpace") == c.minKeyAfter &&
             Key(in.Path("TezParam.inx"), "shouldNotifyMaxSize") == c.maxKeyAfter;
    };
    EXPECT_TRUE(keysAsAnswered());
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p.process), 0u);
    // Kept by the save at the end, and nothing was cleaned.
    EXPECT_TRUE(keysAsAnswered());
    EXPECT_TRUE(FileExists(in.Path("data\\Pending\\own.wav")));
  }
}

// The size notice's cleanup, opened from its Yes: a run begins while the
// dialog is open, and its OK then empties nothing and says why.
TEST(HalvornNotices, ACleanupAnsweredAfterARunBeganEmptiesNothing) {
  Install in(AllFiles());
  WriteSettings(in, 0);
  WriteText(in.Path("TezParam.inx"),
            ReadText(in.Path("TezParam.inx")) +
                "[Notifications]\r\nshouldNotifyMaxSize=1\r\nMaxSize=0\r\n");
  CreateDirectoryA(in.Path("data\\Deleted").c_str(), nullptr);
  const std::string own = in.Path("data\\Deleted\\own.wav"),
                    deleted = in.Path("data\\Deleted\\Deleted.inx");
  WriteText(own, "RIFF");
  WriteText(deleted, "[Entry List]\r\nnumberEntries=1\r\n[1]\r\ndescription=kept\r\n"
                     "localFileName=" + own + "\r\nfileCreatedByBrindale=1\r\n");
  ProcessGuard p(StartHalvorn(in, "/debug"));
  ASSERT_NE(p.process, nullptr);
  HWND notice = WaitShown("TfrmNoSpaceMessage");
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(ClickOn(FindControlByName(notice, "btnYes")));
  HWND cleanup = WaitShown("TfrmChannelCleanup");
  ASSERT_NE(cleanup, nullptr);
  HWND main = FindWindowA("TForm1", nullptr);
  DWORD_PTR done = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, 0x4D6, 0x03, 0, SMTO_NORMAL, 10000, &done));
  // Deleted is ticked.
  ASSERT_TRUE(ClickOn(FindControlByName(cleanup, "btnOk")));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(cleanup) || !IsWindowVisible(cleanup); }, 30000));
  ASSERT_TRUE(ThreadCaughtUp(main));
  EXPECT_NE(ReadText(deleted).find("numberEntries=1"), std::string::npos) << ReadText(deleted);
  EXPECT_TRUE(FileExists(own));
  EXPECT_EQ(TextOf(FindControlByName(main, "lblStatusLine")), "Not done while a run is working");
}
