// The items grid of Halvorn's channels view driven by keys and the mouse:
// keyboard moves select as clicks do, and the item commands act on the
// row the user sees selected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "DragSource.h"
#include "MainWindowFixture.h"

namespace {

// The text of an edit control of another process.
std::string EditText(HWND edit) {
  std::string text(static_cast<size_t>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(
      SendMessageA(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]))));
  return text;
}

// The descriptions of a list's items in order, each followed by "|".
std::string DescriptionsOf(Halvorn& h, const char* file) {
  std::string out;
  int n = std::atoi(h.Key(file, "Entry List", "numberEntries").c_str());
  for (int i = 1; i <= n; ++i) out += h.Key(file, std::to_string(i).c_str(), "description") + "|";
  return out;
}

}  // namespace

TEST(MainItemsGrid, ArrowKeysSelectTheRowTheCommandsThenActOn) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  ASSERT_TRUE(ClickRow(grid, 1));

  KeyStroke(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return RowSelected(grid, 2) && !RowSelected(grid, 1); }, 30000));
  KeyStroke(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return RowSelected(grid, 3) && !RowSelected(grid, 2); }, 30000));
  KeyStroke(VK_UP);
  EXPECT_TRUE(WaitUntil([&] { return RowSelected(grid, 2) && !RowSelected(grid, 3); }, 30000));
  // Hold marks the row moved to, and Del deletes that same row.
  ASSERT_TRUE(Click("btnHold"));
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key("data\\news\\news.inx", "2", "itemStatus") == "3"; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "itemStatus"), "1");
  ASSERT_TRUE(ClickRow(grid, 1));
  KeyStroke(VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return RowSelected(grid, 2) && !RowSelected(grid, 1); }, 30000));
  KeyStroke(VK_DELETE);
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "Entry List",
                                           "numberEntries") == "2"; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "description"), "First");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "description"), "Third");
  EXPECT_EQ(h.Key("data\\deleted\\deleted.inx", "1", "description"), "Second");
}

namespace {

// Letters typed into an editor (lower case), each waited for in its text
// (the editor's text is wholly selected when it opens: typing replaces it).
bool Type(HWND edit, const std::string& letters) {
  for (size_t n = 1; n <= letters.size(); ++n) {
    KeyStroke(static_cast<WORD>(toupper(letters[n - 1])));
    if (!WaitUntil([&] { return EditText(edit) == letters.substr(0, n); }, 30000)) return false;
  }
  return true;
}

// Opens the editor of row's description from the grid's popup menu; the
// editor once it has the focus.
HWND OpenEditor(HWND grid, int row) {
  if (!RightClickRow(grid, row)) return nullptr;
  KeyStroke('C');  // Edit Des&cription
  HWND edit = nullptr;
  WaitUntil([&] {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(grid, nullptr), &info) || !info.hwndFocus)
      return false;
    char cls[16] = {};
    GetClassNameA(info.hwndFocus, cls, sizeof cls);
    if (IsChild(grid, info.hwndFocus) && lstrcmpiA(cls, "Edit") == 0) edit = info.hwndFocus;
    return edit != nullptr;
  }, 30000);
  return edit;
}

// Opens the editor of row's description and types letters into it; the
// editor, or null with what failed added to the test's failures.
HWND EditorWithText(HWND grid, int row, const std::string& letters) {
  HWND edit = OpenEditor(grid, row);
  if (!edit) {
    ADD_FAILURE() << "the description editor of row " << row << " did not open";
    return nullptr;
  }
  if (!Type(edit, letters)) {
    ADD_FAILURE() << "typed " << letters << ", the editor shows " << EditText(edit);
    return nullptr;
  }
  return edit;
}

// Whether the editor is closed and the grid has the keys again.
bool EditorClosed(HWND grid, HWND edit) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return !IsWindowVisible(edit) &&
         GetGUIThreadInfo(GetWindowThreadProcessId(grid, nullptr), &info) &&
         info.hwndFocus == grid;
}

struct NamedWindows {
  std::string name;
  std::vector<HWND> windows;
  static BOOL CALLBACK Note(HWND w, LPARAM self) {
    auto* found = reinterpret_cast<NamedWindows*>(self);
    if (ComponentNameOf(w) == found->name) found->windows.push_back(w);
    return TRUE;
  }
};

// The windows below root tagged with name.
std::vector<HWND> ControlsNamed(HWND root, const std::string& name) {
  NamedWindows found{name, {}};
  EnumChildWindows(root, NamedWindows::Note, reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

}  // namespace

TEST(MainItemsGrid, TheItemButtonsMadeBeforeTheMainPicturesGiveWayToThoseMadeWithThem) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  HWND main = MainWindow();
  // Made with the pictures, a button shows no caption of its own.
  auto pictured = [&](const char* name) {
    for (HWND w : ControlsNamed(main, name))
      if (TextOf(w).empty()) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] { return pictured("btnDel"); }, 30000));
  ASSERT_TRUE(ThreadCaughtUp(main));
  for (const char* name : {"btnMoveUp", "btnMoveDown", "btnDel", "btnHold", "btnSubscribe",
                           "btnPlayItem", "btnStopPlay"})
    EXPECT_EQ(ControlsNamed(main, name).size(), 1u) << name;
}

TEST(MainItemsGrid, DescriptionEditedFromThePopupMenu) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  const char* file = "data\\news\\news.inx";

  // A new text is stored as the item's description.
  HWND edit = EditorWithText(grid, 2, "fresh");
  ASSERT_TRUE(edit);
  KeyStroke(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return h.Key(file, "2", "description") == "fresh"; }, 30000));
  EXPECT_EQ(HintAt(grid, GridCell(6, 2).x, GridCell(6, 2).y), "fresh");

  // Del in the editor cuts text, not the item; an emptied text changes
  // nothing and the name shows again.
  ASSERT_TRUE((edit = OpenEditor(grid, 2))) << "the description editor did not open";
  KeyStroke(VK_DELETE);  // the whole text is selected when the editor opens
  ASSERT_TRUE(WaitUntil([&] { return EditText(edit).empty(); }, 30000)) << EditText(edit);
  KeyStroke(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return EditorClosed(grid, edit); }, 30000));
  // The end of the edit is handled before the next key: once Up has moved
  // the selection, it would have changed the file.
  KeyStroke(VK_UP);
  ASSERT_TRUE(WaitUntil([&] { return RowSelected(grid, 1) && !RowSelected(grid, 2); }, 30000));
  EXPECT_EQ(h.Key(file, "Entry List", "numberEntries"), "3");
  EXPECT_EQ(h.Key(file, "2", "description"), "fresh");
  EXPECT_EQ(HintAt(grid, GridCell(6, 2).x, GridCell(6, 2).y), "fresh");

  // Escape drops what was typed.
  ASSERT_TRUE((edit = EditorWithText(grid, 3, "nope")));
  KeyStroke(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return EditorClosed(grid, edit); }, 30000));
  KeyStroke(VK_UP);
  ASSERT_TRUE(WaitUntil([&] { return RowSelected(grid, 2) && !RowSelected(grid, 3); }, 30000));
  EXPECT_EQ(h.Key(file, "3", "description"), "Third");
  // After the editor, Del deletes the selected item again.
  ASSERT_TRUE(ClickRow(grid, 3));
  KeyStroke(VK_DELETE);
  EXPECT_TRUE(WaitUntil([&] { return h.Key(file, "Entry List", "numberEntries") == "2"; }, 30000));
  EXPECT_EQ(h.Key("data\\deleted\\deleted.inx", "1", "description"), "Third");
}

// An edit ended by moving on (Down) or by a command taken while it is
// open (Ctrl+Del deletes the item, Play Item plays it) is over: the next
// "Edit Description" on the row then current opens a fresh edit whose
// text is stored, and the text typed before is stored nowhere.
TEST(MainItemsGrid, EditDescriptionWorksAfterAnEditEndedByMovingOnOrByACommand) {
  const char* file = "data\\news\\news.inx";
  const struct Case {
    const char* how;
    int row;  // edited first
    std::function<bool(Halvorn&)> end;
    int next;                  // the row edited next
    const char* descriptions;  // News's afterwards
    const char* deleted;       // Deleted's
  } cases[] = {
      {"Down", 1, [](Halvorn&) { KeyStroke(VK_DOWN); return true; }, 2, "First|kept|Third|", ""},
      {"Ctrl+Del", 2,
       [&](Halvorn& h) {
         KeyStroke(VK_DELETE, {VK_CONTROL});
         return WaitUntil([&] { return h.Key(file, "Entry List", "numberEntries") == "2"; },
                          30000);
       },
       2, "First|kept|", "Second|"},
      {"a click on the preview", 2, [](Halvorn&) { return ClickAt(Control("memoPreview"), 5, 5); },
       2, "First|kept|Third|", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Peer peer;
    Halvorn h;
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    HWND edit = EditorWithText(grid, c.row, "gone");
    ASSERT_TRUE(edit);
    ASSERT_TRUE(c.end(h));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(edit); }, 30000));
    ASSERT_TRUE((edit = EditorWithText(grid, c.next, "kept")));
    KeyStroke(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return DescriptionsOf(h, file) == c.descriptions; }, 30000))
        << DescriptionsOf(h, file);
    EXPECT_EQ(DescriptionsOf(h, "data\\deleted\\deleted.inx"), c.deleted);
  }
}

TEST(MainItemsGrid, PreviewShowsTheFilteredTextAndScrolls) {
  std::string items = kItems;
  items += "previewFileType=txt\r\npreviewFileName=preview.txt\r\n";  // item 3
  Peer peer;
  Halvorn h(items);
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + " : said.: here\r\n";
  WriteText(h.in.Path("preview.txt"), text);
  HWND grid = h.Grid(), memo = Control("memoPreview");
  ASSERT_TRUE(grid);
  ASSERT_TRUE(ClickAt(grid, GridCell(6, 3).x, GridCell(6, 3).y,
                      [&] { return EditText(memo).rfind("Line 1 said here\r\n", 0) == 0; }))
      << EditText(memo);
  EXPECT_NE(EditText(memo).find("Line 60 said here"), std::string::npos);
  EXPECT_EQ(EditText(memo).find(" :"), std::string::npos);
  // Sixty lines do not fit: the wheel scrolls them.
  EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  ASSERT_TRUE(ClickAt(memo, 5, 5));
  INPUT wheel = {};
  wheel.type = INPUT_MOUSE;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  wheel.mi.mouseData = static_cast<DWORD>(-3 * WHEEL_DELTA);
  SendInput(1, &wheel, sizeof wheel);
  EXPECT_TRUE(
      WaitUntil([&] { return SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0) > 0; }, 30000));
  // Another item without a preview empties it.
  EXPECT_TRUE(ClickAt(grid, GridCell(6, 1).x, GridCell(6, 1).y,
                      [&] { return EditText(memo).empty(); }));
}

namespace {

// An item file of n items.
std::string ManyItems(int n) {
  std::string items = "[Entry List]\r\nnumberEntries=" + std::to_string(n) +
                      "\r\nmaxIndex=" + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i)
    items += "[" + std::to_string(i) + "]\r\nlink=http://example.invalid/" + std::to_string(i) +
             ".wav\r\nrecStatus=1\r\nitemStatus=1\r\ndescription=Item " + std::to_string(i) +
             "\r\n";
  return items;
}

}  // namespace

TEST(MainItemsGrid, ScrollBarsShowOnlyWhenTheItemsDoNotFit) {
  struct Case {
    int items;
    bool vertical;
  } cases[] = {{3, false}, {20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items");
    Peer peer;
    Halvorn h(ManyItems(c.items));
    HWND grid = h.Grid();
    ASSERT_TRUE(grid);
    // The name column ends at the grid's right edge, beside the bar when
    // there is one: waited for as laid out and painted, then each part.
    auto style = [grid] { return GetWindowLongA(grid, GWL_STYLE); };
    auto rightEdge = [grid] {
      RECT client = {};
      GetClientRect(grid, &client);
      return PixelAt(grid, client.right - 2, GridCell(6, 1).y - 8);
    };
    WaitUntil([&] {
      return !(style() & WS_HSCROLL) && ((style() & WS_VSCROLL) != 0) == c.vertical &&
             RowSelected(grid, 1) && rightEdge() == RGB(0, 128, 128);
    }, 30000);
    EXPECT_FALSE(style() & WS_HSCROLL) << "the columns fit the grid";
    EXPECT_EQ((style() & WS_VSCROLL) != 0, c.vertical);
    EXPECT_TRUE(RowSelected(grid, 1));
    EXPECT_EQ(rightEdge(), RGB(0, 128, 128));
  }
}

namespace {

// A column of the screen's pixels, rows top to bottom - 1.
std::vector<COLORREF> ScreenColumn(int x, int top, int bottom) {
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> column;
  for (int y = top; y < bottom; ++y) column.push_back(GetPixel(screen, x, y));
  ReleaseDC(nullptr, screen);
  return column;
}

// Whether the splitter's drag line, the inverted colours of `before` (the
// column before the drag, from row `top`), is drawn across row y.
bool DragLineAt(int x, int y, int top, const std::vector<COLORREF>& before) {
  std::vector<COLORREF> now = ScreenColumn(x, y - 1, y + 2);
  for (int i = 0; i < 3; ++i) {
    size_t row = static_cast<size_t>(y - 1 + i - top);
    if (row < before.size() && now[static_cast<size_t>(i)] == (before[row] ^ 0xFFFFFF)) return true;
  }
  return false;
}

}  // namespace

TEST(MainItemsGrid, SplitterDraggedPastItsMinimumStopsThere) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid(), bar = Control("SplitterBar1"), memo = Control("memoPreview");
  ASSERT_TRUE(grid && bar && memo);
  // The grid keeps as many pixels as its first two columns are wide at
  // start (64 each).
  const int gridTop = WindowRect(grid).top, minimum = 128;
  RECT b = WindowRect(bar);
  ASSERT_GT(b.top - gridTop, minimum + 20);
  POINT at = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  // The drag line is looked for left of the mouse, across the grid.
  const int lineX = b.left + 8, top = gridTop - 80;
  // The column as the window shows it once it has painted what it had to:
  // a read before and after a forced update agree.
  std::vector<COLORREF> before;
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<COLORREF> first = ScreenColumn(lineX, top, b.bottom + 4);
    RedrawWindow(MainWindow(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    before = ScreenColumn(lineX, top, b.bottom + 4);
    return before == first;
  }, 30000)) << "the window did not finish painting";
  ASSERT_TRUE(MouseTo(at.x, at.y)) << "the mouse did not reach the splitter";
  ASSERT_TRUE(WaitUntil([&] { return WindowFromPoint(at) == bar; }, 30000))
      << "the splitter is not under the mouse";
  ASSERT_TRUE(MouseTo(at.x, at.y, MOUSEEVENTF_LEFTDOWN));
  ASSERT_TRUE(WaitUntil([&] { return DragLineAt(lineX, at.y, top, before); }, 30000))
      << "the press on the splitter did not start a drag";
  // Each step is seen by the splitter (its line drawn there, or at the
  // grid's minimum once past it) before the next.
  const int stop = gridTop + minimum + (b.bottom - b.top) / 2;
  int y = at.y;
  while (y > gridTop - 60) {
    y -= 20;
    ASSERT_TRUE(MouseTo(at.x, y)) << "the mouse did not reach y " << y;
    const int line = y > stop ? y : stop;
    ASSERT_TRUE(WaitUntil([&] { return DragLineAt(lineX, line, top, before); }, 30000))
        << "the splitter did not draw its line at y " << line << " for the mouse at y " << y;
  }
  ASSERT_TRUE(MouseTo(at.x, y, MOUSEEVENTF_LEFTUP));
  EXPECT_TRUE(WaitUntil([&] { return WindowRect(grid).bottom - gridTop == minimum; }, 30000))
      << WindowRect(grid).bottom - gridTop;
  // The splitter and the preview follow the grid's new edge (placed one
  // after the other: waited for, then each checked).
  WaitUntil([&] {
    return WindowRect(bar).top == WindowRect(grid).bottom &&
           WindowRect(memo).top == WindowRect(bar).bottom;
  }, 30000);
  EXPECT_EQ(WindowRect(bar).top, WindowRect(grid).bottom);
  EXPECT_EQ(WindowRect(memo).top, WindowRect(bar).bottom);
  EXPECT_EQ(WindowRect(grid).top, gridTop);
}

TEST(MainItemsGrid, DelAndCtrlDelWhileEditingDeleteAndTheDeletedListAsksFirst) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  // Del in a channel moves the item to the Deleted list.
  ASSERT_TRUE(ClickRow(grid, 2));
  KeyStroke(VK_DELETE);
  ASSERT_TRUE(WaitUntil([&] { return h.Key("data\\deleted\\deleted.inx", "Entry List",
                                           "numberEntries") == "1"; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "Entry List",
                                           "numberEntries") == "2"; }, 30000));
  // While a description is edited, Ctrl+Del deletes the item.
  ASSERT_TRUE(OpenEditor(grid, 1)) << "the description editor did not open";
  KeyStroke(VK_DELETE, {VK_CONTROL});
  ASSERT_TRUE(WaitUntil([&] { return h.Key("data\\deleted\\deleted.inx", "Entry List",
                                           "numberEntries") == "2"; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "Entry List",
                                           "numberEntries") == "1"; }, 30000));

  // In the Deleted list Del asks first; Yes removes the row for good.
  ASSERT_TRUE(Click("speedDeleted"));
  std::string shown;
  ASSERT_TRUE(WaitUntil([&] {
    shown = HintAt(grid, GridCell(6, 1).x, GridCell(6, 1).y);
    return shown == "First" || shown == "Second";
  }, 30000));
  ASSERT_TRUE(ClickRow(grid, 1));
  KeyStroke(VK_DELETE);
  std::string text;
  ASSERT_TRUE(AnswerBox("&Yes", text));
  EXPECT_EQ(text, "Permanently remove entry from list?");
  EXPECT_TRUE(WaitUntil([&] { return h.Key("data\\deleted\\deleted.inx", "Entry List",
                                           "numberEntries") == "1"; }, 30000));
  EXPECT_EQ(h.Key("data\\deleted\\deleted.inx", "1", "description"),
            shown == "First" ? "Second" : "First");
  // Once: no second question follows. It would come from the same key,
  // shown before the program takes another message.
  ASSERT_TRUE(ThreadCaughtUp(grid));
  HWND again = FindWindowA("#32770", "Brindale");
  EXPECT_FALSE(again && IsWindowVisible(again));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "Entry List", "numberEntries"), "1");
}

TEST(MainItemsGrid, DeletedKeepsTwentyAndDeletingThereAsksAndRemovesTheFiles) {
  // Old 2 has a stored file in the installation's folder.
  const std::string stored = InstalledPath("old2.wav");
  std::string deleted = "[Entry List]\r\nnumberEntries=20\r\nmaxIndex=20\r\n";
  for (int i = 1; i <= 20; ++i)
    deleted += "[" + std::to_string(i) + "]\r\nlink=http://example.invalid/d/" +
               std::to_string(i) + ".wav\r\ndescription=Old " + std::to_string(i) +
               "\r\noriginalChannel=1\r\n" +
               (i == 2 ? "numberTempFiles=1\r\ntempFile1=" + stored + "\r\n" : "");
  Peer peer;
  Halvorn h(kItems, "", {{"data\\deleted\\deleted.inx", deleted}});
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  const char* file = "data\\deleted\\deleted.inx";

  // A full Deleted list drops its oldest item for the one deleted.
  ASSERT_TRUE(ClickRow(grid, 2));
  ASSERT_TRUE(Click("btnDel"));
  ASSERT_TRUE(WaitUntil([&] { return h.Key("data\\news\\news.inx", "Entry List",
                                           "numberEntries") == "2"; }, 30000));
  EXPECT_EQ(h.Key(file, "Entry List", "numberEntries"), "20");
  EXPECT_EQ(h.Key(file, "1", "description"), "Old 2");
  EXPECT_EQ(h.Key(file, "20", "description"), "Second");

  // Deleting from Deleted asks first; No keeps the item, Yes removes it
  // with its stored file.
  WriteText(stored, "RIFF");
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  ASSERT_TRUE(ClickRow(grid, 1));
  std::string text;
  ASSERT_TRUE(Click("btnDel"));
  ASSERT_TRUE(AnswerBox("&No", text));
  EXPECT_EQ(text, "Permanently remove entry from list?");
  EXPECT_EQ(h.Key(file, "Entry List", "numberEntries"), "20");
  EXPECT_EQ(GetFileAttributesA(stored.c_str()) != INVALID_FILE_ATTRIBUTES, true);
  ASSERT_TRUE(Click("btnDel"));
  ASSERT_TRUE(AnswerBox("&Yes", text));
  EXPECT_TRUE(WaitUntil([&] { return h.Key(file, "Entry List", "numberEntries") == "19"; }, 30000));
  EXPECT_EQ(h.Key(file, "1", "description"), "Old 3");
  EXPECT_EQ(GetFileAttributesA(stored.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(MainItemsGrid, EraseStoredFileRemovesTheFileAndItsNameFromTheItemFile) {
  // Item 1 is stored in a file of the installation's folder.
  const std::string stored = InstalledPath("first.wav");
  const std::string items = ItemsStoredIn(1, stored);
  Peer peer;
  Halvorn h(items);
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  WriteText(stored, "RIFF");

  ASSERT_TRUE(RightClickRow(grid, 1));
  KeyStroke('E');  // &Erase Stored File
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesA(stored.c_str()) ==
                                     INVALID_FILE_ATTRIBUTES; }, 30000));
  // Written at once: the item file names no erased file.
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key("data\\news\\news.inx", "1", "tempFile1").empty(); }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "description"), "First");
}

TEST(MainItemsGrid, CtrlClickAddsARowAndTakesASelectedOneOut) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  ASSERT_TRUE(ClickRow(grid, 1));
  ASSERT_TRUE(ClickRow(grid, 3, VK_CONTROL));
  EXPECT_TRUE(WaitUntil([&] { return RowSelected(grid, 1) && RowSelected(grid, 3); }, 30000));
  EXPECT_FALSE(RowSelected(grid, 2));
  // Unlike a plain click on a selected row, Ctrl takes it out again.
  ASSERT_TRUE(ClickRow(grid, 1, VK_CONTROL));
  EXPECT_TRUE(WaitUntil([&] { return !RowSelected(grid, 1) && RowSelected(grid, 3); }, 30000));
  // The commands act on what shows selected: hold marks item 3 alone.
  ASSERT_TRUE(Click("btnHold"));
  EXPECT_TRUE(
      WaitUntil([&] { return h.Key("data\\news\\news.inx", "3", "itemStatus") == "3"; }, 30000));
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "itemStatus"), "1");
}

namespace {

// Items with the descriptions Item 1 ... Item n (from `first`), each its
// own link.
std::string NumberedItems(int n, int first = 1) {
  std::string text = "[Entry List]\r\nnumberEntries=" + std::to_string(n) + "\r\nmaxIndex=" +
                     std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(first + i);
    text += "[" + std::to_string(i + 1) + "]\r\nlink=http://example.invalid/" + k +
            ".wav\r\nrecStatus=1\r\nitemStatus=1\r\ndescription=Item " + k + "\r\n";
  }
  return text;
}

// Asks the program to read its channel files again, and returns once it
// has (sent: handled inside a menu's or a box's loop too).
bool ReloadNow(HWND main) {
  DWORD_PTR done = 0;
  return SendMessageTimeoutA(main, 0x4DF, 10, 0, SMTO_NORMAL, 10000, &done) != 0;
}

}  // namespace

TEST(MainItemsGrid, ChosenRowsFollowTheirItemsWhenTheListChangesUnderTheMenu) {
  Peer peer;
  Halvorn h(NumberedItems(6));
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  // Item 5 chosen; while its menu is open, item 1 leaves the channel.
  ASSERT_TRUE(RightClickRow(grid, 5));
  WriteText(h.in.Path("data\\news\\news.inx"), NumberedItems(5, 2));
  ASSERT_TRUE(ReloadNow(MainWindow()));
  EXPECT_TRUE(WaitUntil([&] { return RowSelected(grid, 4) && !RowSelected(grid, 5); }, 30000));
  KeyStroke('D');  // &Delete
  const char* news = "data\\news\\news.inx";
  EXPECT_TRUE(WaitUntil([&] { return h.Key(news, "Entry List", "numberEntries") == "4"; }, 30000));
  EXPECT_EQ(DescriptionsOf(h, news), "Item 2|Item 3|Item 4|Item 6|");
  EXPECT_EQ(h.Key("data\\deleted\\deleted.inx", "1", "description"), "Item 5");

  // A chosen item that left the list leaves nothing chosen: Hold marks none.
  ASSERT_TRUE(ClickRow(grid, 1));
  WriteText(h.in.Path(news), NumberedItems(3, 7));
  ASSERT_TRUE(ReloadNow(MainWindow()));
  EXPECT_TRUE(WaitUntil([&] { return !RowSelected(grid, 1); }, 30000));
  ASSERT_TRUE(Click("btnHold"));
  ASSERT_TRUE(ThreadCaughtUp(grid));
  for (const char* n : {"1", "2", "3"}) EXPECT_EQ(h.Key(news, n, "itemStatus"), "1") << n;
}

TEST(MainItemsGrid, AnEditedDescriptionOutlivesARedisplayAndGoesOnlyToItsItem) {
  // Links without descriptions, too long for the column: the grid shows
  // them shortened.
  auto link = [](int n) {
    return "http://example.invalid/a/long/path/to/the/item/number/" + std::to_string(n) +
           "/with/more/words/to/fill/the/whole/column/and/then/some/more.wav";
  };
  auto items = [&](int first, int last, const std::string& firstDescription) {
    std::string text = "[Entry List]\r\nnumberEntries=" + std::to_string(last - first + 1) + "\r\n";
    for (int k = first; k <= last; ++k)
      text += "[" + std::to_string(k - first + 1) + "]\r\nlink=" + link(k) +
              "\r\nrecStatus=1\r\nitemStatus=1\r\n" +
              (k == first && !firstDescription.empty() ? "description=" + firstDescription + "\r\n"
                                                       : "");
    return text;
  };
  Peer peer;
  Halvorn h(items(1, 4, ""));
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  const char* file = "data\\news\\news.inx";
  // A redisplay (the end of a link check, of the doors) leaves the editor.
  HWND edit = EditorWithText(grid, 2, "abc");
  ASSERT_TRUE(edit);
  DWORD_PTR done = 0;
  ASSERT_TRUE(SendMessageTimeoutA(MainWindow(), 0x4DF, 20, 0, SMTO_NORMAL, 10000, &done));
  EXPECT_TRUE(IsWindowVisible(edit));
  EXPECT_EQ(EditText(edit), "abc");
  KeyStroke(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return h.Key(file, "2", "description") == "abc"; }, 30000));
  EXPECT_EQ(h.Key(file, "1", "description"), "");

  // A reload that moves the edited item ends the edit; nothing is stored,
  // on it or on the item that takes its row.
  ASSERT_TRUE((edit = EditorWithText(grid, 3, "xyz")));
  WriteText(h.in.Path(file), items(2, 4, "abc"));
  ASSERT_TRUE(ReloadNow(MainWindow()));
  ASSERT_TRUE(WaitUntil([&] { return EditorClosed(grid, edit); }, 30000)) << EditText(edit);
  KeyStroke(VK_RETURN);
  ASSERT_TRUE(ThreadCaughtUp(grid));
  EXPECT_EQ(DescriptionsOf(h, file), "abc|||");
  EXPECT_EQ(HintAt(grid, GridCell(6, 2).x, GridCell(6, 2).y), link(3));
}

namespace {

// The settings of Halvorn's test installation, with .wav links filed into
// News (section 1) after their check by Ostrevar.exe.
const char kLinkSettings[] =
    "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\n"
    "[MediaTypes]\r\ncount=1\r\nrecor001=Disk\r\nselectedMediaType=Disk\r\n"
    "[Disk]\r\nmediaLength=45\r\n[Extensions]\r\nwav=1\r\n[DragDrop]\r\npendingDelay=1\r\n";

// Deleted items Old 1 ... Old n from News.
std::string OldItems(int n) {
  std::string text = "[Entry List]\r\nnumberEntries=" + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i)
    text += "[" + std::to_string(i) + "]\r\nlink=http://example.invalid/old" + std::to_string(i) +
            ".wav\r\ndescription=Old " + std::to_string(i) + "\r\noriginalChannel=1\r\n";
  return text;
}

// A link dragged onto the middle of the grid; the effect the drop gave.
DWORD DropLink(HWND grid, const std::string& link) {
  TestDataObject data;
  data.Add(RegisterClipboardFormatA("UniformResourceLocator"), link + '\0');
  RECT r = WindowRect(grid);
  return DragTo(&data, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

}  // namespace

TEST(MainItemsGrid, PermanentRemovalTakesTheItemChosenWhenACheckChangedTheListMeanwhile) {
  Peer peer;
  Halvorn h(NumberedItems(50), "",
            {{"data\\deleted\\deleted.inx", OldItems(20)},
             {"TezParam.inx", kLinkSettings},
             {"Ostrevar.inx", "[Mode]\r\nmode=slow\r\ndelayMs=10000\r\n"}});
  CopyFileA((BinDir() + "Ostrevar.exe").c_str(), h.in.Path("Ostrevar.exe").c_str(), FALSE);
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  // A link for News is dropped; its check takes a while.
  EXPECT_EQ(DropLink(grid, "http://127.0.0.1/new.wav"), static_cast<DWORD>(DROPEFFECT_LINK));
  ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, "Authorize") != nullptr; }, 30000));
  // Old 3 chosen for good; the question waits while the check ends, which
  // moves News's oldest item to Deleted and drops Deleted's oldest.
  ASSERT_TRUE(ClickRow(grid, 3));
  KeyStroke(VK_DELETE);
  std::string text;
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text, "Permanently remove entry from list?");
  ASSERT_NE(FindWindowA(nullptr, "Authorize"), nullptr) << "the check ended before the question";
  const char* deleted = "data\\deleted\\deleted.inx";
  ASSERT_TRUE(WaitUntil([&] { return h.Key(deleted, "1", "description") == "Old 2"; }, 60000));
  ASSERT_TRUE(Click(FindWindowExA(box, nullptr, "Button", "&Yes")));
  ASSERT_TRUE(WaitUntil([&] { return h.Key(deleted, "Entry List", "numberEntries") == "19"; },
                        30000));
  std::string left = DescriptionsOf(h, deleted);
  EXPECT_EQ(left.find("Old 3|"), std::string::npos) << left;
  EXPECT_NE(left.find("Old 4|"), std::string::npos) << left;
  EXPECT_NE(left.find("Item 1|"), std::string::npos) << left;
}

TEST(MainItemsGrid, ALinkUndeletedIntoPendingIsChecked) {
  Peer peer;
  Halvorn h(kItems, "",
            {{"data\\deleted\\deleted.inx",
              "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://127.0.0.1/back.wav\r\n"
              "originalChannel=Pending\r\n"},
             {"TezParam.inx", kLinkSettings}});
  CopyFileA((BinDir() + "Ostrevar.exe").c_str(), h.in.Path("Ostrevar.exe").c_str(), FALSE);
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  // A link dropped is checked and filed; then no check is counted down.
  EXPECT_EQ(DropLink(grid, "http://127.0.0.1/dropped.wav"), static_cast<DWORD>(DROPEFFECT_LINK));
  const char* news = "data\\news\\news.inx";
  ASSERT_TRUE(WaitUntil([&] { return h.Key(news, "4", "link") == "http://127.0.0.1/dropped.wav"; },
                        60000));
  ASSERT_TRUE(Click("speedDeleted"));
  ASSERT_TRUE(WaitUntil([] { return Shown("btnUndelete"); }, 30000));
  ASSERT_TRUE(ClickRow(grid, 1));
  ASSERT_TRUE(Click("btnUndelete"));
  // Back in Pending, it is checked and filed as a dropped link is.
  EXPECT_TRUE(WaitUntil([&] { return h.Key(news, "5", "link") == "http://127.0.0.1/back.wav"; },
                        60000));
}
