// Halvorn.exe on the test display taking links and files: dragged onto
// the basket from this program by the system's drag-and-drop loop or
// pasted through the basket menu, checked by Ostrevar.exe and filed.
#include <gtest/gtest.h>

#include "DragSource.h"
#include "../forms/ClipboardOpen.h"
#include "RunSupport.h"

namespace {

// A value of a settings file, read from its text as it is now.
std::string Key(const std::string& file, const std::string& section, const std::string& key) {
  std::istringstream in(ReadText(file));
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      current = line.substr(1, line.find(']') - 1);
    } else if (current == section && line.compare(0, key.size() + 1, key + "=") == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "<none>";
}

// Text on the clipboard that a window of this test hands over only when a
// program takes it, which it counts.
struct ClipboardText {
  HWND window = OwnWindow("LinksClipboardOwner", "", Proc);
  ~ClipboardText() { DestroyWindow(window); }
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static int& Taken() {
    static int taken = 0;
    return taken;
  }
  bool Put(const std::string& text) {
    Text() = text;
    if (!OpenClipboardWhenFree(window)) return false;
    EmptyClipboard();
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    return true;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_RENDERFORMAT && wp == CF_TEXT) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Text().size() + 1);
      memcpy(GlobalLock(h), Text().c_str(), Text().size() + 1);
      GlobalUnlock(h);
      SetClipboardData(CF_TEXT, h);
      ++Taken();
      return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
  }
};

class LinksWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSettings(in_);
    CopyFileA((BinDir() + "Ostrevar.exe").c_str(), in_.Path("Ostrevar.exe").c_str(), FALSE);
    WriteText(in_.Path("TezParam.inx"),
              "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\n"
              "[MediaTypes]\r\ncount=1\r\nrecor001=Disk\r\nselectedMediaType=Disk\r\n"
              "[Extensions]\r\nmp3=Music\r\nhtml=News,page\r\ndefaultExtension=mmm\r\n"
              "[DragDrop]\r\npendingDelay=1\r\ntezID=test-id\r\n");
    WriteText(in_.Path("data\\TezData.inx"),
              "[Data Types]\r\nnumberTypes=2\r\ntype1=News\r\ntype2=Music\r\n"
              "[News]\r\nname=News\r\n[Music]\r\nname=Music\r\n");
    Prepare();
    process_ = StartHalvorn(in_);
    ASSERT_NE(process_, nullptr);
    main_ = WaitForStartedMainWindow();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(WaitForRect(main_, 300, 200, 87, 81));
    ASSERT_TRUE(PumpUntil([&] { return GetPropA(main_, "OleDropTargetInterface") != nullptr; }))
        << "the basket takes no drops";
  }
  void TearDown() override {
    if (process_) {
      ProcessGuard guard(process_);
      PostMessageA(main_, WM_CLOSE, 0, 0);
      EXPECT_EQ(WaitExit(process_), 0u) << "the program ends cleanly";
    }
  }
  // Files of a test of its own, written before the program starts.
  virtual void Prepare() {}
  std::string ListFile(const char* list) {
    return in_.Path(std::string("data\\") + list + "\\" + list + ".inx");
  }
  int Count(const char* list) {
    std::string n = Key(ListFile(list), "Entry List", "numberEntries");
    return n == "<none>" ? 0 : std::stoi(n);
  }
  std::string Item(const char* list, int n, const char* key) {
    return Key(ListFile(list), std::to_string(n), key);
  }
  bool WaitCount(const char* list, int n, int ms = 30000) {
    return PumpUntil([&] { return Count(list) == n; }, ms);
  }
  // The text pasted through the basket menu, once the program has read it.
  bool Paste(const std::string& text) {
    const int taken = ClipboardText::Taken();
    if (!clipboard_.Put(text)) return false;
    HWND picture = FindControlByName(main_, "pnlBackgroundImg");
    if (!picture) return false;
    PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    if (!PumpUntil([] {
          HWND menu = FindWindowA("#32768", nullptr);
          return menu && IsWindowVisible(menu);
        }, 30000))
      return false;
    KeyStroke('L');
    return PumpUntil([&] { return ClipboardText::Taken() > taken; }, 30000);
  }
  // Shows the full window; true once its status line shows text.
  bool FullWindowSays(const std::string& text) {
    PostMessageA(main_, 0x464, 0, 1);
    return PumpUntil([&] {
      HWND status = FindControlByName(main_, "lblStatusLine");
      char shown[256] = {};
      GetWindowTextA(status, shown, sizeof shown);
      return IsWindowVisible(status) && text == shown;
    }, 30000);
  }
  // The left edge of a door within the basket's picture.
  int DoorLeft(const char* name) {
    HWND door = FindControlByName(main_, name);
    return WindowRect(door).left - ScreenPoint(GetParent(door), 0, 0).x;
  }
  DWORD DropOnBasket(TestDataObject& data) { return DragTo(&data, POINT{340, 240}); }
  TestDataObject LinkData(const std::string& link) {
    TestDataObject data;
    data.Add(RegisterClipboardFormatA("UniformResourceLocator"), link + '\0');
    return data;
  }

  Install in_{AllFiles()};
  ControlPeer peer_;
  ClipboardText clipboard_;
  HANDLE process_ = nullptr;
  HWND main_ = nullptr;
};

}  // namespace

TEST_F(LinksWindow, DroppedLinksAreCheckedAndFiled) {
  // Accepted: into the channel its type names.
  TestDataObject song = LinkData("http://127.0.0.1/a/song.mp3");
  EXPECT_EQ(DropOnBasket(song), static_cast<DWORD>(DROPEFFECT_LINK));
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_EQ(Item("Music", 1, "link"), "http://127.0.0.1/a/song.mp3");
  EXPECT_EQ(Item("Music", 1, "description"), "http://127.0.0.1/a/song.mp3");
  EXPECT_EQ(Item("Music", 1, "extension"), "mp3");
  EXPECT_TRUE(WaitCount("Pending", 0));
  EXPECT_EQ(Key(in_.Path("CheckAuth.inx"), "Params", "tezID"), "test-id");
  EXPECT_EQ(Key(in_.Path("CheckAuth.inx"), "Params", "link"), "http://127.0.0.1/a/song.mp3");

  // Refused: into Rejected with the reply's link.
  WriteText(in_.Path("Ostrevar.inx"), "[Mode]\r\nmode=refuse\r\nlink=http://127.0.0.1/no\r\n");
  TestDataObject page = LinkData("http://127.0.0.1/b/page.html");
  DropOnBasket(page);
  ASSERT_TRUE(WaitCount("Rejected", 1));
  EXPECT_EQ(Item("Rejected", 1, "link"), "http://127.0.0.1/no");
  EXPECT_EQ(Count("News"), 0);

  // Slow: two links dropped while the program still works on the first
  // wait their turn and are checked one by one.
  WriteText(in_.Path("Ostrevar.inx"), "[Mode]\r\nmode=slow\r\ndelayMs=3000\r\n");
  TestDataObject first = LinkData("http://127.0.0.1/c/one.html");
  TestDataObject second = LinkData("http://127.0.0.1/c/two.html");
  DropOnBasket(first);
  ASSERT_TRUE(PumpUntil([] { return FindWindowA(nullptr, "Authorize") != nullptr; }, 30000));
  DropOnBasket(second);
  EXPECT_EQ(Count("News"), 0);
  ASSERT_TRUE(WaitCount("News", 2, 60000));
  EXPECT_EQ(Item("News", 1, "link"), "http://127.0.0.1/c/one.html");
  EXPECT_EQ(Item("News", 2, "link"), "http://127.0.0.1/c/two.html");
  EXPECT_TRUE(WaitCount("Pending", 0)) << ReadText(ListFile("Pending"));
}

TEST_F(LinksWindow, ACheckEndingDuringARunIsFiledAfterIt) {
  TestDataObject first = LinkData("http://127.0.0.1/a/first.mp3");
  DropOnBasket(first);
  ASSERT_TRUE(WaitCount("Music", 1));
  ASSERT_TRUE(WaitCount("Pending", 0));
  // The next check takes a while, and a run begins meanwhile.
  WriteText(in_.Path("Ostrevar.inx"), "[Mode]\r\nmode=slow\r\ndelayMs=3000\r\n");
  TestDataObject second = LinkData("http://127.0.0.1/a/second.mp3");
  DropOnBasket(second);
  HWND authorize = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (authorize = FindWindowA(nullptr, "Authorize")) != nullptr; },
                        30000));
  DWORD id = 0;
  GetWindowThreadProcessId(authorize, &id);
  HANDLE check = OpenProcess(SYNCHRONIZE, FALSE, id);
  ASSERT_NE(check, nullptr);
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4FC, 0x4FD, 0, SMTO_NORMAL, 10000, &result));
  ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4D6, 0x02, 0, SMTO_NORMAL, 10000, &result));
  // The Recorder records Music's item by its number.
  const std::string music = ListFile("Music");
  WritePrivateProfileStringA("1", "recStatus", "4", music.c_str());
  WritePrivateProfileStringA("1", "localFileName", "first.wav", music.c_str());
  // The check ends while the run works. Its reply waits: nothing is asked
  // of the program that would show it has taken the reply, so a while is
  // given in which a filing would show.
  EXPECT_EQ(WaitForSingleObject(check, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(check);
  EXPECT_FALSE(PumpUntil([&] { return Count("Music") != 1 || Count("Pending") != 1; }, 2000));
  EXPECT_EQ(Item("Music", 1, "recStatus"), "4");
  // After the run the link is filed beside what the Recorder wrote.
  ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4D6, 0x04, 0, SMTO_NORMAL, 10000, &result));
  ASSERT_TRUE(WaitCount("Music", 2));
  EXPECT_EQ(Item("Music", 1, "recStatus"), "4");
  EXPECT_EQ(Item("Music", 1, "localFileName"), "first.wav");
  EXPECT_EQ(Item("Music", 2, "link"), "http://127.0.0.1/a/second.mp3");
  EXPECT_TRUE(WaitCount("Pending", 0));
}

TEST_F(LinksWindow, UnclearTypeIsAskedOnTheScreen) {
  WriteText(in_.Path("Ostrevar.inx"),
            "[Mode]\r\nextension=mmm\r\nextensionForChannel=none\r\n");
  TestDataObject stream = LinkData("http://127.0.0.1/f/stream");
  DropOnBasket(stream);
  HWND dialog = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] { return (dialog = FindWindowA("TfrmAskFileType", nullptr)) && IsWindowVisible(dialog); },
      30000));
  // The drop target is off while the question is shown.
  EXPECT_EQ(GetPropA(main_, "OleDropTargetInterface"), nullptr);
  // A reload asked for meanwhile waits: the list being filed into stays.
  // (Sent: handled when it returns.)
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4DF, 10, 0, SMTO_NORMAL, 10000, &result));
  SendMessageA(FindControlByName(dialog, "chkTypeMusic"), BM_CLICK, 0, 0);
  SendMessageA(FindControlByName(dialog, "btnOk"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_EQ(Item("Music", 1, "extension"), "mmm");
  EXPECT_TRUE(PumpUntil([&] { return GetPropA(main_, "OleDropTargetInterface") != nullptr; }));
  EXPECT_EQ(WaitForSingleObject(process_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(LinksWindow, ARunBegunWhileTheTypeIsAskedLeavesTheLinkPendingTillAfterIt) {
  WriteText(in_.Path("Ostrevar.inx"),
            "[Mode]\r\nextension=mmm\r\nextensionForChannel=none\r\n");
  TestDataObject stream = LinkData("http://127.0.0.1/f/stream");
  DropOnBasket(stream);
  auto answer = [this] {
    HWND dialog = nullptr;
    if (!PumpUntil([&] {
          return (dialog = FindWindowA("TfrmAskFileType", nullptr)) && IsWindowVisible(dialog);
        }, 30000))
      return false;
    SendMessageA(FindControlByName(dialog, "chkTypeMusic"), BM_CLICK, 0, 0);
    SendMessageA(FindControlByName(dialog, "btnOk"), BM_CLICK, 0, 0);
    return true;
  };
  // The controller starts a run while the question is shown (sent: handled
  // in the dialog's loop).
  ASSERT_TRUE(PumpUntil([] { return FindWindowA("TfrmAskFileType", nullptr) != nullptr; }, 30000));
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4D6, 0x02, 0, SMTO_NORMAL, 10000, &result));
  ASSERT_TRUE(answer());
  ASSERT_TRUE(PumpUntil([&] { return GetPropA(main_, "OleDropTargetInterface") != nullptr; }));
  ASSERT_TRUE(ThreadCaughtUp(main_));
  EXPECT_EQ(Count("Music"), 0);
  EXPECT_EQ(Count("Pending"), 1);
  // After the run the link is checked again, and filed.
  ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4D6, 0x04, 0, SMTO_NORMAL, 10000, &result));
  ASSERT_TRUE(answer());
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_EQ(Item("Music", 1, "extension"), "mmm");
  EXPECT_TRUE(WaitCount("Pending", 0));
}

TEST_F(LinksWindow, DroppedFilesAndShortcutsAndPastedLinks) {
  // A file goes straight into its channel; one of no channel's type is not taken.
  std::string page = in_.Path("dropped page.html");
  WriteText(page, "<html></html>");
  std::string other = in_.Path("clip.avi");
  WriteText(other, "x");
  TestDataObject files;
  files.Add(CF_HDROP, DropFilesBlock({page, other}, true));
  HWND left = FindControlByName(main_, "imgLeftDoor");
  HWND right = FindControlByName(main_, "imgRightDoor");
  ASSERT_TRUE(left && right);
  auto doorLeft = [](HWND door) {
    return WindowRect(door).left - ScreenPoint(GetParent(door), 0, 0).x;
  };
  const int step = (WindowRect(left).right - WindowRect(left).left) / 3;
  ASSERT_GT(step, 0);
  ASSERT_EQ(doorLeft(left), 6);
  EXPECT_EQ(DropOnBasket(files), static_cast<DWORD>(DROPEFFECT_COPY));
  // The doors take their first step as the drop is taken (the animation's
  // timer may have taken more since); they open, close and stand again.
  EXPECT_LE(doorLeft(left), 6 - step);
  EXPECT_GE(doorLeft(right), 38 + step);
  EXPECT_TRUE(PumpUntil([&] { return doorLeft(left) == 6 && doorLeft(right) == 38; }, 30000));
  ASSERT_TRUE(WaitCount("News", 1));
  EXPECT_EQ(Item("News", 1, "localFileName"), page);
  EXPECT_EQ(Item("News", 1, "extension"), "html");
  EXPECT_EQ(Count("Music"), 0);

  // A shortcut dragged with CR/LF line ends yields its link.
  TestDataObject shortcut;
  shortcut.Add(RegisterClipboardFormatA("FileContents"),
               "[InternetShortcut]\r\nURL=http://127.0.0.1/d/short.mp3\r\n");
  EXPECT_EQ(DropOnBasket(shortcut), static_cast<DWORD>(DROPEFFECT_LINK));
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_EQ(Item("Music", 1, "link"), "http://127.0.0.1/d/short.mp3");

  // A link pasted through the basket menu; text that is no link is not
  // taken. Each is known read before the next is put there.
  ClipboardText clipboard;
  for (const char* text : {"see http://127.0.0.1/x.mp3", "http://127.0.0.1/e/pasted.mp3"}) {
    const int taken = ClipboardText::Taken();
    ASSERT_TRUE(clipboard.Put(text));
    HWND picture = FindControlByName(main_, "pnlBackgroundImg");
    ASSERT_NE(picture, nullptr);
    PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_TRUE(PumpUntil(
        [] {
          HWND menu = FindWindowA("#32768", nullptr);
          return menu && IsWindowVisible(menu);
        }, 30000));
    KeyStroke('L');
    ASSERT_TRUE(PumpUntil([&] { return ClipboardText::Taken() > taken; }, 30000))
        << "the paste did not read the clipboard";
  }
  ASSERT_TRUE(WaitCount("Music", 2));
  EXPECT_EQ(Item("Music", 2, "link"), "http://127.0.0.1/e/pasted.mp3");
  EXPECT_EQ(Count("Rejected"), 0);
}

TEST_F(LinksWindow, LinksAreTakenWithoutTheirWhiteSpaceAndTextsOfMoreLinesAreRefused) {
  // A text of two lines is refused, and blocks nothing: what comes after it
  // is checked and filed.
  TestDataObject twoLines;
  twoLines.Add(CF_TEXT, std::string("http://127.0.0.1/a.mp3\r\nhttp://127.0.0.1/b.mp3") + '\0');
  EXPECT_EQ(DropOnBasket(twoLines), static_cast<DWORD>(DROPEFFECT_LINK));
  // A link copied with the line break after it is taken without it.
  ASSERT_TRUE(Paste("  http://127.0.0.1/e/pasted.mp3\r\n"));
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_EQ(Item("Music", 1, "link"), "http://127.0.0.1/e/pasted.mp3");
  TestDataObject song = LinkData("http://127.0.0.1/a/song.mp3\n");
  DropOnBasket(song);
  ASSERT_TRUE(WaitCount("Music", 2));
  EXPECT_EQ(Item("Music", 2, "link"), "http://127.0.0.1/a/song.mp3");
  EXPECT_TRUE(WaitCount("Pending", 0));
  EXPECT_EQ(Count("Rejected"), 0);
  // The full window says why the first was not taken.
  EXPECT_TRUE(FullWindowSays("Not taken: the link holds a line break"));
}

TEST_F(LinksWindow, ALinkWhoseChannelIsHeldWhenItIsCheckedWaitsInPendingThroughAReload) {
  // Music's file held by another program while the link is checked, and
  // the channels read again meanwhile (the Refresh button, a run's end).
  WriteText(ListFile("Music"),
            "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://127.0.0.1/old.mp3\r\n");
  for (bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "not writable" : "not readable");
    HANDLE held = CreateFileA(ListFile("Music").c_str(), GENERIC_READ,
                              readable ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4DF, 10, 0, SMTO_NORMAL, 10000, &result));
    const std::string link = std::string("http://127.0.0.1/") + (readable ? "a" : "b") + ".mp3";
    TestDataObject song = LinkData(link);
    DropOnBasket(song);
    // The check's answer is taken, then the link is checked again: a new
    // request has no answer yet.
    const std::string reply = in_.Path("CheckAuth.inx");
    ASSERT_TRUE(PumpUntil([&] { return Key(reply, "Reply", "authorize") == "1"; }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return Key(reply, "Reply", "authorize") == "<none>"; }, 30000));
    ASSERT_TRUE(SendMessageTimeoutA(main_, 0x4DF, 10, 0, SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(Count("Pending"), 1);
    EXPECT_EQ(Count("Rejected"), 0);
    CloseHandle(held);
    EXPECT_EQ(Item("Music", 1, "link"), "http://127.0.0.1/old.mp3");
    // Once the file is free the link is filed.
    ASSERT_TRUE(WaitCount("Pending", 0));
    ASSERT_TRUE(PumpUntil([&] { return Item("Music", readable ? 2 : 3, "link") == link; }, 30000))
        << ReadText(ListFile("Music"));
    EXPECT_EQ(Count("Rejected"), 0);
  }
}

TEST_F(LinksWindow, APastedLinkLongerThanTheBoundIsNotTaken) {
  const std::string longest = "http://127.0.0.1/" + std::string(2083 - 21, 'a') + ".mp3";
  ASSERT_EQ(longest.size(), 2083u);
  ASSERT_TRUE(Paste(longest + "a"));
  ASSERT_TRUE(Paste(longest));
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_EQ(Item("Music", 1, "link"), longest);
  EXPECT_TRUE(WaitCount("Pending", 0));
  EXPECT_EQ(Count("Rejected"), 0);
  // The full window says why the first was not taken.
  EXPECT_TRUE(FullWindowSays("Not taken: the link is longer than 2083 characters"));
}

namespace {

// The basket's doors are pictures 2 pixels wide.
class LinksWindowNarrowDoors : public LinksWindow {
 protected:
  void Prepare() override {
    CopyFileA((BinDir() + "HalvornBasketNarrow.dll").c_str(), in_.Path("HalvornBasket.dll").c_str(),
              FALSE);
  }
};

}  // namespace

TEST_F(LinksWindowNarrowDoors, DoorsOfNarrowPicturesOpenAndCloseAndTheLinkIsChecked) {
  ASSERT_EQ(DoorLeft("imgLeftDoor"), 6);
  TestDataObject song = LinkData("http://127.0.0.1/a/song.mp3");
  EXPECT_EQ(DropOnBasket(song), static_cast<DWORD>(DROPEFFECT_LINK));
  // The check waits for the doors; they close and it goes on.
  ASSERT_TRUE(WaitCount("Music", 1));
  EXPECT_TRUE(PumpUntil([&] { return DoorLeft("imgLeftDoor") == 6 && DoorLeft("imgRightDoor") == 38; },
                        30000));
  EXPECT_EQ(WindowRect(FindControlByName(main_, "imgLeftDoor")).right -
                WindowRect(FindControlByName(main_, "imgLeftDoor")).left,
            2);
}

namespace {

// Settings that ask for no wait before a link's check.
class LinksWindowNoDelay : public LinksWindow {
 protected:
  void Prepare() override {
    WritePrivateProfileStringA("DragDrop", "pendingDelay", "0", in_.Path("TezParam.inx").c_str());
  }
};

}  // namespace

TEST_F(LinksWindowNoDelay, APastedLinkIsStillChecked) {
  ASSERT_TRUE(Paste("http://127.0.0.1/e/pasted.mp3"));
  EXPECT_TRUE(WaitCount("Pending", 0));
  ASSERT_EQ(Count("Music"), 1);
  EXPECT_EQ(Item("Music", 1, "link"), "http://127.0.0.1/e/pasted.mp3");
}
