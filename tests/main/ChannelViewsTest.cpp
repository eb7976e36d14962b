// Halvorn's channel buttons on its pages, the refresh of the channel list
// and the end of a run as the channels of the run see it.
#include <gtest/gtest.h>

#include "DragSource.h"
#include "MainWindowFixture.h"

namespace {

constexpr UINT kRecorderState = 0x4D6;
constexpr UINT kSaveChannels = 0x4FC;
constexpr UINT kChannelsSaved = 0x4FD;

HWND ParentOf(const char* name) { return GetParent(Control(name)); }

// A fourth item, "Fourth", written into News' file behind the program's
// back; the file's path.
std::string AddFourthNewsItem(const Halvorn& h) {
  std::string file = h.in.Path("data\\news\\news.inx");
  WritePrivateProfileStringA("Entry List", "numberEntries", "4", file.c_str());
  WritePrivateProfileStringA("4", "description", "Fourth", file.c_str());
  return file;
}

// The top of a control within its parent.
int TopOf(const char* name) {
  RECT r = WindowRect(Control(name));
  POINT p = {r.left, r.top};
  ScreenToClient(GetParent(Control(name)), &p);
  return p.y;
}

// A channel button without pictures is drawn as a plain button: sunken
// (its corner in the shadow colour) while it is down.
bool DrawnDown(const char* name) {
  return PixelAt(Control(name), 0, 0) == GetSysColor(COLOR_BTNSHADOW);
}

// The player page of the file medium, with its player library.
const char kPlayerKeys[] = "playerAvailable=1\r\nplayerDll=TezDiskPlayer.dll\r\n";

}  // namespace

TEST(MainChannelViews, OptionsPageShowsTheChannelButtonsForDisplayOnly) {
  Peer peer;
  Halvorn h(kItems, kPlayerKeys);
  ASSERT_TRUE(h.Ready());
  // The n-th button of the column stands at 7 + 29 x n.
  EXPECT_EQ(TopOf("chanBut1"), 36);
  EXPECT_EQ(TopOf("chanBut2"), 65);
  ASSERT_TRUE(Click("chanBut2"));  // Weather
  // The player page and the options page show them the same way, the
  // channel shown drawn down.
  const struct Page {
    const char* button;
    const char* panel;
  } pages[] = {{"speedPlayer", "pnlPlayerChannels"}, {"speedOptions", "pnlOptionsChannels"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.panel);
    ASSERT_TRUE(Click(page.button));
    ASSERT_TRUE(WaitUntil([&] { return Shown(page.panel); }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return ParentOf("chanBut1") == Control(page.panel); }, 30000));
    EXPECT_TRUE(Shown("chanBut2"));
    EXPECT_FALSE(IsWindowEnabled(Control("chanBut1")));
    EXPECT_FALSE(IsWindowEnabled(Control("chanBut2")));
    EXPECT_EQ(TopOf("chanBut1"), 36);
    EXPECT_TRUE(WaitUntil([] { return DrawnDown("chanBut2"); }, 30000));
    EXPECT_FALSE(DrawnDown("chanBut1"));
    if (page.panel == std::string("pnlPlayerChannels")) {
      ASSERT_TRUE(Click("speedView"));
      ASSERT_TRUE(WaitUntil([] { return Shown("pnlChannels"); }, 30000));
      ASSERT_TRUE(WaitUntil([] { return ParentOf("chanBut1") == Control("pnlChannels"); }, 30000));
    }
  }
  // Back in the channels view the buttons are there to click again, and
  // the channel shown before stays shown.
  SendMessageA(Control("btnOptionsCancel"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([] { return Shown("pnlChannels"); }, 30000));
  EXPECT_TRUE(WaitUntil([] { return ParentOf("chanBut1") == Control("pnlChannels"); }, 30000));
  EXPECT_TRUE(IsWindowEnabled(Control("chanBut1")));
  HWND grid = Control("gridItems");
  EXPECT_EQ(HintAt(grid, GridCell(6, 1).x, GridCell(6, 1).y), "http://example.invalid/w.wav");
}

TEST(MainChannelViews, RefreshReadsTheChannelFilesAgain) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  AddFourthNewsItem(h);
  ASSERT_TRUE(Click("tezmmRefreshChannels"));
  EXPECT_EQ(HintAt(grid, GridCell(6, 4).x, GridCell(6, 4).y), "Fourth");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "Entry List", "numberEntries"), "4");
}

// A backup or a virus scanner holds the channel's file while the channel
// is read again: the channel shows no items and says so, shows them once
// the file can be read, and its file keeps them when the program ends.
TEST(MainChannelViews, AChannelFileHeldWhileReadIsReadAgainAndNeverEmptied) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  const std::string file = AddFourthNewsItem(h);
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Click("tezmmRefreshChannels"));
  EXPECT_TRUE(WaitUntil([] {
    return Shown("lblStatusLine") &&
           TextOf("lblStatusLine") == "The items of News could not be read; trying again";
  }, 30000));
  CloseHandle(held);
  ASSERT_TRUE(Click("chanBut1"));
  EXPECT_TRUE(
      WaitUntil([&] { return HintAt(grid, GridCell(6, 4).x, GridCell(6, 4).y) == "Fourth"; }, 30000));
  PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(h.process, 0) == WAIT_OBJECT_0; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "Entry List", "numberEntries"), "4");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "4", "description"), "Fourth");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "description"), "First");
}

TEST(MainChannelViews, ARunsEndMarksItemsLeftWorkingInEveryChannelOfTheRun) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  HWND main = MainWindow();
  PostMessageA(main, kSaveChannels, kChannelsSaved, 0);  // the run's channels: 1 and 3
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
  PostMessageA(main, kRecorderState, 0x02, 0);  // running
  ASSERT_TRUE(WaitUntil([] { return Shown("pnlRecPlayDisplay"); }, 30000));
  // The Recorder was at work on an item of each channel when it ended.
  WritePrivateProfileStringA("2", "recStatus", "2", h.in.Path("data\\news\\news.inx").c_str());
  WritePrivateProfileStringA("1", "recStatus", "3", h.in.Path("data\\weather\\w.inx").c_str());
  PostMessageA(main, kRecorderState, 0x00, 0);
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key("data\\weather\\w.inx", "1", "recStatus") == "6"; }, 30000));
  EXPECT_EQ(h.Key("data\\weather\\w.inx", "1", "errorHint"), "General Error");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "recStatus"), "6");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "errorHint"), "General Error");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "recStatus"), "4");  // done before: kept
  HWND grid = Control("gridItems");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(grid); }, 30000));
  EXPECT_EQ(HintAt(grid, GridCell(4, 2).x, GridCell(4, 2).y), "General Error");
}

TEST(MainChannelViews, SaveRequestWhileTheOptionsAreShownIsAnsweredAndTheFilesReadAfter) {
  struct Case {
    LPARAM mode;
    bool entryListWritten;
  } cases[] = {{0, true}, {100, true}, {150, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Peer peer;
    Halvorn h;
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(Click("speedOptions"));
    ASSERT_TRUE(WaitUntil([] { return Shown("pnlOptionsChannels"); }, 30000));
    std::string data = h.in.Path("data\\TezData.inx");
    WritePrivateProfileStringA("Entry List", "numberEntries", "9", data.c_str());
    PostMessageA(MainWindow(), kSaveChannels, kChannelsSaved, c.mode);
    EXPECT_TRUE(WaitUntil([&] { return Peer::Has(kChannelsSaved, c.mode); }, 30000));
    EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "numberEntries"),
              c.entryListWritten ? "2" : "9");
    // The Recorder works on the files while the options stay shown.
    std::string news = h.in.Path("data\\news\\news.inx");
    WritePrivateProfileStringA("2", "description", "Recorded", news.c_str());
    WritePrivateProfileStringA("Entry List", "numberEntries", "4", news.c_str());
    WritePrivateProfileStringA("4", "description", "Fourth", news.c_str());
    // Nothing is asked of the program here, so no sign of it can be waited
    // for: a while is given in which a write of its own would show.
    WaitUntil([] { return false; }, 600);
    EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "description"), "Recorded");
    // Back in the channels view the list is read from the files again.
    SendMessageA(Control("btnOptionsCancel"), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return Shown("pnlChannels"); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(grid); }, 30000));
    EXPECT_EQ(HintAt(grid, GridCell(6, 2).x, GridCell(6, 2).y), "Recorded");
    EXPECT_EQ(HintAt(grid, GridCell(6, 4).x, GridCell(6, 4).y), "Fourth");
    EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "description"), "Recorded");
  }
}

TEST(MainChannelViews, ExitFromTheOptionsAfterADeferredSaveRequestKeepsWhatTheRecorderWrote) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  ASSERT_TRUE(Click("speedOptions"));
  ASSERT_TRUE(WaitUntil([] { return Shown("pnlOptionsChannels"); }, 30000));
  PostMessageA(MainWindow(), kSaveChannels, kChannelsSaved, 0);
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
  // The run records item 2 while the options stay shown.
  std::string news = h.in.Path("data\\news\\news.inx");
  WritePrivateProfileStringA("2", "recStatus", "4", news.c_str());
  WritePrivateProfileStringA("2", "localFile", "second.wav", news.c_str());
  // The user closes the program from the options page.
  PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(h.process, 0) == WAIT_OBJECT_0; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "recStatus"), "4");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "localFile"), "second.wav");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "3", "description"), "Third");
}

TEST(MainChannelViews, ARepeatedEndOfRunStateKeepsTheMovesMadeSince) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  HWND main = MainWindow();
  DWORD_PTR result = 0;
  // News's first item moved down while another program holds News's file,
  // so that the move is not yet on disk when the controller tells the end
  // of the last run again (a tray double-click, a settings change).
  {
    HeldFile held(h.in.Path("data\\news\\news.inx"), true);
    ASSERT_TRUE(held.Held());
    ASSERT_TRUE(ClickRow(grid, 1));
    ASSERT_TRUE(Click("btnMoveDown"));
    ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x04, 0, SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(HintAt(grid, GridCell(6, 1).x, GridCell(6, 1).y), "Second");
    EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "description"), "First");
  }
  // Weather moved above News, and the end told once more.
  ASSERT_TRUE(Click("chanBut2"));
  ASSERT_TRUE(Click("speedMoveChanUp"));
  ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x04, 0, SMTO_NORMAL, 10000, &result));
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(h.process, 0) == WAIT_OBJECT_0; }, 60000));
  // Each channel is listed once, in the new order.
  EXPECT_EQ(h.Key("data\\TezData.inx", "Data Types", "type1"), "3");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Data Types", "type2"), "2");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Data Types", "type3"), "1");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "description"), "Second");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "description"), "First");
}

TEST(MainChannelViews, AFileDroppedOnTheOptionsPageKeepsWhatTheChannelFileGotMeanwhile) {
  // News's second item is written by another program while the options
  // stay shown: by the Recorder in a scheduled run (whose end the
  // controller reports), or before the controller asks for a reload.
  for (bool run : {true, false}) {
    SCOPED_TRACE(run ? "a run" : "a reload asked for");
    Peer peer;
    Halvorn h(kItems, "[Extensions]\r\nhtml=1\r\n");
    ASSERT_TRUE(h.Ready());
    const std::string page = h.in.Path("dropped.html");
    WriteText(page, "<html></html>");
    ASSERT_TRUE(Click("speedOptions"));
    ASSERT_TRUE(WaitUntil([] { return Shown("pnlOptionsChannels"); }, 30000));
    HWND main = MainWindow();
    DWORD_PTR result = 0;
    if (run) {
      PostMessageA(main, kSaveChannels, kChannelsSaved, 0);
      ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
      ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x02, 0, SMTO_NORMAL, 10000, &result));
    }
    const std::string news = h.in.Path("data\\news\\news.inx");
    WritePrivateProfileStringA("2", "recStatus", "4", news.c_str());
    WritePrivateProfileStringA("2", "localFileName", "second.wav", news.c_str());
    if (run) {
      ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x04, 0, SMTO_NORMAL, 10000, &result));
    }
    ASSERT_TRUE(SendMessageTimeoutA(main, 0x4DF, run ? 10 : 0, 0, SMTO_NORMAL, 10000, &result));
    ASSERT_TRUE(Shown("pnlOptionsChannels"));
    // A page dropped onto the window goes into News.
    TestDataObject files;
    files.Add(CF_HDROP, DropFilesBlock({page}, true));
    RECT r = WindowRect(main);
    EXPECT_EQ(DragTo(&files, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
              static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_TRUE(WaitUntil(
        [&] { return h.Key("data\\news\\news.inx", "Entry List", "numberEntries") == "4"; },
        30000));
    EXPECT_EQ(h.Key("data\\news\\news.inx", "4", "localFileName"), page);
    EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "recStatus"), "4");
    EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "localFileName"), "second.wav");
  }
}

TEST(MainChannelViews, ARunEndingWhileTheOptionsShowMarksItsItemsAtOnce) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  ASSERT_TRUE(Click("speedOptions"));
  ASSERT_TRUE(WaitUntil([] { return Shown("pnlOptionsChannels"); }, 30000));
  // A scheduled run starts and ends while the options are shown; the
  // Recorder leaves item 2 of News in the middle of its work.
  HWND main = MainWindow();
  PostMessageA(main, kSaveChannels, kChannelsSaved, 0);
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x02, 0, SMTO_NORMAL, 10000, &result));
  WritePrivateProfileStringA("2", "recStatus", "3", h.in.Path("data\\news\\news.inx").c_str());
  ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x00, 0, SMTO_NORMAL, 10000, &result));
  // The page keeps the channel objects; their items are read in place.
  EXPECT_TRUE(Shown("pnlOptionsChannels"));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "recStatus"), "6");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "errorHint"), "General Error");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "recStatus"), "4");
  SendMessageA(Control("btnOptionsCancel"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([] { return Shown("pnlChannels"); }, 30000));
  HWND grid = Control("gridItems");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(grid); }, 30000));
  EXPECT_EQ(HintAt(grid, GridCell(4, 2).x, GridCell(4, 2).y), "General Error");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "recStatus"), "6");
}

namespace {

// Channel sections 1 to n named Channel 1 ..., the first `active` of them
// active, and defaultChannel.
std::string Channels(int n, int active, int defaultChannel) {
  std::string text = "[Data Types]\r\nnumberTypes=" + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i) text += "type" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  text += "defaultChannel=" + std::to_string(defaultChannel) + "\r\n";
  for (int i = 1; i <= n; ++i)
    text += "[" + std::to_string(i) + "]\r\nname=Channel " + std::to_string(i) + "\r\nactive=" +
            (i <= active ? "1" : "0") + "\r\nworkingDir=c" + std::to_string(i) +
            "\\\r\niniFile=c.inx\r\n";
  return text;
}

// Shows the customize view and clicks a channel's button there, then a
// button of the view.
bool CustomizeClick(const char* channel, const char* command) {
  return Click("speedCustomize") && WaitUntil([&] { return Shown(channel); }, 30000) &&
         Click(channel) && WaitUntil([&] { return IsWindowEnabled(Control(command)); }, 30000) &&
         Click(command);
}

}  // namespace

TEST(MainChannelViews, WithoutAnActiveChannelTheDefaultIsActivatedAndStaysTheLast) {
  Peer peer;
  Halvorn h(kItems, "", {{"data\\TezData.inx", Channels(3, 0, 2)}});
  ASSERT_TRUE(h.Ready());
  // The note says which channel was activated; it has the one button.
  EXPECT_TRUE(WaitUntil([] { return TextOf("lblStatusLine") == "Note: Channel 2 was Activated."; },
                        30000)) << TextOf("lblStatusLine");
  EXPECT_TRUE(Shown("lblStatusLine"));
  EXPECT_FALSE(Control("chanBut2"));
  // The last active channel cannot be taken out.
  ASSERT_TRUE(CustomizeClick("custBut1", "speedRemoveChannel"));
  std::string text;
  ASSERT_TRUE(AnswerBox("OK", text));
  EXPECT_EQ(text, "At least one channel has to be active");
  EXPECT_TRUE(Shown("custBut1"));
  EXPECT_FALSE(Control("custBut2"));
}

TEST(MainChannelViews, ASixthActiveChannelIsRefused) {
  Peer peer;
  Halvorn h(kItems, "", {{"data\\TezData.inx", Channels(6, 5, 1)}});
  ASSERT_TRUE(h.Ready());
  EXPECT_FALSE(Shown("lblStatusLine"));  // nothing was activated
  ASSERT_TRUE(CustomizeClick("inactBut1", "speedAddChannel"));
  std::string text;
  ASSERT_TRUE(AnswerBox("OK", text));
  EXPECT_EQ(text, "Maximun Active Channels Reached");
  EXPECT_TRUE(Shown("inactBut1"));
  EXPECT_FALSE(Control("custBut6"));
}

TEST(MainChannelViews, TheRunsErrorHintShowsOnceForTwentySeconds) {
  const std::string param =
      "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\n"
      "[MediaTypes]\r\ncount=1\r\nrecor001=Disk\r\nselectedMediaType=Disk\r\n"
      "[Disk]\r\nmediaLength=45\r\n[Recorder]\r\nerrorHint=Item 2 could not be fetched\r\n";
  Peer peer;
  const DWORD started = GetTickCount();
  Halvorn h(kItems, "", {{"TezParam.inx", param}});
  ASSERT_TRUE(h.Ready());
  ASSERT_TRUE(WaitUntil([] {
    return Shown("lblStatusLine") && TextOf("lblStatusLine") == "Item 2 could not be fetched";
  }, 30000)) << TextOf("lblStatusLine");
  // Taken from the settings: shown once.
  EXPECT_TRUE(WaitUntil([&] { return h.Key("TezParam.inx", "Recorder", "errorHint").empty(); },
                        30000));
  // Gone after its twenty seconds of the full window, not before.
  ASSERT_TRUE(WaitUntil([] { return !Shown("lblStatusLine"); }, 90000));
  EXPECT_GE(GetTickCount() - started, 19000u);
  // The next state shows no hint again; a new one is shown.
  HWND main = MainWindow();
  DWORD_PTR done = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x00, 0, SMTO_NORMAL, 10000, &done));
  EXPECT_FALSE(Shown("lblStatusLine"));
  WritePrivateProfileStringA("Recorder", "errorHint", "Dial-up failed",
                             h.in.Path("TezParam.inx").c_str());
  ASSERT_TRUE(SendMessageTimeoutA(main, kRecorderState, 0x00, 0, SMTO_NORMAL, 10000, &done));
  EXPECT_TRUE(WaitUntil([] { return TextOf("lblStatusLine") == "Dial-up failed"; }, 30000));
  EXPECT_TRUE(h.Key("TezParam.inx", "Recorder", "errorHint").empty());
}
