/*
 * Implements a bar that, when dragged with the left button, resizes one of two sibling controls.
 * ResizeStyle works out from the alignments of first_, second_ and the bar which control changes,
 * and along which axis. MouseDown captures the mouse, borrows the focused control's OnKeyDown so
 * Escape cancels, records limits and draws an XOR line on the form's DC. MouseMove redraws the
 * line within the limits, and MouseUp ends the drag and resizes the target. EndDrag undoes the
 * drag state and hands the key handler back either directly or through a posted message tagged
 * with the drag count.
 */
#include "SplitterBar.h"

#include <algorithm>

#include "Application.h"
#include "Forms.h"

TSplitterBar::TSplitterBar(TComponent* owner) : TPanel(owner) {
  width_ = 185;
  height_ = 3;
  Ctl3D = false;
}

// Ends any drag, then hands the key handler back at once, because a posted give-back would arrive
// after the window is gone.
TSplitterBar::~TSplitterBar() {
  Destroying();
  if (dragging_) EndDrag();
  // An Escape's give-back may still be on its way to the freed window.
  RestoreKeys();
}

// The bar itself and forms are refused and stored as null.
TWinControl* TSplitterBar::Checked(TWinControl* control) {
  if (control == this || dynamic_cast<TForm*>(control)) return nullptr;
  return control;
}

void TSplitterBar::SetControlFirst(TWinControl* control) {
  // A control held in both slots keeps its free notification, since the other slot still points to
  // it.
  if (first_ && first_ != second_) first_->RemoveFreeNotification(this);
  first_ = Checked(control);
  if (first_) first_->FreeNotification(this);
  UpdateCursor();
}

void TSplitterBar::SetControlSecond(TWinControl* control) {
  if (second_ && second_ != first_) second_->RemoveFreeNotification(this);
  second_ = Checked(control);
  if (second_) second_->FreeNotification(this);
  UpdateCursor();
}

// A freed control ends any drag and is cleared from whichever slots hold it. A freed key owner is
// only forgotten, so nothing is written to it later.
void TSplitterBar::Notification(TComponent* component, TOperation operation) {
  TPanel::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == first_ || component == second_) {
    if (dragging_) EndDrag();
    if (component == first_) first_ = nullptr;
    if (component == second_) second_ = nullptr;
    UpdateCursor();
  }
  if (component == keyOwner_) keyOwner_ = nullptr;
}

void TSplitterBar::Loaded() {
  TPanel::Loaded();
  UpdateCursor();
}

void TSplitterBar::DefineProperties(TFiler& filer) {
  TPanel::DefineProperties(filer);
  // Older stored data: one margin for both edges, read only.
  filer.DefineProperty("LimitOffset", [this](TReader& r) { TopLeftLimit = BottomRightLimit = r.ReadInteger(); },
                       nullptr, false);
}

// Returns 0 for no resize. It returns 1 or 3 when first_ is top/bottom or left/right aligned,
// second_ is absent or client, and the bar shares first_'s edge. It returns 2 or 4 when first_ is
// client and the bar shares second_'s edge. For example, first_ alTop with no second_ and the bar
// alTop gives 1, and first_'s height changes.
int TSplitterBar::ResizeStyle() const {
  if (!first_) return 0;
  const TAlign f = first_->Align(), s = second_ ? second_->Align() : alNone, a = Align();
  const bool sNoneOrClient = !second_ || s == alClient;
  if ((f == alTop || f == alBottom) && sNoneOrClient) return a == f ? 1 : 0;
  if (f == alClient && second_ && (s == alBottom || s == alTop)) return a == s ? 2 : 0;
  if ((f == alLeft || f == alRight) && sNoneOrClient) return a == f ? 3 : 0;
  if (f == alClient && second_ && (s == alRight || s == alLeft)) return a == s ? 4 : 0;
  return 0;
}

bool TSplitterBar::Vertical() const { return style_ == 1 || style_ == 2; }

void TSplitterBar::UpdateCursor() {
  int style = ResizeStyle();
  SetCursor(style == 1 || style == 2 ? crVSplit : style == 3 || style == 4 ? crHSplit : crDefault);
}

void TSplitterBar::SetAlign(TAlign align) {
  const TAlign old = Align();
  TPanel::SetAlign(align);
  // Moving from alNone or alClient to an edge makes the bar 3 pixels thick across it, but not
  // while stored properties are loading.
  if ((old == alNone || old == alClient) && !(ComponentState() & csLoading)) {
    if (align == alTop || align == alBottom) SetHeight(3);
    if (align == alLeft || align == alRight) SetWidth(3);
  }
  if (!first_ && !second_ && Parent()) {
    // The sibling just outside the edge the bar is aligned to.
    RECT b = BoundsRect();
    POINT p;
    switch (align) {
      case alTop: p = {b.left, b.top - 1}; break;
      case alBottom: p = {b.left, b.bottom}; break;
      case alLeft: p = {b.left - 1, b.top}; break;
      case alRight: p = {b.right, b.top}; break;
      // Any other alignment uses a point far off, so that no sibling matches.
      default: p = {-100000, -100000}; break;
    }
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      TWinControl* c = Parent()->Controls(i);
      RECT cb = c->BoundsRect();
      if (c != this && PtInRect(&cb, p)) {
        SetControlFirst(c);
        break;
      }
    }
  }
  UpdateCursor();
}

// Keeps the bar's leading edge, pos minus the grab offset, inside limits_ in bar co-ordinates:
// with limits_.top 10 and an offset of 1, a y of 5 becomes 11. The upper bound is applied second,
// so it wins when the range is smaller than the bar.
POINT TSplitterBar::Clamp(POINT p, bool& clamped) const {
  clamped = false;
  const bool v = Vertical();
  LONG& pos = v ? p.y : p.x;
  const LONG off = v ? offset_.y : offset_.x;
  const LONG lo = v ? limits_.top : limits_.left, hi = v ? limits_.bottom : limits_.right;
  const LONG size = v ? Height() : Width();
  if (pos - off < lo) {
    pos = lo + off;
    clamped = true;
  }
  if (pos - off + size > hi) {
    pos = hi - size + off;
    clamped = true;
  }
  return p;
}

// The drawing is XOR, so a second call at the same place erases the line; that is why lineShown_
// toggles on each call.
void TSplitterBar::DrawLine() {
  if (!dc_ || !form_) return;
  const bool v = Vertical();
  int thick = (v ? Height() : Width()) - 2;
  if (thick < 2) thick = 2;
  // The line in the middle of the bar's thickness, across its length, in
  // the form's co-ordinates.
  POINT a, b;
  if (v) {
    a = {0, line_.y - offset_.y + Height() / 2};
    b = {Width(), a.y};
  } else {
    a = {line_.x - offset_.x + Width() / 2, 0};
    b = {a.x, Height()};
  }
  POINT pts[2] = {a, b};
  MapWindowPoints(Handle(), form_->Handle(), pts, 2);
  HPEN pen = CreatePen(PS_SOLID, thick, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc_, pen);
  int rop = SetROP2(dc_, R2_XORPEN);
  MoveToEx(dc_, pts[0].x, pts[0].y, nullptr);
  LineTo(dc_, pts[1].x, pts[1].y);
  SetROP2(dc_, rop);
  SelectObject(dc_, old);
  DeleteObject(pen);
  lineShown_ = !lineShown_;
}

// Only the axis the bar moves along is compared, and the old line is erased before the new one is
// drawn.
void TSplitterBar::MoveLine(POINT p) {
  const bool v = Vertical();
  if ((v ? p.y : p.x) == (v ? line_.y : line_.x)) return;
  if (lineShown_) DrawLine();
  line_ = p;
  DrawLine();
}

void TSplitterBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseDown(button, shift, x, y);
  if (button != mbLeft || (ComponentState() & csDesigning) || dragging_) return;
  style_ = ResizeStyle();
  if (style_ == 0) return;
  form_ = GetParentForm(this);
  if (!form_) return;
  dragging_ = true;
  // drag_ numbers each drag, so that WndProc ignores a late give-back message from an earlier one.
  ++drag_;
  SetMouseCapture(true);
  RestoreKeys();  // from a drag that ended inside the key handler
  // The focused control of the form (or the form) lends its key handler.
  TWinControl* focused = TWinControl::FromHandle(GetFocus());
  if (!focused || GetParentForm(focused) != form_) {
    form_->SetFocus();
    focused = form_;
  }
  keyOwner_ = focused;
  keyOwner_->FreeNotification(this);
  savedKeyDown_ = keyOwner_->OnKeyDown;
  keyOwner_->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState s) {
    if (key == VK_ESCAPE && dragging_) {
      // This handler is running: it is given back once the key is done.
      EndDrag(false);
      key = 0;
      return;
    }
    if (savedKeyDown_) savedKeyDown_(sender, key, s);
  };
  savedHints_ = Application->ShowHint;
  Application->ShowHint = false;
  offset_ = {x, y};
  RECT client;
  GetClientRect(Parent()->Handle(), &client);
  RECT b = BoundsRect();
  // The limits are in bar co-ordinates: the parent's client area, shrunk by TopLeftLimit and
  // BottomRightLimit and shifted by the bar's position.
  limits_ = {client.left + TopLeftLimit - b.left, client.top + TopLeftLimit - b.top,
             client.right - BottomRightLimit - b.left, client.bottom - BottomRightLimit - b.top};
  dc_ = GetDCEx(form_->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
  line_ = {x, y};
  lineShown_ = false;
  DrawLine();
}

void TSplitterBar::MouseMove(TShiftState shift, int x, int y) {
  TPanel::MouseMove(shift, x, y);
  if (!dragging_) return;
  bool allow = true;
  // A handler that refuses the position keeps the line where it is and shows crNoDrop.
  if (OnPosChanging) OnPosChanging(this, x, y, allow);
  POINT p = allow ? POINT{x, y} : line_;
  bool clamped;
  p = Clamp(p, clamped);
  SetCursor(!allow || clamped ? crNoDrop : (Vertical() ? crVSplit : crHSplit));
  MoveLine(p);
}

void TSplitterBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseUp(button, shift, x, y);
  if (button != mbLeft || !dragging_) return;
  bool allow = true;
  if (OnPosChanging) OnPosChanging(this, x, y, allow);
  POINT p = allow ? POINT{x, y} : line_;
  bool clamped;
  p = Clamp(p, clamped);
  POINT off = offset_;
  const TAlign fa = first_ ? first_->Align() : alNone, sa = second_ ? second_->Align() : alNone;
  // Toward the edge, right- or bottom-aligned controls shrink, so the movement is negated: a
  // right-aligned target 200 wide, grabbed at x 1 and released at x 31, gets 200 + (-31 + 1) =
  // 170.
  if (fa == alRight || sa == alRight) {
    p.x = -p.x;
    off.x = -off.x;
  }
  if (fa == alBottom || sa == alBottom) {
    p.y = -p.y;
    off.y = -off.y;
  }
  TWinControl* target = (style_ == 1 || style_ == 3) ? first_ : second_;
  const bool v = Vertical();
  // The drag ends before the resize, so the XOR line is erased before the layout changes.
  EndDrag();
  if (!target || !Parent()) return;
  // Alignment is held off while the size changes and runs once at EnableAlign.
  Parent()->DisableAlign();
  RECT client;
  GetClientRect(Parent()->Handle(), &client);
  const int room = v ? client.bottom - Height() : client.right - Width();
  int size = (v ? target->Height() : target->Width()) + (v ? p.y - off.y : p.x - off.x);
  if (size < 1) size = 1;
  // The size is kept at least 1; a size at or past the room beside the bar is set to 3 less than
  // that room.
  if (size >= room) size = room - 3;
  if (v)
    target->SetHeight(size);
  else
    target->SetWidth(size);
  Parent()->EnableAlign();
  if (OnPosChanged) OnPosChanged(this);
}

void TSplitterBar::CaptureChanged() {
  TPanel::CaptureChanged();
  // Capture taken away mid-drag: end it as Escape does.
  if (dragging_ && !MouseCapture()) EndDrag();
}

namespace {
constexpr UINT kRestoreKeys = WM_APP + 0x3E10;
}

LRESULT TSplitterBar::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRestoreKeys) {
    // Only for the drag that posted it: a later one holds the keys now.
    if (static_cast<unsigned>(wp) == drag_ && !dragging_) RestoreKeys();
    return 0;
  }
  return TPanel::WndProc(msg, wp, lp);
}

void TSplitterBar::RestoreKeys() {
  if (keyOwner_) {
    keyOwner_->OnKeyDown = savedKeyDown_;
    keyOwner_->RemoveFreeNotification(this);
  }
  keyOwner_ = nullptr;
  savedKeyDown_ = nullptr;
}

// With restoreKeysNow false and a window handle, the key handler is handed back by a message
// carrying drag_, because the Escape path runs inside that handler.
void TSplitterBar::EndDrag(bool restoreKeysNow) {
  if (!dragging_) return;
  dragging_ = false;
  if (lineShown_) DrawLine();
  if (dc_ && form_) ReleaseDC(form_->Handle(), dc_);
  dc_ = nullptr;
  Application->ShowHint = savedHints_;
  if (restoreKeysNow || !HandleAllocated())
    RestoreKeys();
  else
    PostMessageA(Handle(), kRestoreKeys, drag_, 0);
  SetMouseCapture(false);
  UpdateCursor();
}
