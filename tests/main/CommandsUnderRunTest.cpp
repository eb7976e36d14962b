// Item commands of Halvorn's window taken while a question or the items
// grid's menu is open and a run's state arrives: they act on the list the
// user chose them in, and none writes a channel while a run works there.
#include <gtest/gtest.h>

#include <string>

#include "MainWindowFixture.h"

namespace {

constexpr UINT kStartSession = 0x4CC;
constexpr UINT kSaveChannels = 0x4FC;
constexpr UINT kChannelsSaved = 0x4FD;
const char kNews[] = "data\\news\\news.inx";
const char kWeather[] = "data\\weather\\w.inx";
const char kDeleted[] = "data\\deleted\\deleted.inx";
const char kRefused[] = "Not done while a run is working";

// One item of News played to its end: News is the channel remembered to
// be shown again after a failed run.
void PlayOneItem(HWND grid) {
  ASSERT_TRUE(ClickRow(grid, 2));
  ASSERT_TRUE(Click("btnPlayItem"));
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kStartSession, 150); }, 30000));
  ASSERT_TRUE(Report(0x24));  // the item played, the run ended well
  ASSERT_TRUE(WaitUntil([] { return Shown("btnPlayItem"); }, 30000));
}

std::string OneDeleted(const char* from) {
  return std::string("[Entry List]\r\nnumberEntries=1\r\nmaxIndex=1\r\n"
                     "[1]\r\nlink=http://example.invalid/old.wav\r\ndescription=Old\r\n"
                     "originalChannel=") +
         from + "\r\n";
}

}  // namespace

TEST(MainCommandsUnderRun, EmptyDeletedListAnsweredAfterARunFailedUnderItEmptiesDeletedOnly) {
  Peer peer;
  Halvorn h(kItems, "", {{kDeleted, OneDeleted("1")}});
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  ASSERT_NO_FATAL_FAILURE(PlayOneItem(grid));
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  ASSERT_TRUE(RightClickRow(grid, 1));
  KeyStroke('E');  // &Empty Deleted List
  std::string text;
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(text, "Permanently remove all deleted entries?");
  // A run fails while the question is open: the list it asks about stays.
  ASSERT_TRUE(Report(0x05));
  EXPECT_TRUE(Shown("lblDeletedItems"));
  ASSERT_TRUE(Click(FindWindowExA(box, nullptr, "Button", "&Yes")));
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key(kDeleted, "Entry List", "numberEntries") == "0"; }, 30000));
  EXPECT_EQ(h.Key(kNews, "Entry List", "numberEntries"), "3");
  EXPECT_EQ(h.Key(kNews, "1", "description"), "First");
  // Then the channel remembered is shown.
  EXPECT_TRUE(WaitUntil([] { return !Shown("lblDeletedItems"); }, 30000));
}

TEST(MainCommandsUnderRun, MenuCommandsAfterARunFailedUnderTheMenuActOnTheListItWasOpenedOn) {
  const struct Case {
    WORD key;
    const char* command;
  } cases[] = {{'D', "&Delete"}, {'R', "&Record Again"}, {'E', "&Erase Stored File"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Weather's item is stored in a file of the installation's folder.
    const std::string stored = InstalledPath("weather.wav");
    Peer peer;
    Halvorn h(kItems, "",
              {{kWeather, "[Entry List]\r\nnumberEntries=1\r\nmaxIndex=1\r\n"
                          "[1]\r\nlink=http://example.invalid/w.wav\r\nrecStatus=9\r\n"
                          "itemStatus=1\r\nnumberTempFiles=1\r\ntempFile1=" +
                              stored + "\r\n"}});
    WriteText(stored, "RIFF");
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    ASSERT_NO_FATAL_FAILURE(PlayOneItem(grid));
    ASSERT_TRUE(Click("chanBut2"));  // Weather
    ASSERT_TRUE(WaitUntil([&] { return RowSelected(grid, 1) && !Shown("lblDeletedItems"); }, 30000));
    ASSERT_TRUE(RightClickRow(grid, 1));
    // A run fails while the menu is open.
    ASSERT_TRUE(Report(0x05));
    KeyStroke(c.key);
    auto done = [&] {
      switch (c.key) {
        case 'D': return h.Key(kWeather, "Entry List", "numberEntries") == "0";
        case 'R': return h.Key(kWeather, "1", "recStatus") == "1";
        default: return GetFileAttributesA(stored.c_str()) == INVALID_FILE_ATTRIBUTES;
      }
    };
    EXPECT_TRUE(WaitUntil(done, 30000));
    EXPECT_EQ(h.Key(kNews, "Entry List", "numberEntries"), "3");
    EXPECT_EQ(h.Key(kNews, "1", "description"), "First");
    EXPECT_EQ(h.Key(kNews, "1", "recStatus"), "4");
  }
}

TEST(MainCommandsUnderRun, MenuCommandsTakenAfterARunBeganUnderTheMenuAreRefused) {
  // Item 3 is stored in a file of the installation's folder.
  const std::string stored = InstalledPath("third.wav");
  const std::string items = ItemsStoredIn(3, stored);
  const struct Case {
    WORD key;
    const char* command;
    bool deletedShown;
    int row;
  } cases[] = {{'R', "&Record Again", false, 1},
               {'E', "&Erase Stored File", false, 3},
               {'D', "&Delete", false, 2},
               {'U', "&Undelete", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Peer peer;
    Halvorn h(items, "", {{kDeleted, OneDeleted("1")}});
    WriteText(stored, "RIFF");
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    if (c.deletedShown) {
      ASSERT_TRUE(Click("speedDeleted"));
      ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
    }
    ASSERT_TRUE(RightClickRow(grid, c.row));
    // The schedule starts a run while the menu is open: the controller
    // asks for the channels, the run works and the Recorder records News'
    // first item.
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(MainWindow(), kSaveChannels, kChannelsSaved, 0, SMTO_NORMAL,
                                    10000, &result));
    ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
    ASSERT_TRUE(Report(0x03));
    const std::string news = h.in.Path(kNews);
    WritePrivateProfileStringA("1", "localFileName", "first.wav", news.c_str());
    KeyStroke(c.key);
    EXPECT_TRUE(WaitUntil([] { return TextOf("lblStatusLine") == kRefused; }, 30000))
        << TextOf("lblStatusLine");
    // The files are as the Recorder left them.
    EXPECT_EQ(h.Key(kNews, "Entry List", "numberEntries"), "3");
    EXPECT_EQ(h.Key(kNews, "1", "recStatus"), "4");
    EXPECT_EQ(h.Key(kNews, "1", "localFileName"), "first.wav");
    EXPECT_EQ(h.Key(kNews, "3", "tempFile1"), stored);
    EXPECT_NE(GetFileAttributesA(stored.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(h.Key(kDeleted, "Entry List", "numberEntries"), "1");
  }
}
