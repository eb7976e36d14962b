// The channel buttons of the channels and Customize views, the special
// list buttons, and the channel commands.
#include "Aligrid.h"
#include "Application.h"
#include "MainForm.h"
#include "TezMMBut.h"

namespace {
// Builds the n-th button (from 1) at 29 pixels per slot, so n = 1 with top0 = 7 lands at 36. The
// caption is the first five characters of the section, and Hint holds the channel name. Later
// lookups (FindChanBut, currentChannelName) match on that Hint.
TTezMMBut* NewChannelButton(TForm1* form, TWinControl* parent, TChannelList& list, int channel,
                            int n, int top0, const char* namePrefix) {
  TTezMMBut* b = new TTezMMBut(form);
  b->SetName(Format("%s%d", namePrefix, n));
  b->SetBounds(7, top0 + 29 * n, 71, 28);
  b->SetParent(parent);
  b->SetCaption(list.GetSection(channel).substr(0, 5));
  b->Hint = list.GetName(channel);
  b->ShowHint = true;
  b->SetGroupIndex(2);
  b->SetAllowAllUp(true);
  if (TChannelObj* c = list.Channel(channel)) {
    if (c->bitmapLibrary && !c->butBitmap.empty()) {
      try {
        LoadButtonPictures(c->bitmapLibrary, c->butBitmap, b);
      } catch (const EResNotFound&) {
        // A channel's own library without its pictures: the caption shows.
        for (TBitmap* p : {b->PicNormal(), b->PicHiLight(), b->PicPushed(), b->PicPushHiLight(),
                           b->PicDisabled()})
          p->Assign(nullptr);
      }
      // The bounds are set again after the pictures, so the button stays 71 x 28 at its slot
      // whichever branch ran.
      b->SetBounds(7, top0 + 29 * n, 71, 28);
    }
  }
  return b;
}
}  // namespace

// Slots are set back to null because later loops test each slot before use. The counts start from
// zero again, so the next fill begins at slot 1.
void TForm1::ClearButtons() {
  for (TTezMMBut*& b : channelButtons) {
    delete b;
    b = nullptr;
  }
  for (TTezMMBut*& b : inactiveButtons) {
    delete b;
    b = nullptr;
  }
  channelButtonCount = inactiveButtonCount = 0;
}

void TForm1::ReloadChannelList(bool markReloading) {
  // Lists whose changes could not be written are written now, or else
  // kept in place of what their files hold.
  std::vector<TChannelList::TKept> kept;
  // Unsaved changes are taken before the old list is destroyed, then put back into the new list
  // read from the files.
  if (channelList) {
    std::string why;
    if (!channelList->SaveUnsaved(why)) SayUnsaved(why);
    kept = channelList->TakeUnsaved();
    if (markReloading) channelList->doNotSave = 1;
  }
  channelList.reset();
  channelList = std::make_unique<TChannelList>(options.DataFolderPath(), "TezData.inx");
  channelList->PutBack(kept);
}

void TForm1::SayUnsaved(const std::string& why) {
  ShowStatusLine(why + "; the changes are kept and written again later", 20);
}

bool TForm1::SaveList(TContentSection* list) {
  std::string why;
  // A null list counts as saved.
  if (!list || list->TrySave(why)) return true;
  SayUnsaved(why);
  return false;
}

bool TForm1::ChannelListInUse() const {
  // The Customize, options and player pages hold a channel's libraries or
  // buttons; a dialog's message loop runs above code that holds the list's
  // items.
  TPanel* page = ShownPage();
  return modalDepth > 0 || page == ViewCustomize || page == ViewOptions || page == ViewPlayer;
}

// Slots follow the running count, not the channel index. For example, with channels 1 to 4 and
// channel 2 inactive, channels 1, 3 and 4 get slots 1, 2 and 3. At most 20 buttons are made, and
// buttons that cannot be clicked are disabled.
void TForm1::MakeChannelButtons(TWinControl* parent, bool clickable) {
  ClearButtons();
  if (!channelList) return;
  for (int i = 1; i <= channelList->Count() && channelButtonCount < 20; ++i) {
    if (channelList->GetActive(i) != 1) continue;
    TTezMMBut* b = NewChannelButton(this, parent, *channelList, i, ++channelButtonCount, 7,
                                    "chanBut");
    if (clickable)
      b->OnClick = [this](TObject* s) { ListBox1Click(s); };
    else
      b->SetEnabled(false);
    channelButtons[channelButtonCount] = b;
  }
}

void TForm1::DrawChannelsButtons(int defaultActiveChannel, TWinControl* parent) {
  MakeChannelButtons(parent, false);
  // For example, a default of 5 with three buttons picks 1. With no buttons, nothing is pressed.
  int pick = defaultActiveChannel >= 1 && defaultActiveChannel <= channelButtonCount
                 ? defaultActiveChannel
                 : (channelButtonCount > 0 ? 1 : 0);
  if (pick) channelButtons[pick]->SetDown(true);
}

void TForm1::GetChannels(int defaultActiveChannel, TWinControl* parent) {
  MakeChannelButtons(parent, true);
  if (!channelList) return;
  UpdateSpecialButtons();
  int pick = defaultActiveChannel >= 1 && defaultActiveChannel <= channelButtonCount
                 ? defaultActiveChannel
                 : (channelButtonCount > 0 ? 1 : 0);
  // ListBox1Click switches off AllowAllUp on every channel button, and SetDown then keeps the
  // picked one pressed. Without buttons, the position buttons are still rebuilt, as ListBox1Click
  // would have done.
  if (pick) {
    ListBox1Click(channelButtons[pick]);
    channelButtons[pick]->SetDown(true);
  } else {
    CreatePositionButtons();
  }
}

void TForm1::UpdateButton(TTezMMBut* button, const std::string& listName, bool enabledWhenEmpty,
                          const std::string& textWithItems, const std::string& textWhenEmpty) {
  button->SetCaption("");
  button->SetAllowAllUp(true);
  // Any name other than "Deleted" or "Pending" maps to the rejected list.
  int list = listName == "Deleted"   ? TChannelList::DeletedList
             : listName == "Pending" ? TChannelList::PendingList
                                     : TChannelList::RejectedList;
  TContentSection* contents = channelList ? channelList->GetContents(list) : nullptr;
  int n = contents ? contents->Count() : 0;
  if (n > 0) {
    // textWithItems is a format string with one %d for the item count. Only the Deleted button
    // stays enabled when its list is empty.
    button->Hint = Format(textWithItems.c_str(), n);
    button->SetEnabled(true);
  } else {
    button->Hint = textWhenEmpty;
    button->SetEnabled(enabledWhenEmpty);
  }
  button->Invalidate();
}

void TForm1::UpdateSpecialButtons() {
  UpdateButton(speedDeleted, "Deleted", true, "%d Deleted Items\rClick to view Deleted Items",
               "No Deleted Items");
  UpdateButton(speedPending, "Pending", false, "%d Pending Items", "No Pending Items");
  UpdateButton(speedRejected, "Rejected", false, "%d Rejected Items", "No Rejected Items");
}

// Senders that are not TTezMMBut are ignored. Grid editing is switched off, the special buttons
// are released, and the channel buttons lose AllowAllUp so one stays down. When the grid has a row
// below the header, cell (6, 1) is focused and clicked so the first item shows.
void TForm1::ListBox1Click(TObject* sender) {
  TTezMMBut* button = dynamic_cast<TTezMMBut*>(sender);
  if (!button) return;
  gridItems->SetOptions(gridItems->Options() & ~goEditing);
  for (int n = 1; n <= 20; ++n)
    if (channelButtons[n]) channelButtons[n]->SetAllowAllUp(false);
  for (TTezMMBut* b : {speedDeleted, speedPending, speedRejected}) {
    b->SetAllowAllUp(true);
    b->SetDown(false);
  }
  currentChannelName = button->Hint;
  ShowPreview("");
  ClearItemSelection();
  DisplayItems();
  if (gridItems->RowCount() > 1) {
    gridItems->FocusCell(6, 1);
    gridItemsClick(gridItems);
  }
  CreatePositionButtons();
}

void TForm1::SaveActiveChannel() {
  savedChannelName = currentChannelName;
  savedChannelValid = true;
}

void TForm1::RestoreActiveChannel() {
  // A box or menu open over the list keeps it shown; the switch waits for
  // it, as a reload does.
  restorePending = savedChannelValid && ListChoiceHeld();
  if (!savedChannelValid || restorePending) return;
  savedChannelValid = false;
  int slot = FindChanBut(savedChannelName, channelButtons, 20);
  if (slot >= 1 && recorderKind != 2) {
    ListBox1Click(channelButtons[slot]);
    channelButtons[slot]->SetDown(true);
  }
}

void TForm1::ChangeToViewChannels() {
  if (ShownPage() == ViewChannels) return;
  speedView->SetDown(true);
  ShowPage(ViewChannels);
  // Lets the page show first. A pending reload is then done before GetChannels, so the buttons are
  // built from the new list.
  Application->ProcessMessages();
  deviceCallback = nullptr;  // the player page's
  if (reloadPending) DoPendingReload();
  GetChannels(1, pnlChannels);
  RestoreActiveChannel();
  speedView->SetDown(true);
}

// Searches from 0 through last inclusive, so the array needs last + 1 entries. It returns -1 when
// no button carries the name.
int TForm1::FindChanBut(const std::string& name, TTezMMBut* const* buttons, int last) const {
  for (int n = 0; n <= last; ++n)
    if (buttons[n] && buttons[n]->Hint == name) return n;
  return -1;
}

int TForm1::FindChanNum(const std::string& name) const {
  // Only the channels and Customize pages have channel buttons in these slots.
  if (ShownPage() != ViewChannels && ShownPage() != ViewCustomize) return -1;
  for (int n = 1; n <= 20; ++n)
    if (channelButtons[n] && channelButtons[n]->Hint == name) return n;
  return -1;
}

// direction is added to the button slot. For example, a channel at slot 2 with direction -1 swaps
// list places with the channel at slot 1, and GetChannels(1) then selects slot 1, which now holds
// it.
void TForm1::speedMoveChanClick(int direction) {
  if (!channelList || RecorderIsRecording()) return;
  int k = FindChanNum(currentChannelName);
  int other = k + direction;
  if (k < 1 || other < 1 || other > channelButtonCount) return;
  int a = channelList->IndexOfName(currentChannelName);
  int b = channelList->IndexOfName(channelButtons[other]->Hint);
  if (a < 1 || b < 1) return;
  channelList->Exchange(a, b);
  GetChannels(other, pnlChannels);
}

// Refused while recording. The active channel is saved so that OK can restore it. The main buttons
// and the four Customize buttons stay disabled until a channel is chosen.
void TForm1::speedCustomizeClick(TObject*) {
  if (RecorderIsRecording()) return;
  pnlChannels->SetFocus();
  deviceCallback = nullptr;
  SaveActiveChannel();
  ShowPage(ViewCustomize);
  for (TTezMMBut* b : MainButtons()) b->SetEnabled(false);
  for (TTezMMBut* b : {speedAddChannel, speedRemoveChannel, speedCustMoveUp, speedCustMoveDown})
    b->SetEnabled(false);
  FillCustChannels();
}

// Active channels go to one panel and inactive ones to the other, each capped at 20. Every button
// selects through speedCustSelectedChannel.
void TForm1::FillCustChannels() {
  ClearButtons();
  for (int i = 1; i <= channelList->Count(); ++i) {
    TTezMMBut* b;
    if (channelList->GetActive(i) == 1) {
      if (channelButtonCount >= 20) continue;
      b = NewChannelButton(this, pnlActiveChanels, *channelList, i, ++channelButtonCount, 27,
                           "custBut");
      channelButtons[channelButtonCount] = b;
    } else {
      if (inactiveButtonCount >= 20) continue;
      b = NewChannelButton(this, pnlInactiveChannels, *channelList, i, ++inactiveButtonCount,
                           27, "inactBut");
      inactiveButtons[inactiveButtonCount] = b;
    }
    b->OnClick = [this](TObject* s) { speedCustSelectedChannel(s); };
  }
}

void TForm1::speedCustSelectedChannel(TObject* sender) {
  TTezMMBut* button = dynamic_cast<TTezMMBut*>(sender);
  if (!button) return;
  // An open configuration must close first. If it refuses, the old choice stands and the clicked
  // button is popped up again, unless it is the chosen one. Afterwards, Add applies only to
  // inactive channels, Remove and the moves only to active ones, and the other panel's buttons are
  // released.
  bool mayChange = customSelected == 0 || channelList->CloseConfiguration(customSelected, 4);
  if (mayChange) {
    customSelectedName = button->Hint;
    customSelected = channelList->IndexOfName(customSelectedName);
    channelList->ShowConfiguration(customSelected, Panel3->Handle(), nullptr);
    button->SetDown(true);
  } else if (button->Hint != customSelectedName) {
    button->SetDown(false);
    button->Invalidate();
  }
  for (TTezMMBut* b : {speedAddChannel, speedRemoveChannel, speedCustMoveUp, speedCustMoveDown})
    b->SetEnabled(false);
  if (customSelected < 1) return;
  bool active = channelList->GetActive(customSelected) == 1;
  speedAddChannel->SetEnabled(!active);
  speedRemoveChannel->SetEnabled(active);
  speedCustMoveUp->SetEnabled(active);
  speedCustMoveDown->SetEnabled(active);
  TTezMMBut** others = active ? inactiveButtons : channelButtons;
  TTezMMBut** own = active ? channelButtons : inactiveButtons;
  for (int n = 1; n <= 20; ++n) {
    if (others[n]) {
      others[n]->SetAllowAllUp(true);
      others[n]->SetDown(false);
    }
    if (own[n]) own[n]->SetAllowAllUp(false);
  }
}

namespace {
// Moves channel n to the end of the list by swapping it with each one after it.
void MoveToEnd(TChannelList& list, int n) {
  // For example, with a count of 5 and n = 2, it swaps (2, 3), (3, 4) and (4, 5).
  for (int i = n; i < list.Count(); ++i) list.Exchange(i, i + 1);
}
}  // namespace

// At most five channels may be active. The name is kept because FillCustChannels destroys the
// buttons, and the channel is selected again by name. The active flag is read back after
// SetActive, and only a channel that became active moves to the end, where it becomes the last
// active button.
void TForm1::speedAddChannelClick(TObject*) {
  if (customSelected < 1) return;
  if (channelList->ActiveCount() >= 5) {
    ModalMessageBox("Maximun Active Channels Reached", "Brindale", MB_OK);
    return;
  }
  std::string name = customSelectedName;
  channelList->CloseConfiguration(customSelected, 4);
  channelList->SetActive(customSelected, 1);
  bool active = channelList->GetActive(customSelected) == 1;
  if (active) MoveToEnd(*channelList, customSelected);
  customSelected = 0;
  FillCustChannels();
  TTezMMBut** buttons = active ? channelButtons : inactiveButtons;
  int slot = FindChanBut(name, buttons, 20);
  if (slot >= 1) speedCustSelectedChannel(buttons[slot]);
}

// At least one channel must stay active; otherwise this mirrors adding.
void TForm1::speedRemoveChannelClick(TObject*) {
  if (customSelected < 1) return;
  if (channelList->ActiveCount() < 2) {
    ModalMessageBox("At least one channel has to be active", "Brindale", MB_OK);
    return;
  }
  std::string name = customSelectedName;
  channelList->CloseConfiguration(customSelected, 4);
  channelList->SetActive(customSelected, 0);
  bool inactive = channelList->GetActive(customSelected) != 1;
  if (inactive) MoveToEnd(*channelList, customSelected);
  customSelected = 0;
  FillCustChannels();
  TTezMMBut** buttons = inactive ? inactiveButtons : channelButtons;
  int slot = FindChanBut(name, buttons, 20);
  if (slot >= 1) speedCustSelectedChannel(buttons[slot]);
}

// Swaps the chosen channel with the neighbouring active button's channel in the list, then
// rebuilds the panels and selects it again by name.
void TForm1::speedCustMoveClick(int direction) {
  if (customSelected < 1) return;
  int k = FindChanNum(customSelectedName);
  int other = k + direction;
  if (k < 1 || other < 1 || other > channelButtonCount) return;
  int b = channelList->IndexOfName(channelButtons[other]->Hint);
  if (b < 1) return;
  std::string name = customSelectedName;
  channelList->CloseConfiguration(customSelected, 4);
  channelList->Exchange(customSelected, b);
  customSelected = 0;
  FillCustChannels();
  int slot = FindChanBut(name, channelButtons, 20);
  if (slot >= 1) speedCustSelectedChannel(channelButtons[slot]);
}

void TForm1::speedCustOkClick(TObject*) {
  // ChangeToViewChannels then restores the channel saved on entering Customize.
  if (customSelected) channelList->CloseConfiguration(customSelected, 4);
  customSelected = 0;
  speedPlayer->SetEnabled(options.playerAvailable == 1);
  for (TTezMMBut* b : {speedView, speedWeb, speedHelp, speedOptions}) b->SetEnabled(true);
  ChangeToViewChannels();
}

void TForm1::tezmmRefreshChannelsClick(TObject*) {
  // Posting defers the work to wmRefreshView, where 10 reloads the list and marks the old one as
  // reloading.
  PostMessageA(Handle(), WM_TEZ_REFRESH_VIEW, 10, 0);
}

void TForm1::wmRefreshView(TMessage& msg) {
  if (!channelList) return;
  // WParam 20 only redraws. Any other value reloads the list, or defers the reload while the list
  // is in use.
  if (msg.WParam != 20) {
    if (ChannelListInUse()) {
      // The channel objects are made again once the page or dialog is done
      // with them; their items are read now, so that nothing writes a
      // channel from a copy older than its file meanwhile.
      reloadPending = true;
      for (int n = 1; n <= channelList->Count(); ++n) channelList->ReloadContents(n);
    } else {
      ReloadChannelList(msg.WParam == 10);
    }
  }
  DisplayItems();
  CreatePositionButtons();
  UpdateSpecialButtons();
  DisplayRecordPlayState();
}

void TForm1::CheckActiveChannels() {
  if (!channelList) return;
  // A refused write is said; the channels keep their state in memory.
  try {
    // Writes back each channel's active flag as it stands. If none is active, the default channel
    // is activated. An exception from any write ends the check and is reported.
    for (int n = 1; n <= channelList->Count(); ++n)
      channelList->SetActive(n, channelList->GetActive(n));
    if (channelList->ActiveCount() > 0) return;
    int n = channelList->IndexOfSection(channelList->DefaultChannel());
    if (n < 1) return;
    channelList->SetActive(n, 1);
    ShowStatusLine("Note: " + channelList->GetName(n) + " was Activated.", 20);
  } catch (const std::exception& e) {
    ShowStatusLine(std::string(e.what()) + ": the channels were not saved", 20);
  }
}
