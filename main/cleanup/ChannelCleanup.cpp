/*
 * Builds the cleanup dialog in code. Rows 0 to 2 are the special lists and row 3 onwards is
 * channel 1 onwards. ApplyChecked maps each checked row back to a list number and asks the channel
 * list to empty it. RunCleanupDialog checks runWorking before building the dialog and again after
 * OK, so a run started meanwhile leaves every list untouched.
 */
#include "ChannelCleanup.h"

#include "Screen.h"

namespace {
// Creates a control owned by form, then names, sizes and parents it.
template <typename T>
T* Place(TForm* form, TWinControl* parent, const char* name, int l, int t, int w, int h) {
  T* c = new T(form);
  c->SetName(name);
  c->SetBounds(l, t, w, h);
  c->SetParent(parent);
  return c;
}

// Same order as the captions below, so row i below 3 maps to kSpecial[i].
constexpr int kSpecial[] = {TChannelList::DeletedList, TChannelList::RejectedList,
                            TChannelList::PendingList};
}  // namespace

TfrmChannelCleanup::TfrmChannelCleanup(TComponent* owner, TChannelList* list)
    : TForm(owner, "TfrmChannelCleanup"), list_(list) {
  SetName("frmChannelCleanup");
  SetCaption("Brindale Cleanup");
  SetBorderStyle(bsDialog);
  // Twelve rows show; more scroll.
  constexpr int kRows = 12, kRowHeight = 18;
  // 12 × 18 + 4 = 220, so the client area is 260 by 300.
  int listHeight = kRows * kRowHeight + 4;
  SetClientSize(260, 80 + listHeight);
  Label1 = Place<TLabel>(this, this, "Label1", 10, 8, 240, 16);
  Label1->SetCaption("Select the channels you want to delete:");
  ChannelsList = Place<TCheckListBox>(this, this, "ChannelsList", 10, 28, 240, listHeight);
  const char* special[] = {"Deleted Items", "Rejected Items", "Pending Items"};
  for (const char* s : special) ChannelsList->Items()->Add(s);
  for (int n = 1; list && n <= list->Count(); ++n) ChannelsList->Items()->Add(list->GetName(n));
  // The three special lists start checked; the channels start unchecked.
  for (int i = 0; i < 3; ++i) ChannelsList->SetChecked(i, true);
  // The list ends at 28 + 220 = 248, and the buttons sit 10 below it at 258.
  int top = 38 + listHeight;
  btnOk = Place<TButton>(this, this, "btnOk", 90, top, 75, 25);
  btnOk->SetCaption("OK");
  btnOk->ModalResult = mrOk;
  btnOk->SetDefault(true);
  btnCancel = Place<TButton>(this, this, "btnCancel", 175, top, 75, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  FormCreated();
}

std::string TfrmChannelCleanup::ApplyChecked() {
  if (!list_) return "";
  std::string why, notEmptied;
  for (int i = 0; i < ChannelsList->Items()->Count(); ++i) {
    if (!ChannelsList->Checked(i)) continue;
    // Row 3 is channel 1, because the three special rows come first.
    int n = i < 3 ? kSpecial[i] : i - 2;
    std::string refused;
    if (list_->EmptyContents(n, refused)) continue;
    if (why.empty()) why = refused;
    notEmptied += (notEmptied.empty() ? "" : ", ") + ChannelsList->Items()->Strings(i);
  }
  // For example, two refused lists give "first reason; not emptied: A, B".
  return why.empty() ? why : why + "; not emptied: " + notEmptied;
}

void CentreOverOwner(TForm* dialog, TForm* owner) {
  int w = dialog->Width(), h = dialog->Height();
  // The dialog is centred on the owner only when it is smaller both ways; otherwise it is centred
  // on the screen.
  if (owner && w < owner->Width() && h < owner->Height())
    dialog->SetBounds(owner->Left() + (owner->Width() - w) / 2,
                      owner->Top() + (owner->Height() - h) / 2, w, h);
  else
    dialog->SetBounds((Screen->Width() - w) / 2, (Screen->Height() - h) / 2, w, h);
}

bool RunCleanupDialog(TForm* owner, TChannelList* list, const std::function<bool()>& runWorking,
                      std::string* refusal) {
  auto working = [&runWorking] { return runWorking && runWorking(); };
  // Returns before the dialog is even built.
  if (working()) return false;
  TfrmChannelCleanup dialog(owner, list);
  CentreOverOwner(&dialog, owner);
  bool refused = false;
  if (dialog.ShowModal() == mrOk) {
    // A run begun while the dialog was open writes the channels' files.
    refused = working();
    if (!refused) {
      std::string said = dialog.ApplyChecked();
      if (refusal) *refusal = said;
    }
  }
  // Posted on Cancel as well as on OK, but not when the first check returned early. A Cancel
  // returns true.
  if (owner) PostMessageA(owner->Handle(), 0x4DF, 20, 0);  // refresh the view
  return !refused;
}
