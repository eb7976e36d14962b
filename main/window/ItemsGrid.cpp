// The items grid of the channels view, its item buttons and popup menu,
// and the item commands.
#include <algorithm>

#include "Aligrid.h"
#include "Application.h"
#include "ListChange.h"
#include "MainForm.h"
#include "MainLinks.h"
#include "PreviewText.h"
#include "TezMMBut.h"

namespace {
// Most items the Deleted list keeps. Each time btnDelClick moves items in, it drops item 1 until
// the count is back to this limit. For example, a Deleted list at 20 that takes one more item
// loses its item 1.
constexpr int kDeletedLimit = 20;

// Any list numbered from TChannelList::DeletedList up counts as special. For these lists
// CreatePositionButtons leaves the move and state commands disabled, and SetSelectedItemsState
// refuses to act.
bool IsSpecialList(int n) { return n >= TChannelList::DeletedList; }
}  // namespace

// Reads the item number that DisplayItems writes in hidden column 1. The result is -1 for the
// header row, for rows past the end and for the cleared placeholder row of an empty list. It is
// also -1 for a cell that is not a number, since StrToIntDef falls back to -1.
int TForm1::EntryNum(int row) const {
  if (row < 1 || row >= gridItems->RowCount()) return -1;
  std::string cell = gridItems->Cells(1, row);
  return cell.empty() ? -1 : StrToIntDef(cell, -1);
}

// The commands act on the rows that show selected: after a list change
// they show where their items went, and a row whose item went shows none.
std::vector<int> TForm1::SelectedRows() const {
  // Rows are scanned upward, so the result is in ascending order. Callers that walk it backwards
  // rely on this to remove higher item numbers first.
  std::vector<int> rows;
  for (int r = 1; r < gridItems->RowCount(); ++r)
    if (gridItems->GetSelectedRow(r) && EntryNum(r) >= 1) rows.push_back(r);
  return rows;
}

// The focused row counts only while it is also selected and holds an item. Otherwise the result is
// -1, which EntryNum turns back into -1, so callers stop.
int TForm1::CurrentRow() const {
  int row = gridItems->Row();
  return EntryNum(row) >= 1 && gridItems->GetSelectedRow(row) ? row : -1;
}

// Builds two keys for finding an item again. The first is the whole text of its lines, which
// matches only an unchanged item. The second is the link (or localFileName when there is no link),
// creationDate and requestId joined with "|". A null list or missing item gives an empty mark, and
// FindMarked never matches an empty mark.
TForm1::TItemMark TForm1::MarkOf(const TContentSection* list, int item) const {
  TItemMark mark;
  const TContentItem* found = list ? list->Item(item) : nullptr;
  if (!found) return mark;
  const TStringList& lines = found->Lines;
  mark.lines = lines.Text();
  std::string where = lines.Values("link");
  if (where.empty()) where = lines.Values("localFileName");
  mark.origin = where + "|" + lines.Values("creationDate") + "|" + lines.Values("requestId");
  return mark;
}

// Returns the item nearest to around that matches, or -1. Around is the number the item had
// before. Ties keep the lower number because the comparison is strict. For example, with matches
// at 3 and 7 and around 6, the distances are 3 and 1, so 7 is returned.
int TForm1::FindMarked(const TItemMark& mark, int around) const {
  const TContentSection* list = CurrentChannel();
  if (!list || mark.lines.empty()) return -1;
  // Unchanged items first; then one that a run or a command has changed.
  for (bool whole : {true, false}) {
    int found = -1;
    for (int n = 1; n <= list->Count(); ++n) {
      TItemMark other = MarkOf(list, n);
      if (whole ? other.lines != mark.lines : other.origin != mark.origin) continue;
      if (found < 0 || std::abs(n - around) < std::abs(found - around)) found = n;
    }
    if (found >= 1) return found;
  }
  return -1;
}

void TForm1::ClearItemSelection() {
  gridItems->ClearSelectedRows(false);
  gridItems->InvalidateGrid();
}

// Measures with the grid's font. Text fits when its width plus a 6-pixel margin is no more than
// width. Too-wide text keeps everything up to the separator after the first path part, then "...",
// then the longest tail that still fits. For example, "C:/dir/sub/file.txt" becomes
// "C:/dir/...file.txt". Text with no such separator comes back whole even when it is too wide.
std::string TForm1::ShortenedName(const std::string& text, int width) {
  HDC dc = GetDC(gridItems->Handle());
  HGDIOBJ old = SelectObject(dc, gridItems->Font()->Handle());
  auto fits = [dc, width](const std::string& t) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return size.cx + 6 <= width;
  };
  std::string result = text;
  if (!fits(text)) {
    size_t slash = text.find_first_of("/\\");
    size_t host = slash == std::string::npos ? slash : text.find_first_not_of("/\\", slash);
    size_t end = host == std::string::npos ? host : text.find_first_of("/\\", host);
    if (end != std::string::npos) {
      std::string head = text.substr(0, end + 1);
      std::string tail;
      // n stays below the length left after the head, so the tail never takes characters that the
      // head already shows.
      for (size_t n = 1; n < text.size() - head.size(); ++n) {
        std::string candidate = text.substr(text.size() - n);
        if (!fits(head + "..." + candidate)) break;
        tail = candidate;
      }
      result = head + "..." + tail;
    }
  }
  // The old font goes back into the device context before it is released, and the fits lambda is
  // not used after that.
  SelectObject(dc, old);
  ReleaseDC(gridItems->Handle(), dc);
  return result;
}

void TForm1::DisplayItems() {
  if (!channelList || !gridItems) return;
  // The three special names map to their fixed list numbers, and any other name is looked up. A
  // name not found gives a number of 0 or less. That leaves currentChannel at 0, so CurrentChannel
  // returns null and the grid shows empty.
  int n = currentChannelName == "Deleted"   ? TChannelList::DeletedList
          : currentChannelName == "Pending" ? TChannelList::PendingList
          : currentChannelName == "Rejected"
              ? TChannelList::RejectedList
              : channelList->IndexOfName(currentChannelName);
  currentChannel = n > 0 ? n : 0;
  TContentSection* list = CurrentChannel();
  // A list whose file could not be read (held by another program) shows
  // empty and is read again each time it is shown.
  if (list && !list->Reread())
    ShowStatusLine("The items of " + currentChannelName + " could not be read; trying again", 20);
  int count = list ? list->Count() : 0;
  // The rows chosen follow their items when the list changed under them.
  const bool sameList = shownListName == currentChannelName;
  std::vector<int> marked;
  int current = -1, keepEdit = -1;
  if (sameList) {
    // Row r showed item r at the last call, so shownMarks[r-1] is that item's mark. FindMarked
    // then gives the number the item has now, searching near r.
    auto follow = [this](int row) {
      return row >= 1 && row <= static_cast<int>(shownMarks.size()) && EntryNum(row) >= 1
                 ? FindMarked(shownMarks[static_cast<size_t>(row - 1)], row)
                 : -1;
    };
    for (int r = 1; r < gridItems->RowCount(); ++r) {
      if (!gridItems->GetSelectedRow(r)) continue;
      const int to = follow(r);
      if (to >= 1) marked.push_back(to);
    }
    current = follow(gridItems->Row());
  }
  // An open description editor stays while its item keeps its row; else
  // the edit ends, unstored, before the rows change under it.
  if (editingDescription) {
    // The edit survives only if its item is still found at the very row being edited.
    if (sameList && FindMarked(editMark, editRow) == editRow)
      keepEdit = editRow;
    else
      EndDescriptionEdit();
  }
  // Both state buttons start up here. A later click on a row or AfterListChange sets them for that
  // row's item.
  SetStateButtons(1);
  // Hints speak of playing while a play run works, as its pictures do.
  bool playing = (recorderKind == 1 || recorderKind == 2) && RecorderIsRecording();
  // An empty list still shows one row. With no fixed row and button-face selection colours, that
  // blank row does not look like a selected item.
  if (count > 0) {
    gridItems->SetRowCount(count + 1);
    gridItems->SetFixedRows(1);
    gridItems->SetSelectedCellColor(RGB(0, 128, 128));
    gridItems->SetSelectedFontColor(clWhite);
  } else {
    gridItems->SetRowCount(2);
    gridItems->SetFixedRows(0);
    gridItems->SetSelectedCellColor(clBtnFace);
    gridItems->SetSelectedFontColor(clBtnText);
  }
  // The name takes the client width less the two picture columns and the
  // line the grid draws after each of the seven columns.
  int nameWidth = gridItems->ClientWidth() - 40 - 7 * gridItems->GridLineWidth();
  // Columns 0 to 3 have zero width: 1 holds the item number, 2 the display status and 3 the item
  // state, which are read back as numbers. Columns 4 and 5 are the 20-pixel picture columns that
  // DrawItemCell paints.
  static const int widths[7] = {0, 0, 0, 0, 20, 20, 0};
  for (int c = 0; c < 7; ++c) gridItems->SetColWidths(c, c == 6 ? nameWidth : widths[c]);
  static const char* const headers[7] = {"", "", "", "", "R", "S", "Name"};
  static const char* const headerHints[7] = {"", "", "", "", "Recording Status",
                                             "Subscription State", "Item Name/Link"};
  for (int c = 0; c < 7; ++c) {
    gridItems->SetCells(c, 0, count > 0 ? headers[c] : "");
    gridItems->SetHintCell(c, 0, count > 0 ? headerHints[c] : "");
  }
  // The cleared cells make EntryNum read -1 for the placeholder row.
  if (count == 0)
    for (int c = 0; c < 7; ++c) gridItems->SetCells(c, 1, "");
  for (int item = 1; item <= count; ++item) {
    int status = ItemDisplayStatus(list->GetExtension(item), list->GetRecordStatus(item));
    int state = list->GetItemStatus(item);
    gridItems->SetCells(1, item, IntToStr(item));
    gridItems->SetCells(2, item, IntToStr(status));
    gridItems->SetCells(3, item, IntToStr(state));
    // Status 6 takes the item's own error hint, and status 8 takes the disabled text from the
    // options. Every other status takes ItemStatusText, which depends on whether a play run is
    // working.
    std::string hint = status == 6   ? list->GetErrorHint(item)
                       : status == 8 ? options.disabledText
                                     : ItemStatusText(status, playing);
    gridItems->SetHintCell(4, item, hint);
    gridItems->SetHintCell(5, item, SubscriptionText(state));
    std::string text = list->GetDisplayText(item);
    // The row being edited keeps the editor's text in its cell. Only its hint is refreshed.
    if (item != keepEdit) gridItems->SetCells(6, item, ShortenedName(text, nameWidth));
    gridItems->SetHintCell(6, item, text);
    // States 2 and 3 are always bold. State 1 is bold only with status 1, 2, 3, 6 or 7.
    bool bold = (state == 1 && (status == 1 || status == 2 || status == 3 || status == 6 ||
                                status == 7)) ||
                state == 2 || state == 3;
    TFont* font = gridItems->GetFontRow(item);
    font->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles());
  }
  // The selection is rebuilt on the items' new rows. Multi-select stays on only when more than one
  // row is still marked.
  if (sameList) {
    gridItems->ClearSelectedRows(false);
    for (int r : marked) gridItems->SetSelectedRow(r, true);
    if (current >= 1 && current != gridItems->Row()) gridItems->FocusCell(6, current);
    if (current >= 1) lastClickRow = current;
    multiSelect = multiSelect && marked.size() > 1;
  }
  // shownMarks is taken after the rows are filled, indexed item minus 1, so the next call can
  // follow these items.
  shownListName = currentChannelName;
  shownMarks.clear();
  for (int item = 1; item <= count; ++item) shownMarks.push_back(MarkOf(list, item));
  // When the list shrank below the focused row, the focus goes to row 1 and the click handler
  // runs, so the state buttons and preview follow.
  if (gridItems->Row() > count && count > 0) {
    gridItems->FocusCell(6, 1);
    gridItemsClick(gridItems);
  }
  gridItems->InvalidateGrid();
}

void TForm1::DrawItemCell(int col, int row, const RECT& rect) {
  // Only the two picture columns of rows holding an item are painted here.
  if (row < 1 || EntryNum(row) < 1 || (col != 4 && col != 5)) return;
  HBITMAP picture = nullptr;
  if (col == 4) {
    int status = StrToIntDef(gridItems->Cells(2, row), 0);
    // With recorderState 0, status 2 or 3 is drawn with picture 6. With recorderState 4 it becomes
    // 1, which has no picture (only 2 to 13 do), so the cell stays blank.
    if ((status == 2 || status == 3) && recorderState == 0) status = 6;
    if ((status == 2 || status == 3) && recorderState == 4) status = 1;
    bool playRun = (recorderKind == 1 || recorderKind == 2) && RecorderIsRecording();
    if (status >= 2 && status <= 13)
      picture = (playRun ? playStatusImages[status] : recStatusImages[status])->BitmapHandle();
  } else {
    int state = StrToIntDef(gridItems->Cells(3, row), 0);
    // Item states 2 to 5 have pictures, and states 0 and 1 draw nothing.
    if (state >= 2 && state <= 5) picture = itemStatImages[state]->BitmapHandle();
  }
  if (!picture) return;
  BITMAP info = {};
  GetObject(picture, sizeof info, &info);
  HDC dc = gridItems->Canvas()->Handle();
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  // Centres the bitmap. For example, a 20-pixel cell and a 16-pixel bitmap give an offset of (20 -
  // 16) / 2 = 2.
  int x = rect.left + (rect.right - rect.left - info.bmWidth) / 2;
  int y = rect.top + (rect.bottom - rect.top - info.bmHeight) / 2;
  // On a selected row, the colour of the bitmap's bottom-left pixel is left out, so the selection
  // colour shows around the picture. Other rows get the whole bitmap copied.
  if (gridItems->GetSelectedRow(row))
    TransparentBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth,
                   info.bmHeight, GetPixel(memory, 0, info.bmHeight - 1));
  else
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The memory context gives the bitmap back before it is deleted, so the bitmap stays with its
  // image.
  SelectObject(memory, old);
  DeleteDC(memory);
}

void TForm1::CreatePositionButtons() {
  if (!btnPanel) return;
  // itemsEnabled is set again only for a normal, non-empty list while no run works.
  itemsEnabled = false;
  TContentSection* list = CurrentChannel();
  bool special = IsSpecialList(currentChannel);
  lblDeletedItems->SetVisible(special);
  if (special)
    lblDeletedItems->SetCaption(currentChannel == TChannelList::DeletedList   ? "Deleted Items"
                                : currentChannel == TChannelList::PendingList ? "Pending Items"
                                                                              : "Rejected Items");
  bool hasItems = list && list->Count() > 0;
  bool working = RecorderIsRecording();
  gridItems->SetVisible(hasItems && !working);
  if (!working && hasItems && !special) itemsEnabled = true;
  // The first call builds the buttons, handles waiting messages, and then runs itself again to do
  // the enabling part below.
  if (!itemButtonsBuilt) {
    auto make = [this](int kind, int left, const char* hint, std::function<void()> click) {
      TTezMMBut* b = CreatePositionButton(kind, mainLibrary, this, btnPanel, left,
                                          ShapeDragDropTrash->Top(), true, false, hint, 0, 0);
      // A button with no picture from the library gets a short caption chosen by its kind instead.
      if (!mainLibrary || !b->PicNormal() || b->PicNormal()->Empty())
        b->SetCaption(kind == 0 ? "Up" : kind == 1 ? "Dn" : kind == 2 ? "X" : kind == 3 ? "U"
                      : kind == 4 ? "H" : kind == 5 ? "S" : kind == 6 ? ">" : "[]");
      // Indexed by kind. Kinds 3 and 7 to 12 have no name here, and kind 13 is the stop button.
      static const char* const names[14] = {"btnMoveUp", "btnMoveDown", "btnDel", "",
                                            "btnHold", "btnSubscribe", "btnPlayItem", "", "", "",
                                            "", "", "", "btnStopPlay"};
      b->SetName(names[kind]);
      b->OnClick = [click](TObject*) { click(); };
      return b;
    };
    // Any buttons from an earlier build are deleted before new ones are made, and deleting a null
    // pointer does nothing.
    delete btnMoveUp;
    delete btnMoveDown;
    delete btnDel;
    delete btnHold;
    delete btnSubscribe;
    delete btnPlayItem;
    delete btnStopPlay;
    btnMoveUp = make(0, 0, "Move Item Up", [this] { btnMoveClick(-1); });
    btnMoveDown = make(1, 22, "Move Item Down", [this] { btnMoveClick(1); });
    btnDel = make(2, 142, "Delete Item", [this] { btnDelClick(btnDel); });
    btnHold = make(4, 88, "Mark as Hold", [this] { ItemStateButtonClick(btnHold); });
    btnSubscribe =
        make(5, 110, "Mark as Subscription", [this] { ItemStateButtonClick(btnSubscribe); });
    // The play and stop buttons share left 55. The visibility rules below show only one of them at
    // a time.
    btnPlayItem = make(6, 55, "Play selected Item", [this] { speedItemPlayNowClick(btnPlayItem); });
    btnStopPlay = make(13, 55, "Stop Playing", [this] { speedItemPlayStopClick(btnStopPlay); });
    itemButtonsBuilt = true;
    Application->ProcessMessages();
    // The messages handled may have reloaded or freed the list: it and
    // what was read of it are taken again.
    CreatePositionButtons();
    return;
  }
  btnMoveUp->SetEnabled(itemsEnabled && !multiSelect);
  btnMoveDown->SetEnabled(itemsEnabled && !multiSelect);
  btnDel->SetEnabled(hasItems && !working);
  btnHold->SetEnabled(itemsEnabled);
  btnSubscribe->SetEnabled(itemsEnabled);
  btnPlayItem->SetEnabled(itemsEnabled && !working);
  mnuPoplistItemNormal->SetEnabled(itemsEnabled);
  mnuPoplistItemSubscribe->SetEnabled(itemsEnabled);
  mnuPoplistItemHold->SetEnabled(itemsEnabled);
  if (currentChannel == TChannelList::DeletedList) {
    // The undelete button exists only while the Deleted list is shown. It is made on first need
    // and freed when another list is chosen.
    if (!btnUndelete) {
      btnUndelete = CreatePositionButton(3, mainLibrary, this, btnPanel, 164,
                                         ShapeDragDropTrash->Top(), true, false, "Undelete Item",
                                         0, 0);
      btnUndelete->SetName("btnUndelete");
      if (!mainLibrary) btnUndelete->SetCaption("U");
      btnUndelete->OnClick = [this](TObject* s) { speedUndeleteClick(s); };
    }
    btnUndelete->SetEnabled(hasItems && !working);
  } else if (btnUndelete) {
    delete btnUndelete;
    btnUndelete = nullptr;
  }
  bool itemPlaying = RecorderTypeIsWorking(2);
  bool playable = options.playItemButAvailable == 1;
  btnPlayItem->SetVisible(playable && !itemPlaying);
  btnStopPlay->SetVisible(playable && itemPlaying);
  btnStopPlay->SetEnabled(true);
  // Both play buttons share group 3 with AllowAllUp, so the one shown can be down while an item
  // plays and up otherwise.
  btnPlayItem->SetGroupIndex(3);
  btnStopPlay->SetGroupIndex(3);
  btnPlayItem->SetAllowAllUp(true);
  btnStopPlay->SetAllowAllUp(true);
  if (!itemPlaying) btnPlayItem->SetDown(false);
  // The state buttons show item 1's state for a normal, non-empty list, and neither state
  // otherwise.
  SetStateButtons(list && list->Count() > 0 && !special ? list->GetItemStatus(1) : 1);
}

// State 2 puts Subscribe down, state 3 puts Hold down, and any other state leaves both up with
// group 0. The pressed button joins group 1, and its hint then offers the release.
void TForm1::SetStateButtons(int state) {
  if (!btnHold) return;
  btnMoveUp->SetEnabled(itemsEnabled && !multiSelect);
  btnMoveDown->SetEnabled(itemsEnabled && !multiSelect);
  btnHold->SetAllowAllUp(true);
  btnSubscribe->SetAllowAllUp(true);
  if (state == 2) {
    btnSubscribe->SetGroupIndex(1);
    btnSubscribe->SetDown(true);
    btnSubscribe->Hint = "Press to Release Subscription";
    btnHold->SetAllowAllUp(false);
    btnHold->SetDown(false);
    btnHold->Hint = "Mark as Hold";
  } else if (state == 3) {
    btnHold->SetGroupIndex(1);
    btnHold->SetDown(true);
    btnHold->Hint = "Press to Release Hold";
    btnSubscribe->SetAllowAllUp(false);
    btnSubscribe->SetDown(false);
    btnSubscribe->Hint = "Mark as Subscription";
  } else {
    btnHold->SetDown(false);
    btnSubscribe->SetDown(false);
    btnHold->SetGroupIndex(0);
    btnSubscribe->SetGroupIndex(0);
    btnHold->Hint = "Mark as Hold";
    btnSubscribe->Hint = "Mark as Subscription";
  }
}

void TForm1::gridItemsClick(TObject*) {
  // An empty list, or one showing only its placeholder row, clears the preview and raises both
  // state buttons.
  if (gridItems->RowCount() < 2 || EntryNum(1) < 1) {
    SetStateButtons(1);
    ShowPreview("");
    return;
  }
  int row = gridItems->Row();
  // A press, drag or right click on a row that is already selected keeps the whole selection, so
  // the drag or popup acts on every selected row.
  if ((leftButtonDown || dragging || rightClicked) && gridItems->GetSelectedRow(row) &&
      !shiftDown && !ctrlDown)
    return;
  if (shiftDown) {
    multiSelect = true;
    // Shift adds the inclusive range from the last clicked row. For example, a last row of 6 and a
    // click on 3 add rows 3 to 6.
    int a = std::min(lastClickRow, row), b = std::max(lastClickRow, row);
    for (int r = a; r <= b; ++r) gridItems->SetSelectedRow(r, true);
  } else if (ctrlDown) {
    multiSelect = true;
    gridItems->SetSelectedRow(row, !gridItems->GetSelectedRow(row));
  } else {
    multiSelect = false;
    gridItems->ClearSelectedRows(false);
    gridItems->SetSelectedRow(row, true);
  }
  gridItems->InvalidateGrid();
  lastClickRow = row;
  lastClickCol = gridItems->Col();
  TContentSection* list = CurrentChannel();
  int item = EntryNum(row);
  if (list && item >= 1 && item <= list->Count()) {
    SetStateButtons(list->GetItemStatus(item));
    DispItemContents(item);
  }
  // The focus is kept on the name column, which is the one column the description editor uses.
  if (gridItems->Col() != 6) gridItems->FocusCell(6, row);
}

// The preview shows the first file, in order, whose type is TXT and which exists: the preview
// file, then the last temp file, then the local file. With none, the preview is emptied.
void TForm1::DispItemContents(int item) {
  TContentSection* list = CurrentChannel();
  std::string file;
  if (list) {
    std::string preview = list->GetPreviewFileName(item);
    std::string temp = list->LastTempFile(item);
    std::string local = list->GetLocalFileName(item);
    if (UpperCase(list->GetPreviewFileType(item)) == "TXT" && IsFile(preview))
      file = preview;
    else if (UpperCase(list->GetCurrentExtension(item)) == "TXT" && IsFile(temp))
      file = temp;
    else if (UpperCase(list->GetExtension(item)) == "TXT" && IsFile(local))
      file = local;
  }
  ShowPreview(file.empty() ? std::string() : LoadFromFileFiltered(file));
}

void TForm1::AfterListChange(int row) {
  ShowPreview("");
  multiSelect = false;
  // The selection is cleared first, so DisplayItems follows no rows. The focus is then set on the
  // row passed in, clamped to the list.
  ClearItemSelection();
  DisplayItems();
  TContentSection* list = CurrentChannel();
  int count = list ? list->Count() : 0;
  if (count > 0) {
    // For example, a row of 5 with 3 items left gives row 3.
    int r = row < 1 ? 1 : (row > count ? count : row);
    gridItems->FocusCell(6, r);
    gridItems->SetSelectedRow(r, true);
    lastClickRow = r;
    SetStateButtons(list->GetItemStatus(r));
    DispItemContents(r);
  }
  CreatePositionButtons();
  UpdateSpecialButtons();
}

void TForm1::btnMoveClick(int direction) {
  TContentSection* list = CurrentChannel();
  if (!list || RefusedWhileRunning() || !itemsEnabled) return;
  int k = EntryNum(CurrentRow());
  int other = k + direction;
  // The first item cannot move up and the last cannot move down. For example, k = 1 with direction
  // -1 gives other = 0, so nothing happens.
  if (k < 1 || other < 1 || other > list->Count()) return;
  list->Exchange(k, other);
  // Written at once, as every item command is: a reload of the channel
  // from its file keeps the new order.
  SaveList(list);
  // The selection goes to the item's new row.
  AfterListChange(other);
}

void TForm1::btnDelClick(TObject*) {
  // An open description edit is cancelled, restoring its row's text, before any rows change.
  if (editingDescription) gridItemsCancelEdit(6, editRow);
  EndDescriptionEdit();
  TContentSection* list = CurrentChannel();
  std::vector<int> rows = SelectedRows();
  if (!list || rows.empty() || RefusedWhileRunning()) return;
  int row = gridItems->Row();
  if (currentChannel == TChannelList::DeletedList) {
    std::vector<std::pair<TItemMark, int>> chosen;
    // A mark is kept with each item number, because the box below lets the list change.
    for (int r : rows) chosen.emplace_back(MarkOf(list, EntryNum(r)), EntryNum(r));
    if (ModalMessageBox("Permanently remove entry from list?", "Brindale",
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    // The box let the lists change: the items chosen are found again, and
    // those gone meanwhile are left alone.
    list = CurrentChannel();
    if (!list || currentChannel != TChannelList::DeletedList) return;
    std::vector<int> items;
    for (const auto& c : chosen) {
      int item = FindMarked(c.first, c.second);
      if (item >= 1 && std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
    }
    // Deleting from the highest number down keeps lower numbers valid. For example, items 2 and 5
    // are removed as 5, then 2.
    std::sort(items.rbegin(), items.rend());
    // The files go once the list no longer names them.
    TListChange change;
    change.Include(list);
    for (int item : items) {
      change.DeleteAfter(list->ItemFiles(item));
      list->DeleteItem(item, false);
    }
    std::string why;
    if (!change.Commit(why)) ShowStatusLine(why + "; nothing was removed", 20);
  } else {
    TContentSection* deleted = channelList->GetContents(TChannelList::DeletedList);
    if (!deleted) return;
    // The items move whole: into Deleted and out of the list, or not at all.
    TListChange change;
    change.Include(list);
    change.Include(deleted);
    while (deleted->Count() > kDeletedLimit) deleted->DeleteItem(1, false);
    TStringList lines;
    // Rows are walked backwards, so removing a higher item never shifts a lower one still to come.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
      int item = EntryNum(*r);
      if (item < 1 || item > list->Count()) continue;
      list->CopyItemTo(item, lines);
      // A Deleted list at TContentSection::MaxItems drops its item 1 to make room.
      if (deleted->Count() >= TContentSection::MaxItems) deleted->DeleteItem(1, false);
      int added = deleted->AddItem();
      // An AddItem result of 0 means nothing was added. The item then stays in its list.
      if (!added) continue;
      deleted->SetItemFrom(added, lines);
      // The source section is recorded so that undelete can find the list to return the item to.
      deleted->SetOriginalChannel(added, list->GetSection());
      while (deleted->Count() > kDeletedLimit) deleted->DeleteItem(1, false);
      list->DeleteItem(item, false);
    }
    std::string why;
    if (!change.Commit(why)) ShowStatusLine(why + "; nothing was deleted", 20);
  }
  // The focus stays near the row it was on, clamped by AfterListChange.
  AfterListChange(row);
}

void TForm1::speedUndeleteClick(TObject*) {
  TContentSection* deleted = CurrentChannel();
  std::vector<int> rows = SelectedRows();
  if (currentChannel != TChannelList::DeletedList || !deleted || rows.empty()) return;
  // Each item goes back into its channel, which a run writes meanwhile.
  if (RefusedWhileRunning()) return;
  int row = gridItems->Row();
  // The items move whole: back into their lists and out of Deleted, or
  // not at all.
  TListChange change;
  change.Include(deleted);
  bool pending = false;
  TStringList lines;
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
    int item = EntryNum(*r);
    if (item < 1 || item > deleted->Count()) continue;
    // The original channel is found by its section name. A result of 0 or less gives no list, and
    // the item stays in Deleted.
    int target = channelList->IndexOfSection(deleted->GetOriginalChannel(item));
    TContentSection* list = target > 0 ? channelList->GetContents(target) : nullptr;
    // An item whose list is gone stays in Deleted.
    if (!list) continue;
    // Each target list joins the change before it is altered.
    change.Include(list);
    int added = list->AddItem();
    if (!added) continue;
    // The item is copied before it is removed. The backward walk keeps the lower Deleted numbers
    // still to come valid.
    deleted->CopyItemTo(item, lines);
    list->SetItemFrom(added, lines);
    deleted->DeleteItem(item, false);
    if (target == TChannelList::PendingList) pending = true;
  }
  std::string why;
  if (!change.Commit(why))
    ShowStatusLine(why + "; nothing was undeleted", 20);
  else if (pending)
    links->PendingAdded();  // a link back in Pending is checked as a dropped one is
  AfterListChange(row);
}

void TForm1::mnuPoplistEmptyDeletedListClick(TObject*) {
  if (currentChannel != TChannelList::DeletedList) return;
  if (ModalMessageBox("Permanently remove all deleted entries?", "Brindale",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The answer is about the Deleted list, found again: not whatever the
  // list shown is now.
  std::string why;
  // A refused empty is reported and leaves the Deleted list as it was.
  if (channelList && !channelList->EmptyContents(TChannelList::DeletedList, why))
    ShowStatusLine(why + "; nothing was removed", 20);
  // The box may have let another list be shown. The grid is redisplayed only if Deleted is still
  // current.
  if (currentChannel == TChannelList::DeletedList)
    AfterListChange(1);
  else
    UpdateSpecialButtons();
}

void TForm1::ItemStateButtonClick(TObject* sender) {
  TContentSection* list = CurrentChannel();
  // Only the focused row is used, unless several rows are selected. A CurrentRow of -1 gives an
  // entry of -1, and the checks below return.
  std::vector<int> rows = multiSelect ? SelectedRows() : std::vector<int>{CurrentRow()};
  if (!list || RefusedWhileRunning() || !itemsEnabled || rows.empty() ||
      EntryNum(rows.back()) < 1)
    return;
  int mark = sender == btnHold ? 3 : 2;
  int decider = EntryNum(rows.back());
  // The last, highest selected row decides for all of them. If it already has the mark, every row
  // goes back to 1; otherwise every row gets the mark. For example, pressing Hold when that item
  // is at 3 sets all to 1.
  int state = list->GetItemStatus(decider) == mark ? 1 : mark;
  for (int r : rows) list->SetItemStatus(EntryNum(r), state);
  SaveList(list);
  int row = gridItems->Row();
  DisplayItems();
  // DisplayItems keeps the selection by row, and the same rows are selected again here. The items
  // keep their rows because only their states changed.
  for (int r : rows) gridItems->SetSelectedRow(r, true);
  gridItems->FocusCell(6, row);
  SetStateButtons(state);
}

void TForm1::SetSelectedItemsState(int state) {
  TContentSection* list = CurrentChannel();
  if (!list || IsSpecialList(currentChannel) || RefusedWhileRunning()) return;
  // Every selected row in a normal list gets the given state, and the list is written at once.
  for (int r : SelectedRows()) list->SetItemStatus(EntryNum(r), state);
  SaveList(list);
  DisplayItems();
  SetStateButtons(state);
}

void TForm1::btnEditRecordedState() {
  // Any open cell editor is closed first. Each selected item then gets record status 1 with its
  // error hint cleared.
  gridItems->SetEditorMode(false);
  TContentSection* list = CurrentChannel();
  if (!list || RefusedWhileRunning()) return;
  for (int r : SelectedRows()) {
    list->SetRecStatus(EntryNum(r), 1);
    list->SetErrorHint(EntryNum(r), "");
  }
  SaveList(list);
  DisplayItems();
}

void TForm1::speedSpecialButtonClick(TObject* sender) {
  TTezMMBut* pressed = dynamic_cast<TTezMMBut*>(sender);
  // Any other sender only refreshes the item buttons.
  if (pressed != speedDeleted && pressed != speedPending && pressed != speedRejected) {
    CreatePositionButtons();
    return;
  }
  ShowPreview("");
  currentChannelName = pressed == speedDeleted ? "Deleted"
                       : pressed == speedPending ? "Pending"
                                                 : "Rejected";
  // Only the pressed special button stays down.
  for (TTezMMBut* b : {speedDeleted, speedPending, speedRejected})
    if (b != pressed) b->SetDown(false);
  pressed->SetDown(true);
  currentChannel = pressed == speedDeleted   ? TChannelList::DeletedList
                   : pressed == speedPending ? TChannelList::PendingList
                                             : TChannelList::RejectedList;
  CreatePositionButtons();
  // Channel buttons 1 to 20 are raised with AllowAllUp, so none stays down beside a special list.
  for (int n = 1; n <= 20; ++n)
    if (channelButtons[n]) {
      channelButtons[n]->SetAllowAllUp(true);
      channelButtons[n]->SetDown(false);
    }
  shiftDown = ctrlDown = multiSelect = false;
  ClearItemSelection();
  DisplayItems();
  // Item 1 is clicked when the list has items, which shows its preview and state.
  if (EntryNum(1) >= 1) {
    gridItems->FocusCell(6, 1);
    gridItemsClick(gridItems);
  }
  // Run again after the click, so the buttons match the list now shown.
  CreatePositionButtons();
}

void TForm1::popupListMenuPopup(TObject*) {
  mnuPoplistRecordAgain->SetVisible(false);
  mnuPopListEraseStoredFile->SetVisible(false);
  mnuPoplistEditDescription->SetEnabled(false);
  mnuPoplistItemPlay->SetEnabled(false);
  bool deleted = currentChannel == TChannelList::DeletedList;
  mnuPoplistUnDelete->SetVisible(deleted);
  mnuPoplistEmptyDeletedList->SetVisible(deleted);
  TContentSection* list = CurrentChannel();
  int current = EntryNum(CurrentRow());
  // Only normal lists with a focused item get the record-again, erase and state entries.
  if (!deleted && list && !IsSpecialList(currentChannel) && current >= 1 &&
      current <= list->Count()) {
    for (int r : SelectedRows()) {
      int status = list->GetRecordStatus(EntryNum(r));
      // Record Again shows when any selected item has a record status other than 1, 10 and 13.
      // Erase shows for status 9, 10 or 11 with a play status below 1000.
      if (status != 1 && status != 10 && status != 13) mnuPoplistRecordAgain->SetVisible(true);
      if ((status == 9 || status == 10 || status == 11) && list->GetPlayStatus(EntryNum(r)) < 1000)
        mnuPopListEraseStoredFile->SetVisible(true);
    }
    int state = list->GetItemStatus(current);
    mnuPoplistItemNormal->SetChecked(state != 2 && state != 3);
    mnuPoplistItemSubscribe->SetChecked(state == 2);
    mnuPoplistItemHold->SetChecked(state == 3);
    mnuPoplistItemPlay->SetEnabled(btnPlayItem && btnPlayItem->Visible() &&
                                   btnPlayItem->Enabled());
  }
  mnuPoplistEditDescription->SetEnabled(!editingDescription && !multiSelect && list &&
                                        CurrentRow() >= 1);
  // While the editor is open, Delete becomes Ctrl+Delete, so a plain Delete key stays in the
  // edited text.
  mnuPoplistDelete->SetShortCut(gridItems->EditorMode() ? (static_cast<TShortCut>(VK_DELETE | scCtrl)) : VK_DELETE);
}

// ---- Description editing: only the name column, opened from the popup.

void TForm1::EndDescriptionEdit() {
  // Over for the grid's editor too, which forgets its cell: the next edit
  // there begins afresh. The end it reports finds no edit going on and
  // stores nothing.
  editingDescription = false;
  gridItems->EndCellEdit();
  gridItems->SetEditorMode(false);
  gridItems->SetOptions(gridItems->Options() & ~goEditing);
  mnuPoplistDelete->SetShortCut(VK_DELETE);
  // The grid's popup menu was switched off when the edit opened, and it comes back here.
  popupListMenu->AutoPopup = true;
}

void TForm1::RestoreDisplayText(int row) {
  TContentSection* list = CurrentChannel();
  int item = EntryNum(row);
  if (!list || item < 1 || item > list->Count()) return;
  // The text is shortened to the name column's present width.
  gridItems->SetCells(6, row, ShortenedName(list->GetDisplayText(item), gridItems->ColWidths(6)));
}

void TForm1::mnuPoplistEditDescriptionClick(TObject*) {
  TContentSection* list = CurrentChannel();
  int row = CurrentRow();
  int item = EntryNum(row);
  if (!list || item < 1 || item > list->Count() || multiSelect || editingDescription) return;
  // The popup stays off during the edit, so a right click in the editor does not open it.
  popupListMenu->AutoPopup = false;
  gridItems->SetOptions(gridItems->Options() | goEditing);
  mnuPoplistDelete->SetShortCut(static_cast<TShortCut>(VK_DELETE | scCtrl));
  // Opened once the menu has given the focus back to the grid.
  PostMessageA(Handle(), WM_TEZ_GRID_EDIT, static_cast<WPARAM>(row), 0);
}

void TForm1::OpenDescriptionEditor(int row) {
  // The posted message may arrive after the edit was already ended (goEditing removed), or after
  // the row lost its item. Nothing opens then.
  if (!(gridItems->Options() & goEditing) || EntryNum(row) < 1) return;
  gridItems->FocusCell(6, row);
  gridItems->SetFocus();
  gridItems->SetEditorMode(true);
}

void TForm1::gridItemsBeforeEdit(int, int row) {
  editingDescription = true;
  editRow = row;
  // The editor starts from the whole text, not the shortened one.
  TContentSection* list = CurrentChannel();
  int item = EntryNum(row);
  // The mark lets gridItemsAfterEdit and DisplayItems find this item again.
  editMark = MarkOf(list, item);
  if (list && item >= 1 && item <= list->Count())
    gridItems->SetCells(6, row, list->GetDisplayText(item));
}

void TForm1::gridItemsAfterEdit(int, int row) {
  bool editing = editingDescription;
  // The cell is read before EndDescriptionEdit, which may change it.
  std::string text = gridItems->Cells(6, row);
  EndDescriptionEdit();
  TContentSection* list = CurrentChannel();
  // An end reported for an edit already over, or for another row, stores nothing.
  if (!editing || row != editRow || !list) return;
  // The text goes to the item the editor was opened on, wherever it is.
  int item = FindMarked(editMark, editRow);
  if (item < 1) {
    RestoreDisplayText(row);
    return;
  }
  // Empty or unchanged text is not stored.
  if (!text.empty() && text != list->GetDisplayText(item)) {
    list->SetDescription(item, text);
    SaveList(list);
  }
  // When the item moved, the edited row and the item's new row are both redrawn.
  if (item != row) RestoreDisplayText(row);
  RestoreDisplayText(item);
  gridItems->SetHintCell(6, item, list->GetDisplayText(item));
  gridItems->InvalidateGrid();
}

void TForm1::gridItemsCancelEdit(int, int row) {
  EndDescriptionEdit();
  RestoreDisplayText(row);
  gridItems->InvalidateGrid();
}

void TForm1::gridItemsExit(TObject*) {
  // The focus moves to the grid's own editor too: looked at once it has.
  if (editingDescription) PostMessageA(Handle(), WM_TEZ_GRID_EDIT, 0, 1);
}

// Choosing another cell ends the edit unstored. The edited row gets its shortened text back when
// the new cell is on another row.
void TForm1::gridItemsSelectCell(int, int row) {
  if (!editingDescription && !gridItems->EditorMode()) return;
  int edited = editRow;
  EndDescriptionEdit();
  if (edited != row) RestoreDisplayText(edited);
}

void TForm1::ShowPreview(const std::string& text) {
  memoPreview->Lines()->SetText(text);
  HidePreviewCaret();
}

void TForm1::HidePreviewCaret() {
  // The caret is hidden only when the memo already has a window handle.
  if (memoPreview->HandleAllocated()) HideCaret(memoPreview->Handle());
}
