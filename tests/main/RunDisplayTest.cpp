// Halvorn.exe beside a window of this test captioned "Brindale Control":
// the run state and mail records it is sent, the answers it gives, and
// what its channel buttons and items grid do to the files when clicked,
// and what Ctrl+C in the grid puts on the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MailMessage.h"
#include "../forms/ClipboardOpen.h"
#include "MainWindowFixture.h"
#include "TezIniManager.h"

namespace {

constexpr UINT kRecorderState = 0x4D6;
constexpr UINT kSaveChannels = 0x4FC;
constexpr UINT kChannelsSaved = 0x4FD;
constexpr UINT kStartSession = 0x4CC;

bool SendMail(const MailMessage& m, DWORD size = sizeof(MailMessage)) {
  HANDLE slot = CreateFileA("\\\\.\\mailslot\\halvorn", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(slot, &m, size, &written, nullptr) && written == size;
  CloseHandle(slot);
  return ok;
}

bool SlotOpen() {
  HANDLE slot = CreateFileA("\\\\.\\mailslot\\halvorn", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return false;
  CloseHandle(slot);
  return true;
}

// The cursor the program with the keys shows.
HCURSOR CursorShown() {
  CURSORINFO info = {};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

MailMessage Record(int code, std::vector<int32_t> values, const char* text = nullptr) {
  MailMessage m = {};
  m.category = 1;
  m.Fill(code, int(values.size()), values.data(), text);
  return m;
}

// Puts a record into the settings store's queue "halvorn" in the
// program's folder, as the controller does while the program's mailslot is
// closed.
bool QueueMail(const Install& in, const MailMessage& m) {
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(in.dir.c_str());  // the queue lives in the current folder
  HMODULE store = LoadLibraryA(in.Path("TezIniManager.dll").c_str());
  auto send = store ? reinterpret_cast<TezSendMail_t>(
                          reinterpret_cast<void*>(GetProcAddress(store, "TezSendMail")))
                    : nullptr;
  bool ok = send && send("halvorn", &m, nullptr) == 1;
  if (store) FreeLibrary(store);
  SetCurrentDirectoryA(previous);
  return ok;
}

// Whether Sports' (section 2) configuration page shows on the panel, where
// its library puts it.
bool SportsPageShown(HWND panel) {
  for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (TextOf(c).find("Settings of 2") != std::string::npos) return true;
  return false;
}

// Customize, Sports activated: its configuration page shows on the panel.
void ShowSportsPage(HWND* panel) {
  ASSERT_TRUE(Click("speedCustomize"));
  ASSERT_TRUE(WaitUntil([] { return Shown("inactBut1"); }, 30000));
  ASSERT_TRUE(Click("inactBut1"));
  *panel = Control("Panel3");
  ASSERT_TRUE(WaitUntil([panel] { return SportsPageShown(*panel); }, 30000));
}

}  // namespace

TEST(MainRunDisplay, RecordsQueuedForAnEarlierRunAreNotShownInTheNext) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  // A run while the program was closed left a report in its queue.
  ASSERT_TRUE(QueueMail(h.in, Record(4, {3}, "Weather")));
  ASSERT_TRUE(Click("speedRecordNow"));
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kStartSession, 0); }, 30000));
  // This run's first report comes the same way; once it shows, the one
  // before it in the queue has had its turn.
  ASSERT_TRUE(QueueMail(h.in, Record(10, {3, 1000, 2000})));
  ASSERT_TRUE(WaitUntil([] { return TextOf("lblGlobalStatus") == "Working (00:01)"; }, 30000))
      << TextOf("lblGlobalStatus");
  EXPECT_EQ(TextOf("lblChannelName"), "");
}

TEST(MainRunDisplay, StateOpensTheMailAndRecordsFillTheLabels) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  HWND main = MainWindow();
  EXPECT_FALSE(SlotOpen());
  PostMessageA(main, kRecorderState, 0x03, 0);  // recording
  ASSERT_TRUE(WaitUntil(SlotOpen, 30000));
  ASSERT_TRUE(WaitUntil([] { return Shown("pnlRecPlayDisplay"); }, 30000));
  EXPECT_EQ(TextOf("lblGlobalTimeLabel"), "Global Rec Time:");

  MailMessage unbounded = Record(6, {0});
  memset(unbounded.text, 'A', sizeof unbounded.text);
  unbounded.textLength = 5000;
  const struct {
    MailMessage record;
    const char* label;
    const char* text;
  } cases[] = {
      {Record(4, {1, 2}, "News"), "lblChannelName", "News"},
      {Record(8, {1, 2, 2, 1, 12000, 40000}, "Downloading"), "lblItemStatus",
       "Item #2 Downloading  12/40 KB "},
      {Record(8, {1, 2, 2, 1, 12000, 999}, "Downloading"), "lblItemStatus",
       "Item #2 Downloading  12 KB "},
      {Record(11, {3, 0, 3, 2, 5}, "Fetching"), "lblItemStatus", "Fetching 2/5"},
      {Record(11, {3, 0, 3, 2, 5}, "Fetching"), "lblChannelName", "Weather"},
      {Record(6, {0}), "lblGlobalStatus", "Error "},
      {Record(10, {3, 3725000, 59999}), "lblGlobalStatus", "Working (62:05)"},
      {Record(10, {3, 3725000, 59999}), "lblGlobalProgress", "00:59"},
      {Record(2, {3}), "lblGlobalStatus", "Dialer"},
      {Record(9, {3, 3, 2, 5}, "Writing"), "lblItemStatus", "Media Writing 2/5"},
      {unbounded, "lblGlobalStatus", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SendMail(c.record));
    std::string want = c.text ? c.text : "Error (" + std::string(127, 'A') + ")";
    EXPECT_TRUE(WaitUntil([&] { return TextOf(c.label) == want; }, 30000))
        << c.label << " shows \"" << TextOf(c.label) << "\", not \"" << want << "\"";
  }
  // A block shorter than a record changes nothing.
  MailMessage part = Record(4, {3}, "Weather");
  part.message = 4;
  ASSERT_TRUE(SendMail(Record(4, {1}, "News")));
  ASSERT_TRUE(WaitUntil([] { return TextOf("lblChannelName") == "News"; }, 30000));
  ASSERT_TRUE(SendMail(part, 100));
  // The slot's messages are handled in order: once the next one shows,
  // the short block has had its turn.
  ASSERT_TRUE(SendMail(Record(2, {3})));
  ASSERT_TRUE(WaitUntil([] { return TextOf("lblGlobalStatus") == "Dialer"; }, 30000))
      << "the record after the short block did not show";
  EXPECT_EQ(TextOf("lblChannelName"), "News");

  // The run ends: the reports sent just after still arrive, then the slot closes.
  PostMessageA(main, kRecorderState, 0x04, 0);
  ASSERT_TRUE(WaitUntil([] { return !Shown("pnlRecPlayDisplay"); }, 30000));
  ASSERT_TRUE(SendMail(Record(10, {1, 1000, 61000})));
  EXPECT_TRUE(WaitUntil([] { return TextOf("lblGlobalProgress") == "01:01"; }, 30000));
  EXPECT_TRUE(WaitUntil([] { return !SlotOpen(); }, 30000));
}

TEST(MainRunDisplay, SaveRequestAndAStartThatTheControllerIgnores) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  HWND main = MainWindow();
  // The channels to record: the active ones in list order.
  PostMessageA(main, kSaveChannels, kChannelsSaved, 0);
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
  EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "numberEntries"), "2");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "entry1"), "1");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "entry2"), "3");

  // Record Now asks the controller; a controller that never answers does
  // not leave the window starting for ever.
  EXPECT_FALSE(Shown("lblStatusLine"));  // no empty box on the panel
  ASSERT_TRUE(Click("speedRecordNow"));
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kStartSession, 0); }, 30000));
  EXPECT_TRUE(WaitUntil([] { return Shown("pnlRecPlayDisplay"); }, 30000));
  const char* said = "Brindale Control did not start the run";
  EXPECT_TRUE(WaitUntil([&] {
    return Shown("speedRecordNow") && !Shown("pnlRecPlayDisplay") && Shown("lblStatusLine") &&
           TextOf("lblStatusLine") == said;
  }, 45000));
  EXPECT_TRUE(Shown("speedRecordNow"));
  EXPECT_FALSE(Shown("pnlRecPlayDisplay"));
  EXPECT_EQ(TextOf("lblStatusLine"), said);
  EXPECT_TRUE(Shown("lblStatusLine"));
}

namespace {
// The debug viewer, whose window the program greets first as it starts:
// the greeting asks it for the channels, before the program is ready.
struct EarlyAsker {
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA)
      PostMessageA(reinterpret_cast<HWND>(wp), kSaveChannels, kChannelsSaved, 0);
    return DefWindowProcA(w, msg, wp, lp);
  }
  HWND window = OwnWindow("MainTestDebugViewer", "Brindale Debug Viewer", Proc);
  ~EarlyAsker() { DestroyWindow(window); }
};
}  // namespace

TEST(MainRunDisplay, ASaveRequestBeforeTheWindowIsReadyIsAnsweredOnceItIs) {
  Peer peer;
  EarlyAsker asker;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  EXPECT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0, 0); }, 30000));
  EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "numberEntries"), "2");
}

TEST(MainRunDisplay, ChannelButtonsAndGridCommandsChangeTheFiles) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  EXPECT_EQ(Control("chanBut3"), nullptr);  // two active channels

  // Hold on item 2, then delete it: it moves to Deleted with its origin.
  ASSERT_TRUE(ClickRow(grid, 2));
  ASSERT_TRUE(Click("btnHold"));
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key("data\\news\\news.inx", "2", "itemStatus") == "3"; }, 30000));
  ASSERT_TRUE(Click("btnHold"));  // pressed again: back to normal
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key("data\\news\\news.inx", "2", "itemStatus") == "1"; }, 30000));
  ASSERT_TRUE(Click("btnDel"));
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "Entry List",
                                           "numberEntries") == "2"; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "description"), "Third");
  EXPECT_EQ(h.Key("data\\deleted\\deleted.inx", "1", "description"), "Second");
  EXPECT_EQ(h.Key("data\\deleted\\deleted.inx", "1", "originalChannel"), "1");

  // Restored from Deleted: back at the end of its channel.
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  ASSERT_TRUE(ClickRow(grid, 1));
  ASSERT_TRUE(Click("btnUndelete"));
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "3", "description") ==
                                     "Second"; }, 30000));
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\deleted\\deleted.inx", "Entry List",
                                           "numberEntries") == "0"; }, 30000));

  // A row dragged onto the trash is deleted. Each step is seen by the
  // program before the next: a move past the press starts the drag (the
  // grid holds the mouse, the cursor shows that nothing takes the row
  // there), the cursor changes once the trash takes it, and the release
  // lets the mouse go.
  ASSERT_TRUE(Click("chanBut1"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnHold"); }, 30000));
  const POINT start = ScreenPoint(grid, GridCell(6, 1).x, GridCell(6, 1).y);
  const RECT trash = WindowRect(Control("ShapeDragDropTrash"));
  const POINT drop = {trash.left + 10, trash.top + 10};
  ASSERT_TRUE(PointAt(grid, start));
  ASSERT_TRUE(MouseTo(start.x, start.y, MOUSEEVENTF_LEFTDOWN));
  ASSERT_TRUE(MouseTo(start.x, start.y + 10));
  ASSERT_TRUE(WaitUntil([&] { return CaptureOf(grid) == grid; }, 30000))
      << "the move did not start a drag";
  ASSERT_TRUE(ThreadCaughtUp(grid));
  const HCURSOR refused = CursorShown();
  ASSERT_TRUE(MouseTo(drop.x, drop.y));
  ASSERT_TRUE(WaitUntil([&] { return CursorShown() != refused; }, 30000))
      << "the trash did not take the row dragged onto it";
  ASSERT_TRUE(MouseTo(drop.x, drop.y, MOUSEEVENTF_LEFTUP));
  ASSERT_TRUE(WaitUntil([&] { return CaptureOf(grid) == nullptr; }, 30000))
      << "the release did not end the drag";
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "Entry List",
                                           "numberEntries") == "2"; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "description"), "Third");

  // Channel moves: Weather up before News; the first button up does nothing.
  ASSERT_TRUE(Click("chanBut2"));
  ASSERT_TRUE(Click("speedMoveChanUp"));
  EXPECT_TRUE(WaitUntil([] { return TextOf("chanBut1") == "3"; }, 30000));
  EXPECT_EQ(TextOf("chanBut2"), "1");
  ASSERT_TRUE(Click("speedMoveChanUp"));  // returns once its handler has run
  EXPECT_EQ(TextOf("chanBut1"), "3");

  // Customize: Sports activated becomes the last active channel; News
  // deactivated becomes the last inactive one. Sports' configuration
  // library shows its page; a run asked for now (the controller's save
  // request) leaves the page and its library alone.
  HWND panel = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSportsPage(&panel));
  PostMessageA(MainWindow(), kSaveChannels, kChannelsSaved, 0);
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kChannelsSaved, 0); }, 30000));
  // Painted again, and back once painted.
  RedrawWindow(panel, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(ThreadCaughtUp(panel));
  EXPECT_TRUE(SportsPageShown(panel));
  EXPECT_EQ(WaitForSingleObject(h.process, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(Click("speedAddChannel"));
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\TezData.inx", "2", "active") == "1"; }, 30000));
  EXPECT_EQ(TextOf("custBut3"), "2");
  ASSERT_TRUE(Click("custBut2"));  // News
  ASSERT_TRUE(Click("speedRemoveChannel"));
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\TezData.inx", "1", "active") == "0"; }, 30000));
  ASSERT_TRUE(Click("speedCustOk"));
  ASSERT_TRUE(WaitUntil([] { return Shown("chanBut2") && !Control("chanBut3"); }, 30000));
  PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(h.process, 0) == WAIT_OBJECT_0; }, 30000));
  EXPECT_EQ(h.Key("data\\TezData.inx", "Data Types", "type1"), "3");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Data Types", "type2"), "2");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Data Types", "type3"), "1");
}

namespace {
std::string ClipboardText() {
  std::string text = "<none>";
  if (!OpenClipboardWhenFree(nullptr)) return "<busy>";
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}
}  // namespace

TEST(MainRunDisplay, CtrlCCopiesTheLinkElseTheLocalFileWhenShortEnough) {
  const std::string longLink = "http://example.invalid/" + std::string(277, 'x') + ".wav";
  const std::string longFile = "c:\\" + std::string(300, 'f') + ".wav";
  ASSERT_EQ(longLink.size(), 304u);
  Peer peer;
  Halvorn h("[Entry List]\r\nnumberEntries=3\r\nmaxIndex=3\r\n"
            "[1]\r\nlink=http://example.invalid/short.wav\r\nlocalFileName=c:\\one.wav\r\n"
            "recStatus=1\r\nitemStatus=1\r\n"
            "[2]\r\nlink=" + longLink + "\r\nlocalFileName=c:\\two.wav\r\n"
            "recStatus=1\r\nitemStatus=1\r\n"
            "[3]\r\nlink=" + longLink + "\r\nlocalFileName=" + longFile + "\r\n"
            "recStatus=1\r\nitemStatus=1\r\n");
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  struct Row {
    int row;
    const char* copied;  // nullptr: the clipboard keeps what it held
  } rows[] = {{1, "http://example.invalid/short.wav"}, {2, "c:\\two.wav"}, {3, nullptr}};
  for (const Row& r : rows) {
    ASSERT_TRUE(PutTextOnClipboard("before"));
    const DWORD put = GetClipboardSequenceNumber();
    ASSERT_TRUE(ClickRow(grid, r.row));
    KeyStroke('C', {VK_CONTROL});
    if (r.copied) {
      // Read once the program has written it: a read while it copies could
      // keep it from the clipboard.
      EXPECT_TRUE(WaitUntil([&] { return GetClipboardSequenceNumber() != put; }, 30000)) << r.row;
      EXPECT_EQ(ClipboardText(), r.copied) << r.row;
    } else {
      // Keys are handled in order: once Up has moved the selection, Ctrl+C
      // would have copied.
      KeyStroke(VK_UP);
      ASSERT_TRUE(WaitUntil([&] { return RowSelected(grid, r.row - 1); }, 30000));
      EXPECT_EQ(ClipboardText(), "before") << r.row;
    }
  }
}

// A run starts while the question of a permanent removal is open: its
// reports of News show on the labels only, so the list the question was
// asked of stays shown and the answer removes the entry chosen; the next
// report after the question shows News.
TEST(MainRunDisplay, ReportsUnderAQuestionLeaveTheListItWasAskedOf) {
  Peer peer;
  Halvorn h(kItems, "",
            {{"data\\deleted\\deleted.inx",
              "[Entry List]\r\nnumberEntries=2\r\nmaxIndex=2\r\n"
              "[1]\r\nlink=http://example.invalid/old1.wav\r\ndescription=Old 1\r\n"
              "[2]\r\nlink=http://example.invalid/old2.wav\r\ndescription=Old 2\r\n"}});
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  ASSERT_TRUE(ClickRow(grid, 2));
  KeyStroke(VK_DELETE);
  std::string text;
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(text, "Permanently remove entry from list?");
  PostMessageA(MainWindow(), kRecorderState, 0x03, 0);
  ASSERT_TRUE(WaitUntil(SlotOpen, 30000));
  ASSERT_TRUE(SendMail(Record(4, {1}, "News")));
  ASSERT_TRUE(SendMail(Record(5, {1, 2, 2}, "Fetching")));
  ASSERT_TRUE(WaitUntil([] { return TextOf("lblItemStatus").rfind("Item #2", 0) == 0; }, 30000))
      << TextOf("lblItemStatus");
  ASSERT_TRUE(ThreadCaughtUp(grid));
  EXPECT_EQ(TextOf("lblDeletedItems"), "Deleted Items");
  EXPECT_TRUE(Shown("lblDeletedItems"));
  ASSERT_TRUE(Click(FindWindowExA(box, nullptr, "Button", "&Yes")));
  const char* deleted = "data\\deleted\\deleted.inx";
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key(deleted, "Entry List", "numberEntries") == "1"; }, 30000));
  EXPECT_EQ(h.Key(deleted, "1", "description"), "Old 1");
  // After the question the run's reports are followed again.
  ASSERT_TRUE(SendMail(Record(5, {1, 3, 2}, "Fetching")));
  EXPECT_TRUE(WaitUntil([] { return !Shown("lblDeletedItems"); }, 30000));
  EXPECT_EQ(WaitForSingleObject(h.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A run started by the schedule while the Customize page shows a channel's
// configuration: the run's reports of that channel read nothing again
// while the page holds it, so its library and page stay.
TEST(MainRunDisplay, ReportsOfAChannelWhoseConfigurationShowsLeaveItsPage) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  HWND panel = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSportsPage(&panel));
  HWND main = MainWindow();
  PostMessageA(main, kRecorderState, 0x03, 0);
  ASSERT_TRUE(WaitUntil(SlotOpen, 30000));
  // A channel record, an item record, a channel-status record; each shown.
  ASSERT_TRUE(SendMail(Record(4, {2}, "Sports")));
  ASSERT_TRUE(WaitUntil([] { return !TextOf("lblChannelName").empty(); }, 30000));
  ASSERT_TRUE(SendMail(Record(5, {2, 1, 2}, "Fetching")));
  ASSERT_TRUE(WaitUntil([] { return TextOf("lblItemStatus").rfind("Item #1", 0) == 0; }, 30000));
  ASSERT_TRUE(SendMail(Record(11, {2, 0, 0, 0, 0}, "Ready")));
  ASSERT_TRUE(WaitUntil([] { return TextOf("lblItemStatus").rfind("Ready", 0) == 0; }, 30000))
      << TextOf("lblItemStatus");
  // Painted again, and back once painted.
  RedrawWindow(panel, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(ThreadCaughtUp(panel));
  EXPECT_TRUE(SportsPageShown(panel));
  EXPECT_EQ(WaitForSingleObject(h.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}
