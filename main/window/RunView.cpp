// The components of the run display, the channels view and the Customize
// view, their events and the window messages of a run.
#include "Aligrid.h"
#include "Application.h"
#include "MainForm.h"
#include "MainLinks.h"
#include "SplitterBar.h"
#include "TezMMBut.h"

namespace {
// Makes a component owned by the form, then names it, sets its bounds and only last puts it on its
// parent, so it appears already in place. The owner and the parent can differ: the labels of the
// run display are owned by the form but lie on pnlRecPlayDisplay.
template <typename T>
T* Place(TForm* form, TWinControl* parent, const char* name, int l, int t, int w, int h) {
  T* c = new T(form);
  c->SetName(name);
  c->SetBounds(l, t, w, h);
  c->SetParent(parent);
  return c;
}

// The items grid's menu: while it is open, and until the command chosen
// in it has run, the list it was opened on stays shown (ListChoiceHeld).
class TItemsMenu : public TPopupMenu {
 public:
  explicit TItemsMenu(TForm1* form) : TPopupMenu(form), form_(form) {}
  // The depth is raised before the menu shows, so ListChoiceHeld already holds while it is open.
  // The WM_TEZ_GRID_MENU_DONE handler lowers the depth again, never below zero, and then runs a
  // restore of the active channel that waited.
  void Popup(int x, int y) override {
    ++form_->menuDepth;
    TPopupMenu::Popup(x, y);
    // The command chosen was posted as the menu closed: this follows it.
    PostMessageA(form_->Handle(), WM_TEZ_GRID_MENU_DONE, 0, 0);
  }

 private:
  // The form is not owned here; the form owns the menu (TPopupMenu(form)).
  TForm1* form_;
};

// Each label is 16 pixels high, white on black, matching the black run display it lies on.
TLabel* WhiteLabel(TForm* form, TWinControl* parent, const char* name, int l, int t, int w) {
  TLabel* label = Place<TLabel>(form, parent, name, l, t, w, 16);
  label->SetColor(clBlack);
  label->SetFontColor(clWhite);
  label->ShowHint = true;
  return label;
}
}  // namespace

// Builds the run display, the timers, the mail hook and then both views before InstallRunMessages.
// The message handlers use gridItems, lblItemStatus and the other components made here, so they
// are installed last.
void TForm1::BuildRunComponents() {
  // Run buttons on the tool bar; the stop buttons take the start buttons'
  // places while their run works.
  const struct {
    TTezMMBut* button;
    const char* hint;
  } runButtons[] = {{speedRecordNow, "Record Now"},
                    {speedRecordStop, "Stop Recording"},
                    {speedPlayNow, "Play Now"},
                    {speedPlayStop, "Stop Playing"}};
  for (const auto& r : runButtons) {
    r.button->Hint = r.hint;
    r.button->ShowHint = true;
  }
  // The record stop button takes the record start button's left, so the two share one place on the
  // tool bar.
  speedRecordStop->SetLeft(speedRecordNow->Left());
  speedRecordStop->SetVisible(false);
  speedPlayStop->SetVisible(false);
  speedRecordNow->OnClick = [this](TObject* s) { speedRecordNowClick(s); };
  speedRecordStop->OnClick = [this](TObject* s) { speedRecordStopClick(s); };
  speedPlayNow->OnClick = [this](TObject* s) { speedPlayNowClick(s); };
  speedPlayStop->OnClick = [this](TObject* s) { speedPlayStopClick(s); };
  // The menu passes the tool bar button as sender, so the handler's check (sender !=
  // speedRecordNow) lets it through. mnuPlayNow passes itself: speedPlayNowClick accepts it, and
  // its dynamic_cast gives null, so no button is held or put down.
  mnuRecordNow->OnClick = [this](TObject*) { speedRecordNowClick(speedRecordNow); };
  mnuRecordStop->OnClick = [this](TObject*) { speedRecordStopClick(speedRecordStop); };
  mnuPlayNow->OnClick = [this](TObject* s) { speedPlayNowClick(s); };
  // The play stop item passes speedPlayStop, so the handler counts it as its own click and shows
  // "Playing Cancelled".
  mnuPlayStop->OnClick = [this](TObject*) { speedPlayStopClick(speedPlayStop); };
  popmnuAutomaticRec->OnClick = [this](TObject* s) { popmnuAutomaticRecClick(s); };

  // The run display and, when no run works, the quiet panel over it.
  // The run display sits above the items.
  const int width = btnPanel->Width() - 8;
  pnlRecPlayDisplay = Place<TPanel>(this, btnPanel, "pnlRecPlayDisplay", 4, 2, width, 67);
  pnlRecPlayDisplay->SetBevelOuter(bvLowered);
  pnlRecPlayDisplay->SetColor(clBlack);
  pnlRecPlayDisplay->SetVisible(false);
  lblGlobalTimeLabel = WhiteLabel(this, pnlRecPlayDisplay, "lblGlobalTimeLabel", 8, 3, 130);
  lblGlobalProgress = WhiteLabel(this, pnlRecPlayDisplay, "lblGlobalProgress", 140, 3, 56);
  lblGlobalStatus = WhiteLabel(this, pnlRecPlayDisplay, "lblGlobalStatus", 198, 3, width - 202);
  lblChannelName = WhiteLabel(this, pnlRecPlayDisplay, "lblChannelName", 8, 24, width - 12);
  lblItemStatus = WhiteLabel(this, pnlRecPlayDisplay, "lblItemStatus", 8, 45, width - 12);
  // The quiet panel covers exactly the run display's rectangle; which of the two shows is set
  // elsewhere.
  pnlOffStatus = Place<TPanel>(this, btnPanel, "pnlOffStatus", 4, 2, width, 67);
  pnlOffStatus->SetBevelOuter(bvLowered);
  pnlOffStatus->SetColor(clBlack);  // the run display switched off

  // Made switched off, ticking once a second when enabled.
  timerStatusLabel = new TTimer(this);
  timerStatusLabel->SetName("timerStatusLabel");
  timerStatusLabel->SetEnabled(false);
  timerStatusLabel->SetInterval(1000);
  timerStatusLabel->SetOnTimer([this](TObject* s) { timerStatusLabelTimer(s); });
  timerRunWatch = new TTimer(this);
  timerRunWatch->SetName("timerRunWatch");
  // Every 250 ms the watch answers a deferred save request, gives up a start after 30 s, closes
  // the mail 3 s after a run, and does a deferred reload or restore. Each deadline is thus met
  // within about a quarter second of passing.
  timerRunWatch->SetInterval(250);
  timerRunWatch->SetOnTimer([this](TObject* s) { timerRunWatchTimer(s); });

  mailslotHalvorn->OnBinMessageAvail = [this](TObject* s, const char* data, int len) {
    mailslotHalvornBinMessageAvail(s, data, len);
  };
  BuildChannelsView();
  BuildCustomizeView();
  InstallRunMessages();
}

void TForm1::BuildChannelsView() {
  auto small = [this](TWinControl* parent, const char* name, const char* hint, int l, int t) {
    TTezMMBut* b = Place<TTezMMBut>(this, parent, name, l, t, 26, 22);
    b->Hint = hint;
    b->ShowHint = true;
    return b;
  };
  // The three special list buttons share group 1 with all-up allowed: at most one is down, and a
  // click on the down one can release it. All three go to one handler, which tells them apart by
  // sender.
  for (TTezMMBut* b : {speedDeleted, speedPending, speedRejected}) {
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
    b->ShowHint = true;
    b->OnClick = [this](TObject* s) { speedSpecialButtonClick(s); };
  }
  // The channel moves sit on the Customize button's row, up at 4 and down at 56. Refresh sits
  // between them at 30, one row (22 + 6 pixels) higher.
  const int bottom = speedCustomize->Top();
  speedMoveChanUp = small(pnlChannels, "speedMoveChanUp", "Move Channel Up", 4, bottom);
  speedMoveChanDown = small(pnlChannels, "speedMoveChanDown", "Move Channel Down", 56, bottom);
  tezmmRefreshChannels =
      small(pnlChannels, "tezmmRefreshChannels", "Refresh Channels", 30, bottom - 28);
  const int playerBottom = speedPlayerCustomize->Top();
  speedPlayerUp = small(pnlPlayerChannels, "speedPlayerUp", "Move Channel Up", 4, playerBottom);
  speedPlayerDown =
      small(pnlPlayerChannels, "speedPlayerDown", "Move Channel Down", 56, playerBottom);
  speedCustomize->Hint = "Customize";
  speedCustomize->ShowHint = true;
  // The channels view and the player view both move the selected channel through the same handler;
  // -1 is up, 1 is down.
  for (TTezMMBut* b : {speedMoveChanUp, speedPlayerUp})
    b->OnClick = [this](TObject*) { speedMoveChanClick(-1); };
  for (TTezMMBut* b : {speedMoveChanDown, speedPlayerDown})
    b->OnClick = [this](TObject*) { speedMoveChanClick(1); };
  tezmmRefreshChannels->OnClick = [this](TObject* s) { tezmmRefreshChannelsClick(s); };
  speedCustomize->OnClick = [this](TObject* s) { speedCustomizeClick(s); };

  // Item buttons, the trash and the list's name in a row below the run
  // display, the grid, the splitter and the preview below them.
  const int w = btnPanel->Width(), top = 71;
  ShapeDragDropTrash = Place<TPanel>(this, btnPanel, "ShapeDragDropTrash", w - 32, top, 26, 22);
  ShapeDragDropTrash->SetBevelOuter(bvNone);
  ShapeDragDropTrash->Hint = "Drop items here to delete them";
  ShapeDragDropTrash->ShowHint = true;
  MakeTrashTarget(ShapeDragDropTrash);
  lblDeletedItems = Place<TLabel>(this, btnPanel, "lblDeletedItems", 200, top + 3, 120, 16);
  lblDeletedItems->SetVisible(false);

  // The grid, the splitter and the preview lie aligned on a panel of their
  // own, as the splitter needs; the grid's holder keeps its place while the
  // grid is hidden. The panel starts on a tile's corner of the panel below
  // it (tiles of 32 pixels from its bevel), so the background runs on.
  const int areaTop = top + 27, memoBottom = btnPanel->Height() - 22;
  pnlItemsArea =
      Place<TPanelTile>(this, btnPanel, "pnlItemsArea", 2, areaTop, w - 4, memoBottom - areaTop);
  pnlGridHolder = Place<TPanelTile>(this, pnlItemsArea, "pnlGridHolder", 0, 0, w - 4, 160);
  for (TPanelTile* p : {pnlItemsArea, pnlGridHolder}) p->SetBevelOuter(bvNone);
  pnlGridHolder->SetAlign(alTop);
  // Seven columns, with column 6 the description, the only one the editor opens on. Row 0 is the
  // fixed heading row, which every handler below skips.
  gridItems = Place<TAlignedStringGrid>(this, pnlGridHolder, "gridItems", 0, 0, w - 4, 160);
  gridItems->SetAlign(alClient);
  gridItems->SetColCount(7);
  gridItems->SetFixedCols(0);
  gridItems->SetDefaultRowHeight(18);
  gridItems->SetOptions(goFixedHorzLine | goHorzLine | goThumbTracking);
  gridItems->SetEditable(false);
  gridItems->SetEditCol(6, true);  // the description, once the popup opens the editor
  gridItems->SetDrawSpecialSelection(true);  // the marked rows, several at once
  gridItems->ShowCellHints = true;
  gridItems->ShowHint = true;
  gridItems->OnDrawCell = [this](TObject*, int col, int row, const RECT& rect, TGridDrawState) {
    DrawItemCell(col, row, rect);
  };
  // Clicks outside a cell or on the heading row only clear the modifier flags. A right click first
  // moves the focus to its cell, so the popup menu acts on the row under the mouse. leftButtonDown
  // stops WM_TEZ_GRID_KEY_MOVE from selecting again while the mouse holds a row.
  gridItems->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x,
                                  int y) {
    rightClicked = shiftDown = ctrlDown = false;
    int col = 0, row = 0;
    if (!gridItems->MouseToCell(x, y, col, row) || row < 1) return;
    if (button == mbRight) {
      gridItems->FocusCell(col, row);
      rightClicked = true;
    } else if (button == mbLeft) {
      leftButtonDown = true;
    }
    shiftDown = (shift & ssShift) != 0;
    ctrlDown = (shift & ssCtrl) != 0;
    mouseDownX = x;
    mouseDownY = y;
    gridItemsClick(gridItems);
  };
  gridItems->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) {
    // A drag starts only after a left press on a row and a move of 5 pixels on either axis. From a
    // press at (10,10), (14,13) is no drag but (15,10) starts one. dragging keeps BeginDrag from
    // being called twice.
    if (!leftButtonDown || !(shift & ssLeft) || dragging) return;
    if (std::abs(x - mouseDownX) >= 5 || std::abs(y - mouseDownY) >= 5) {
      // The rows go with the mouse; the trash takes them (MakeTrashTarget).
      dragging = true;
      gridItems->BeginDrag(true);
    }
  };
  // Both the mouse release and the end of a drag clear the press, so the next move cannot start a
  // drag without a new press.
  gridItems->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    leftButtonDown = dragging = false;
  };
  gridItems->OnEndDrag = [this](TObject*, TObject*, int, int) {
    leftButtonDown = dragging = false;
  };
  // The posted message is handled after the grid has moved its row. Its handler calls
  // gridItemsClick only when the row differs from lastClickRow, so a key that hits the first or
  // last row selects nothing again.
  gridItems->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
    shiftDown = (shift & ssShift) != 0;
    ctrlDown = (shift & ssCtrl) != 0;
    if (!shiftDown && !ctrlDown) multiSelect = false;
    // The grid moves its current row after this event; the move then
    // selects the row as a click does.
    if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME ||
        key == VK_END)
      PostMessageA(Handle(), WM_TEZ_GRID_KEY_MOVE, 0, 0);
  };
  gridItems->OnKeyPress = [this](TObject*, char& key) {
    // The high bit of GetKeyState means Ctrl is held now. With Ctrl held, A and C arrive as the
    // control characters 1 and 3.
    if (!(GetKeyState(VK_CONTROL) & 0x8000)) return;
    if (key == 1) {  // Ctrl+A
      multiSelect = true;
      // Ctrl+A marks every row from 1 up, leaving out the heading row, and sets multiSelect.
      for (int r = 1; r < gridItems->RowCount(); ++r) gridItems->SetSelectedRow(r, true);
      gridItems->InvalidateGrid();
    } else if (key == 3 && !gridItems->EditorMode()) {  // Ctrl+C
      // While the editor is open, Ctrl+C is left to the editor's own copy.
      TMainLinks::CopyLinkClick(CurrentChannel(), EntryNum(CurrentRow()));
    }
  };
  gridItems->OnBeforeEdit = [this](TObject*, int col, int row) { gridItemsBeforeEdit(col, row); };
  gridItems->OnAfterEdit = [this](TObject*, int col, int row) { gridItemsAfterEdit(col, row); };
  gridItems->OnCancelEdit = [this](TObject*, int col, int row) { gridItemsCancelEdit(col, row); };
  gridItems->OnExit = [this](TObject* s) { gridItemsExit(s); };
  gridItems->OnSelectCell = [this](TObject*, int col, int row, bool&) {
    gridItemsSelectCell(col, row);
  };
  // A double click plays the current item only when the play button could be clicked, the same
  // test as the menu's Play.
  gridItems->OnDblClick = [this](TObject*) {
    if (btnPlayItem && btnPlayItem->Visible() && btnPlayItem->Enabled())
      speedItemPlayNowClick(btnPlayItem);
  };

  // The splitter starts at 160, just under the 160-pixel grid holder, and the preview at 165, just
  // under the 5-pixel splitter.
  SplitterBar1 = Place<TSplitterBar>(this, pnlItemsArea, "SplitterBar1", 0, 160, w - 4, 5);
  SplitterBar1->SetAlign(alTop);
  SplitterBar1->SetHeight(5);
  memoPreview = Place<TMemo>(this, pnlItemsArea, "memoPreview", 0, 165, w - 4,
                             pnlItemsArea->Height() - 165);
  memoPreview->SetAlign(alClient);
  memoPreview->ReadOnly = true;
  memoPreview->ScrollBars = ssVertical;
  memoPreview->WordWrap = true;
  memoPreview->SetColor(clWindow);
  // The preview is read, not written: its caret stays hidden.
  memoPreview->OnEnter = [this](TObject*) { HidePreviewCaret(); };
  memoPreview->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    HidePreviewCaret();
  };
  memoPreview->OnClick = [this](TObject*) {
    memoPreview->SetFocus();
    SendMessageA(Handle(), WM_QUERYNEWPALETTE, 0, 0);
    HidePreviewCaret();
  };
  SplitterBar1->SetControlFirst(pnlGridHolder);
  SplitterBar1->SetControlSecond(memoPreview);
  // A double click on the splitter or on the preview sets the grid holder back to 186 pixels,
  // wherever the splitter was dragged.
  auto restoreHeight = [this] { pnlGridHolder->SetHeight(186); };
  SplitterBar1->OnDblClick = [restoreHeight](TObject*) { restoreHeight(); };
  memoPreview->OnDblClick = [restoreHeight](TObject*) { restoreHeight(); };
  // The grid's height changes with the split, so the items are displayed again for it.
  SplitterBar1->OnPosChanged = [this](TObject*) {
    DisplayItems();
  };
  lblStatusLine = Place<TLabel>(this, btnPanel, "lblStatusLine", 4, memoBottom + 2, w - 8, 18);
  lblStatusLine->SetVisible(false);  // shown with a text (ShowStatusLine)

  // A TItemsMenu rather than a plain menu, so that opening it holds the shown list (menuDepth).
  popupListMenu = new TItemsMenu(this);
  popupListMenu->SetName("popupListMenu");
  // Items are appended in call order, so the order of the calls below is the menu's order.
  auto item = [this](const char* name, const char* caption, std::function<void()> click) {
    TMenuItem* m = new TMenuItem(this);
    m->SetName(name);
    m->SetCaption(caption);
    m->OnClick = [click](TObject*) { click(); };
    popupListMenu->Items()->Add(m);
    return m;
  };
  mnuPoplistDelete = item("mnuPoplistDelete", "&Delete", [this] { btnDelClick(gridItems); });
  mnuPoplistDelete->SetShortCut(VK_DELETE);
  mnuPoplistUnDelete =
      item("mnuPoplistUnDelete", "&Undelete", [this] { speedUndeleteClick(gridItems); });
  mnuPoplistEmptyDeletedList = item("mnuPoplistEmptyDeletedList", "&Empty Deleted List",
                                    [this] { mnuPoplistEmptyDeletedListClick(gridItems); });
  // Normal, Subscribe and Hold set states 1, 2 and 3 on every selected item.
  mnuPoplistItemNormal =
      item("mnuPoplistItemNormal", "&Normal", [this] { SetSelectedItemsState(1); });
  mnuPoplistItemSubscribe =
      item("mnuPoplistItemSubscribe", "&Subscribe", [this] { SetSelectedItemsState(2); });
  mnuPoplistItemHold = item("mnuPoplistItemHold", "&Hold", [this] { SetSelectedItemsState(3); });
  mnuPoplistRecordAgain =
      item("mnuPoplistRecordAgain", "&Record Again", [this] { btnEditRecordedState(); });
  mnuPopListEraseStoredFile = item("mnuPopListEraseStoredFile", "&Erase Stored File", [this] {
    TContentSection* list = CurrentChannel();
    // Refused with a status line while a run works. Each selected row's stored files are cleared,
    // then the list is saved once.
    if (!list || RefusedWhileRunning()) return;
    for (int row : SelectedRows()) list->ClearTempFiles(EntryNum(row), true);
    // The item file no longer names the erased files.
    SaveList(list);
    DisplayItems();
  });
  mnuPoplistEditDescription = item("mnuPoplistEditDescription", "Edit Des&cription",
                                   [this] { mnuPoplistEditDescriptionClick(gridItems); });
  mnuPoplistItemPlay = item("mnuPoplistItemPlay", "&Play", [this] {
    if (btnPlayItem && btnPlayItem->Visible() && btnPlayItem->Enabled())
      speedItemPlayNowClick(btnPlayItem);
  });
  popupListMenu->OnPopup = [this](TObject* s) { popupListMenuPopup(s); };
  gridItems->SetPopupMenu(popupListMenu);
}

void TForm1::BuildCustomizeView() {
  // Panel3 is inset 4 pixels left and right, starts 36 pixels down and ends 4 pixels above the
  // bottom (36 + 4 = 40).
  Panel3 = Place<TPanel>(this, pnlCustomize, "Panel3", 4, 36, pnlCustomize->Width() - 8,
                         pnlCustomize->Height() - 40);
  Panel3->SetBevelOuter(bvLowered);
  const struct {
    TTezMMBut* button;
    const char* hint;
  } hints[] = {{speedAddChannel, "Activate Channel"},
               {speedRemoveChannel, "Deactivate Channel"},
               {speedCustMoveUp, "Move Channel Up"},
               {speedCustMoveDown, "Move Channel Down"},
               {speedCustOk, "Close"},
               {speedCustDown, "Close"}};
  for (const auto& h : hints) {
    h.button->Hint = h.hint;
    h.button->ShowHint = true;
  }
  speedAddChannel->OnClick = [this](TObject* s) { speedAddChannelClick(s); };
  speedRemoveChannel->OnClick = [this](TObject* s) { speedRemoveChannelClick(s); };
  speedCustMoveUp->OnClick = [this](TObject*) { speedCustMoveClick(-1); };
  speedCustMoveDown->OnClick = [this](TObject*) { speedCustMoveClick(1); };
  speedCustOk->OnClick = [this](TObject* s) { speedCustOkClick(s); };
  // Both close buttons end the Customize view through one handler. The player view's Customize
  // button opens the same view as speedCustomize.
  speedCustDown->OnClick = [this](TObject* s) { speedCustOkClick(s); };
  speedPlayerCustomize->OnClick = [this](TObject* s) { speedCustomizeClick(s); };
}

// Only rows dragged from gridItems are taken, and none while a run records. The drop always
// deletes with ShapeDragDropTrash as sender, whichever target took it, so the panel and its bin
// picture act alike.
void TForm1::MakeTrashTarget(TDragControl* target) {
  target->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState, bool& accept) {
    accept = source == gridItems && !RecorderIsRecording();
  };
  target->OnDragDrop = [this](TObject*, TObject*, int, int) { btnDelClick(ShapeDragDropTrash); };
}

// Once the main pictures are there, the item buttons are made with theirs;
// the channel moves and the refresh show the item moves' arrows and the
// circling arrow.
void TForm1::InitRunImages() {
  LoadButtonPictures(mainLibrary, "HALVORN_BMP_UP", speedMoveChanUp);
  LoadButtonPictures(mainLibrary, "HALVORN_BMP_DOWN", speedMoveChanDown);
  LoadButtonPictures(mainLibrary, "HALVORN_BMP_UNDO", tezmmRefreshChannels);
  speedPlayerUp->SetReferenceButton(speedMoveChanUp);
  speedPlayerDown->SetReferenceButton(speedMoveChanDown);
  // The buttons are sized to their pictures only now that they have them, replacing the 26 by 22
  // pixels given at Place.
  for (TTezMMBut* b : {speedMoveChanUp, speedMoveChanDown, tezmmRefreshChannels, speedPlayerUp,
                       speedPlayerDown})
    b->FitToPicture();
  // The trash shows the delete button's bin.
  TImage* bin = new TImage(this);
  bin->SetName("imgTrash");
  // The bin covers the whole trash panel, so drags over the trash reach the bin, which is why it
  // is made a target too.
  bin->SetBounds(0, 0, ShapeDragDropTrash->Width(), ShapeDragDropTrash->Height());
  bin->SetParent(ShapeDragDropTrash);
  MakeTrashTarget(bin);
  TBitmap picture;
  picture.LoadFromResourceName(mainLibrary, "HALVORN_BMP_X1_BMP");
  // The bitmap's handle is handed to the image, so it outlives the local TBitmap.
  bin->SetBitmap(picture.ReleaseHandle());
  itemButtonsBuilt = false;
  CreatePositionButtons();
}
