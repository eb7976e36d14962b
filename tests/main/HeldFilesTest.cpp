// Halvorn.exe with a settings or item file held by another program (a
// virus scanner, a backup) at the moment it writes it: the refusal is
// said, memory and files stay whole, and the handler does the rest of its
// work.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DragSource.h"
#include "MainWindowFixture.h"

namespace {

constexpr UINT kSaveChannels = 0x4FC;
constexpr UINT kChannelsSaved = 0x4FD;
constexpr UINT kMainStarted = 0x4E0;
constexpr UINT kStartSession = 0x4CC;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Settings with a failed run's hint waiting.
const char kParamWithHint[] =
    "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\n"
    "[MediaTypes]\r\ncount=1\r\nrecor001=Disk\r\nselectedMediaType=Disk\r\n"
    "[Disk]\r\nmediaLength=45\r\n[Recorder]\r\nerrorHint=Item 2 could not be fetched\r\n";

}  // namespace

TEST(MainHeldFiles, ASaveRequestWhoseFilesCannotBeWrittenIsAnsweredAsAFailedStart) {
  // The entry list's file held while Record waits for the controller; a
  // channel of the run held when the controller's schedule asks.
  const struct Case {
    const char* file;
    bool recordClicked;
  } cases[] = {{"data\\TezData.inx", true}, {"data\\news\\news.inx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Peer peer;
    Halvorn h;
    ASSERT_TRUE(h.Ready());
    if (c.recordClicked) {
      ASSERT_TRUE(Click("speedRecordNow"));
      ASSERT_TRUE(WaitUntil([] { return Shown("speedRecordStop"); }, 30000));
    }
    HeldFile held(h.in.Path(c.file), true);
    ASSERT_TRUE(held.Held());
    PostMessageA(MainWindow(), kSaveChannels, kChannelsSaved, 0);
    EXPECT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0, 1); }, 30000))
        << "no answer that the start failed";
    std::string shown;
    EXPECT_TRUE(StatusLineSays("The run was not started: Unable to write to ", &shown)) << shown;
    EXPECT_TRUE(Contains(shown, ExtractFileName(c.file))) << shown;
    // No run waits: Record is there to be clicked again.
    EXPECT_TRUE(WaitUntil([] { return Shown("speedRecordNow") && !Shown("speedRecordStop"); },
                          30000));
    // Once the file is free the next request is answered with the run.
    held.Release();
    PostMessageA(MainWindow(), kSaveChannels, kChannelsSaved, 0);
    EXPECT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0, 0); }, 30000));
    EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "entry2"), "3");
  }
}

TEST(MainHeldFiles, ARunClickedWhileWhatItTakesCannotBeWrittenIsNotAskedFor) {
  // Record writes the entry list; Play Item the chosen rows too.
  const struct Case {
    const char* button;
    const char* file;
    WPARAM mode;
  } cases[] = {{"speedRecordNow", "data\\TezData.inx", 0},
               {"btnPlayItem", "data\\news\\news.inx", 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Peer peer;
    Halvorn h;
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(ClickRow(grid, 1));
    {
      HeldFile held(h.in.Path(c.file), true);
      ASSERT_TRUE(held.Held());
      ASSERT_TRUE(Click(c.button));
      std::string shown;
      EXPECT_TRUE(StatusLineSays("The run was not started: Unable to write to ", &shown)) << shown;
      EXPECT_FALSE(Peer::Has(kStartSession, c.mode));
    }
    // The button takes the next click.
    ASSERT_TRUE(Click(c.button));
    EXPECT_TRUE(WaitUntil([&] { return Peer::Has(kStartSession, c.mode); }, 30000));
  }
}

TEST(MainHeldFiles, AStartWithItsFilesHeldSaysSoAndGoesOn) {
  // The channel list's file (the channels' states are written at start),
  // or the settings with a failed run's hint waiting (taken out at start).
  const struct Case {
    const char* file;
    std::vector<std::pair<std::string, std::string>> files;
    const char* said;
  } cases[] = {{"data\\TezData.inx", {}, "Unable to write to "},
               {"TezParam.inx",
                {{"TezParam.inx", kParamWithHint}},
                "Item 2 could not be fetched (Unable to write to "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Peer peer;
    std::unique_ptr<HeldFile> held;
    Halvorn h(kItems, "", c.files, [&](const Install& in) {
      held = std::make_unique<HeldFile>(in.Path(c.file), true);
    });
    ASSERT_TRUE(held && held->Held());
    ASSERT_TRUE(h.Ready()) << "the program did not finish its start";
    EXPECT_TRUE(WaitUntil([] { return Peer::Has(kMainStarted, 0); }, 30000));
    std::string shown;
    EXPECT_TRUE(StatusLineSays(c.said, &shown)) << shown;
    held->Release();
  }
}

TEST(MainHeldFiles, AStateReportWithTheSettingsHeldStillLaysOutTheControls) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  ASSERT_TRUE(Report(0x03));  // recording
  ASSERT_TRUE(WaitUntil([] { return Shown("speedRecordStop") && !Shown("speedRecordNow"); },
                        30000));
  const std::string param = h.in.Path("TezParam.inx");
  WritePrivateProfileStringA("Recorder", "errorHint", "Item 2 could not be fetched",
                             param.c_str());
  HeldFile held(param, true);
  ASSERT_TRUE(held.Held());
  ASSERT_TRUE(Report(0x05));  // the run failed
  EXPECT_TRUE(Shown("speedRecordNow"));
  EXPECT_FALSE(Shown("speedRecordStop"));
  std::string shown;
  EXPECT_TRUE(StatusLineSays("Item 2 could not be fetched (Unable to write to ", &shown)) << shown;
  held.Release();
  // The hint stays in the settings and is taken out with the next state.
  EXPECT_EQ(h.Key("TezParam.inx", "Recorder", "errorHint"), "Item 2 could not be fetched");
  ASSERT_TRUE(Report(0x00));
  EXPECT_EQ(h.Key("TezParam.inx", "Recorder", "errorHint"), "");
  EXPECT_TRUE(StatusLineSays("Item 2 could not be fetched", &shown)) << shown;
}

TEST(MainHeldFiles, UndeleteAndDeleteMoveAnItemWholeOrNotAtAll) {
  Peer peer;
  Halvorn h(kItems, "",
            {{"data\\deleted\\deleted.inx",
              "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://example.invalid/k.wav\r\n"
              "description=Kept\r\noriginalChannel=1\r\n"}});
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  const char* news = "data\\news\\news.inx";
  const char* deleted = "data\\deleted\\deleted.inx";
  auto entries = [&](const char* file) { return h.Key(file, "Entry List", "numberEntries"); };
  auto nameAt = [&](int row) { return HintAt(grid, GridCell(6, row).x, GridCell(6, row).y); };
  std::string shown;

  // Undelete, tried twice while News's file is held: nothing moves.
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  ASSERT_TRUE(ClickRow(grid, 1));
  {
    HeldFile held(h.in.Path(news), true);
    ASSERT_TRUE(held.Held());
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      ASSERT_TRUE(Click("btnUndelete"));
      EXPECT_TRUE(StatusLineSays("Unable to write to ", &shown)) << shown;
      EXPECT_TRUE(Contains(shown, "nothing was undeleted")) << shown;
      EXPECT_EQ(nameAt(1), "Kept");
    }
  }
  EXPECT_EQ(entries(deleted), "1");
  EXPECT_EQ(entries(news), "3");
  // With the file free it moves once.
  ASSERT_TRUE(Click("btnUndelete"));
  ASSERT_TRUE(WaitUntil([&] { return entries(deleted) == "0"; }, 30000));
  EXPECT_EQ(entries(news), "4");
  EXPECT_EQ(h.Key(news, "4", "description"), "Kept");

  // Delete while Deleted's file is held: the item stays in News, also
  // when News is read again.
  ASSERT_TRUE(Click("chanBut1"));
  ASSERT_TRUE(WaitUntil([&] { return nameAt(4) == "Kept"; }, 30000));
  ASSERT_TRUE(ClickRow(grid, 4));
  {
    HeldFile held(h.in.Path(deleted), true);
    ASSERT_TRUE(held.Held());
    ASSERT_TRUE(Click("btnDel"));
    EXPECT_TRUE(StatusLineSays("Unable to write to ", &shown)) << shown;
    EXPECT_TRUE(Contains(shown, "nothing was deleted")) << shown;
    EXPECT_EQ(nameAt(4), "Kept");
    ASSERT_TRUE(Click("tezmmRefreshChannels"));
    EXPECT_EQ(nameAt(4), "Kept");
  }
  EXPECT_EQ(entries(news), "4");
  EXPECT_EQ(entries(deleted), "0");
  ASSERT_TRUE(ClickRow(grid, 4));
  ASSERT_TRUE(Click("btnDel"));
  ASSERT_TRUE(WaitUntil([&] { return entries(news) == "3"; }, 30000));
  EXPECT_EQ(entries(deleted), "1");
  EXPECT_EQ(h.Key(deleted, "1", "description"), "Kept");
}

TEST(MainHeldFiles, AChangeWhoseWriteWasRefusedIsWrittenAtTheNextReload) {
  // Item 1 is stored in a file of the installation's folder.
  const std::string stored = InstalledPath("first.wav");
  const std::string items = ItemsStoredIn(1, stored);
  const char* news = "data\\news\\news.inx";
  const struct Case {
    const char* what;
    std::function<bool(HWND grid)> change;
    const char* key;        // of item 1
    const char* written;    // its value once the change is written
    const char* shownFirst; // the name row 1 shows after the change, when it changes
  } cases[] = {
      {"a move", [](HWND grid) { return ClickRow(grid, 1) && Click("btnMoveDown"); },
       "description", "Second", "Second"},
      {"an erased stored file",
       [&](HWND grid) {
         if (!RightClickRow(grid, 1)) return false;
         KeyStroke('E');  // &Erase Stored File
         return WaitUntil([&] { return !FileExists(stored); }, 30000);
       },
       "tempFile1", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer peer;
    Halvorn h(items);
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    WriteText(stored, "RIFF");
    const std::string before = h.Key(news, "1", c.key);
    {
      HeldFile held(h.in.Path(news), true);
      ASSERT_TRUE(held.Held());
      ASSERT_TRUE(c.change(grid));
      std::string shown;
      EXPECT_TRUE(StatusLineSays("Unable to write to ", &shown)) << shown;
      EXPECT_TRUE(Contains(shown, "written again later")) << shown;
      // The channels read again while the file is still held: the change
      // stays in place of what the file holds.
      ASSERT_TRUE(Click("tezmmRefreshChannels"));
      if (c.shownFirst) {
        EXPECT_EQ(HintAt(grid, GridCell(6, 1).x, GridCell(6, 1).y), c.shownFirst);
      }
    }
    EXPECT_EQ(h.Key(news, "1", c.key), before);
    // Read again with the file free: the change is written first.
    ASSERT_TRUE(Click("tezmmRefreshChannels"));
    EXPECT_TRUE(WaitUntil([&] { return h.Key(news, "1", c.key) == c.written; }, 30000))
        << h.Key(news, "1", c.key);
    EXPECT_EQ(h.Key(news, "Entry List", "numberEntries"), "3");
  }
}

TEST(MainHeldFiles, AFileDroppedWhileItsChannelsFileIsHeldIsNotTaken) {
  Peer peer;
  Halvorn h(kItems, "[Extensions]\r\nhtml=1\r\n");
  ASSERT_TRUE(h.Ready());
  const std::string page = h.in.Path("dropped.html");
  WriteText(page, "<html></html>");
  const char* news = "data\\news\\news.inx";
  auto drop = [&] {
    TestDataObject files;
    files.Add(CF_HDROP, DropFilesBlock({page}, true));
    RECT r = WindowRect(MainWindow());
    return DragTo(&files, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  {
    HeldFile held(h.in.Path(news), true);
    ASSERT_TRUE(held.Held());
    drop();
    std::string shown;
    EXPECT_TRUE(StatusLineSays("Could not add to 1: Unable to write to ", &shown)) << shown;
  }
  EXPECT_EQ(h.Key(news, "Entry List", "numberEntries"), "3");
  // Dropped again with the file free, it is taken once.
  EXPECT_EQ(drop(), static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_TRUE(WaitUntil([&] { return h.Key(news, "4", "localFileName") == page; }, 30000));
  EXPECT_EQ(h.Key(news, "Entry List", "numberEntries"), "4");
}

TEST(MainHeldFiles, TheExitSaysTheListsItStillCannotWriteAndEnds) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  const std::string news = h.in.Path("data\\news\\news.inx"),
                    weather = h.in.Path("data\\weather\\w.inx");
  const std::string newsBefore = ReadText(news);
  // A move in News and a hold in Weather, each refused while its file is
  // held; Weather's is freed before the exit, News's stays held.
  HeldFile heldNews(news, true);
  ASSERT_TRUE(heldNews.Held());
  std::string shown;
  {
    HeldFile heldWeather(weather, true);
    ASSERT_TRUE(heldWeather.Held());
    ASSERT_TRUE(ClickRow(grid, 1));
    ASSERT_TRUE(Click("btnMoveDown"));
    EXPECT_TRUE(StatusLineSays("Unable to write to ", &shown)) << shown;
    ASSERT_TRUE(Click("chanBut2"));  // Weather
    ASSERT_TRUE(ClickRow(grid, 1));
    ASSERT_TRUE(Click("btnHold"));
    ASSERT_TRUE(ThreadCaughtUp(grid));
    EXPECT_TRUE(StatusLineSays("Unable to write to " + weather, &shown)) << shown;
  }
  EXPECT_EQ(h.Key("data\\weather\\w.inx", "1", "itemStatus"), "1");
  PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  std::string text;
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr) << "the exit did not say what it could not save";
  EXPECT_EQ(text, "Brindale could not save everything:\rUnable to write to " + news);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WaitExit(h.process), 0u);
  EXPECT_EQ(ReadText(news), newsBefore);
  // What could be written was.
  EXPECT_EQ(h.Key("data\\weather\\w.inx", "1", "itemStatus"), "3");
}

TEST(MainHeldFiles, EmptyDeletedListWhileItsFileIsHeldRemovesNothing) {
  // The deleted item is stored in a file of the installation's folder.
  const std::string stored = InstalledPath("old.wav");
  const char* deleted = "data\\deleted\\deleted.inx";
  Peer peer;
  Halvorn h(kItems, "",
            {{deleted, "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://example.invalid/k.wav"
                       "\r\ndescription=Kept\r\noriginalChannel=1\r\nnumberTempFiles=1\r\n"
                       "tempFile1=" + stored + "\r\n"}});
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  WriteText(stored, "RIFF");
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  auto emptyList = [&] {
    std::string text;
    ASSERT_TRUE(RightClickRow(grid, 1));
    KeyStroke('E');  // &Empty Deleted List
    ASSERT_TRUE(AnswerBox("&Yes", text));
    EXPECT_EQ(text, "Permanently remove all deleted entries?");
  };
  {
    HeldFile held(h.in.Path(deleted), true);
    ASSERT_TRUE(held.Held());
    emptyList();
    std::string shown;
    EXPECT_TRUE(StatusLineSays("Unable to write to ", &shown)) << shown;
    EXPECT_TRUE(Contains(shown, "nothing was removed")) << shown;
    EXPECT_EQ(HintAt(grid, GridCell(6, 1).x, GridCell(6, 1).y), "Kept");
    EXPECT_TRUE(FileExists(stored));
  }
  EXPECT_EQ(h.Key(deleted, "Entry List", "numberEntries"), "1");
  // Read again with the file free, Deleted still holds the item; emptied
  // now, it goes with its file.
  ASSERT_TRUE(Click("tezmmRefreshChannels"));
  EXPECT_EQ(h.Key(deleted, "Entry List", "numberEntries"), "1");
  emptyList();
  EXPECT_TRUE(WaitUntil([&] { return h.Key(deleted, "Entry List", "numberEntries") == "0"; },
                        30000));
  EXPECT_FALSE(FileExists(stored));
}
