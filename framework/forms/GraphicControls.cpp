/*
 * Graphic controls have no window of their own. Each one sits in its parent's graphicControls_
 * list, and the parent paints it and passes it mouse input. The parent first paints its own
 * window, then each visible graphic control that meets the clip box, with the origin moved to the
 * control's corner and clipping limited to its size. Mouse messages go to the captured graphic
 * control, or else to the topmost one under the point; a press captures the mouse for the parent
 * until every button is up. Canvases get device contexts on demand, and TCustomControl paints
 * through its own canvas.
 */
#include "GraphicControls.h"

#include <algorithm>

#include "Menus.h"

namespace {

// Paints onto dc through the canvas, which lets go of dc afterwards, also
// when painting throws.
template <typename PaintFn>
void PaintThrough(TControlCanvas& canvas, HDC dc, PaintFn paint) {
  // Any context the canvas made for itself is released before the borrowed dc is installed.
  canvas.FreeHandle();
  canvas.SetHandle(dc);
  try {
    paint();
  } catch (...) {
    // The handle is cleared before rethrowing, so the canvas never keeps a dc it does not own.
    canvas.SetHandle(nullptr);
    throw;
  }
  canvas.SetHandle(nullptr);
}

// A window's device context, released on every way out.
class WindowDC {
 public:
  WindowDC(HWND window, HDC dc) : window_(window), dc_(dc) {}
  ~WindowDC() { ReleaseDC(window_, dc_); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A region deleted on every way out.
class Region {
 public:
  explicit Region(HRGN region) : region_(region) {}
  ~Region() { DeleteObject(region_); }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  HRGN Handle() const { return region_; }

 private:
  HRGN region_;
};

// The context's state saved, and put back on every way out.
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDC() { RestoreDC(dc_, saved_); }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  HDC dc_;
  int saved_;
};

}  // namespace

LRESULT TWinControl::PaintWithGraphicControls(WPARAM wp, LPARAM lp) {
  // A nonzero wParam is a dc supplied by the caller; the graphic controls are drawn into that same
  // dc.
  if (wp) {
    LRESULT r = WndProc(WM_PAINT, wp, lp);
    PaintGraphicControls(reinterpret_cast<HDC>(wp));
    return r;
  }
  Region region(CreateRectRgn(0, 0, 0, 0));
  // The update region is taken before the window's own paint handling, so the graphic controls are
  // clipped to the area that needed painting.
  int kind = GetUpdateRgn(handle_, region.Handle(), FALSE);
  LRESULT r = WndProc(WM_PAINT, wp, lp);
  // The handle is checked again, since painting may have destroyed the window.
  if (kind != NULLREGION && kind != ERROR && handle_) {
    WindowDC dc(handle_, GetDC(handle_));
    SelectClipRgn(dc.Handle(), region.Handle());
    PaintGraphicControls(dc.Handle());
  }
  return r;
}

void TWinControl::PaintGraphicControls(HDC dc) {
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) return;
  // Iterates over a copy, so a Paint that adds or removes graphic controls does not break the
  // loop.
  for (TGraphicControl* g : std::vector<TGraphicControl*>(graphicControls_)) {
    if (!g->Visible()) continue;
    RECT bounds = g->BoundsRect(), both;
    if (!IntersectRect(&both, &bounds, &clip)) continue;
    // Origin and clip are restored after each control, so the next one starts from the parent's
    // state.
    SavedDC saved(dc);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    // For example, origin (0,0) and a control at (10,20) give origin (10,20), and the control
    // draws from its own (0,0).
    SetViewportOrgEx(dc, origin.x + bounds.left, origin.y + bounds.top, nullptr);
    IntersectClipRect(dc, 0, 0, g->Width(), g->Height());
    g->PaintTo(dc);
  }
}

TGraphicControl* TWinControl::GraphicControlAt(int x, int y) const {
  const POINT p = {x, y};
  // Searches back to front, since later controls are painted last and so lie on top.
  for (auto it = graphicControls_.rbegin(); it != graphicControls_.rend(); ++it) {
    RECT r = (*it)->BoundsRect();
    if ((*it)->Visible() && (*it)->Enabled() && PtInRect(&r, p)) return *it;
  }
  return nullptr;
}

bool TWinControl::GraphicMouse(UINT msg, WPARAM wp, int x, int y) {
  // While captured, every mouse message goes to the captured control, even outside its bounds.
  TGraphicControl* g = graphicCapture_ ? graphicCapture_ : GraphicControlAt(x, y);
  if (!g) return false;
  // Converts to control coordinates: x = 50 with Left 40 gives gx = 10.
  const int gx = x - g->Left(), gy = y - g->Top();
  const TShiftState shift = MouseShiftState(wp);
  const TMouseButton button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK)
                                  ? mbLeft
                              : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK)
                                  ? mbRight
                                  : mbMiddle;
  switch (msg) {
    case WM_MOUSEMOVE:
      g->MouseMove(shift, gx, gy);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
      // Capture keeps the parent receiving the button-up even when it happens outside the window.
      SetCapture(handle_);
      graphicCapture_ = g;
      if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && g->DragMode == dmAutomatic)
        g->BeginDrag(false);
      if (msg == WM_LBUTTONDBLCLK) g->DblClick();
      g->MouseDown(button, dbl ? shift | ssDouble : shift, gx, gy);
      break;
    }
    default: {  // a button went up
      // Click fires only if the left button is released over the control.
      const bool inside = gx >= 0 && gy >= 0 && gx < g->Width() && gy < g->Height();
      // wParam holds the buttons still down; capture ends only when none remain.
      if (!(wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        graphicCapture_ = nullptr;
        if (GetCapture() == handle_) ReleaseCapture();
      }
      g->MouseUp(button, shift, gx, gy);
      if (msg == WM_LBUTTONUP && inside) g->Click();
      break;
    }
  }
  return true;
}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::CreateHandle() {
  // Without a window handle the canvas stays without a dc.
  if (window_) {
    if (!window_->HandleAllocated()) return;
    owner_ = window_->Handle();
    own_ = GetDCEx(owner_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  } else if (graphic_) {
    TWinControl* parent = graphic_->Parent();
    if (!parent || !parent->HandleAllocated()) return;
    owner_ = parent->Handle();
    // The parent's dc gets the control's offset and size as origin and clip, so Paint draws from
    // (0,0).
    own_ = GetDCEx(owner_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
    SetViewportOrgEx(own_, graphic_->Left(), graphic_->Top(), nullptr);
    IntersectClipRect(own_, 0, 0, graphic_->Width(), graphic_->Height());
  }
  SetHandle(own_);
}

void TControlCanvas::FreeHandle() {
  // Only a dc the canvas made itself is released; a dc lent through SetHandle is not.
  if (!own_) return;
  HDC dc = own_;
  own_ = nullptr;
  SetHandle(nullptr);
  ReleaseDC(owner_, dc);
  owner_ = nullptr;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TComponent(owner), canvas_(this) {}

TGraphicControl::~TGraphicControl() {
  Destroying();
  // Owned components and the canvas dc go before the control leaves its parent's list.
  DestroyComponents();
  canvas_.FreeHandle();
  SetParent(nullptr);
}

void TGraphicControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The canvas dc belongs to the old parent's window, so it cannot be kept.
  canvas_.FreeHandle();
  if (parent_) {
    if (parent_->graphicCapture_ == this) parent_->graphicCapture_ = nullptr;
    // Invalidated while still in the old parent, so the vacated area there is repainted.
    Invalidate();
    auto& list = parent_->graphicControls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->graphicControls_.push_back(this);
    // Invalidated again, this time in the new parent.
    Invalidate();
    if (align_ != alNone) parent_->Realign();
  }
}

void TGraphicControl::SetPopupMenu(TPopupMenu* menu) {
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TGraphicControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TGraphicControl::Click() {
  if (OnClick) OnClick(this);
}
void TGraphicControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TGraphicControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TGraphicControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TGraphicControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // The canvas dc's origin and clip were set from the old bounds.
  canvas_.FreeHandle();
  // The old area is invalidated before the move and the new one after it.
  Invalidate();
  left_ = left;
  top_ = top;
  // Negative sizes are clamped to 0.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  Invalidate();
  Resized();
  if (align_ != alNone && parent_) parent_->Realign();
}

HWND TGraphicControl::DragWindow() const {
  return parent_ && parent_->HandleAllocated() ? parent_->Handle() : nullptr;
}

POINT TGraphicControl::DragScreenToClient(POINT screen) const {
  if (HWND w = DragWindow()) ScreenToClient(w, &screen);
  // Parent client coordinates minus the control's corner.
  return {screen.x - left_, screen.y - top_};
}

void TGraphicControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->Realign();
}

void TGraphicControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Invalidate itself is not used here, since it returns early for a hidden control and hiding
  // must still erase the area.
  if (parent_ && parent_->HandleAllocated()) {
    RECT r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, TRUE);
  }
  if (align_ != alNone && parent_) parent_->Realign();
}

void TGraphicControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Invalidate();
}

TColor TGraphicControl::Color() const {
  // With no parent, the control uses its own colour even when parentColor_ is set.
  return parentColor_ && parent_ ? parent_->Color() : color_;
}

void TGraphicControl::SetColor(TColor color) {
  color_ = color;
  // Setting a colour stops the control following its parent's colour.
  parentColor_ = false;
  Invalidate();
}

void TGraphicControl::SetParentColor(bool parentColor) {
  parentColor_ = parentColor;
  Invalidate();
}

void TGraphicControl::Invalidate() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  RECT r = BoundsRect();
  // Only non-opaque controls erase the background beneath them.
  InvalidateRect(parent_->Handle(), &r, !opaque_);
}

void TGraphicControl::Update() {
  if (parent_ && parent_->HandleAllocated()) UpdateWindow(parent_->Handle());
}

void TGraphicControl::Repaint() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  // A transparent control needs the parent's background repainted under it, so it goes through
  // invalidation; an opaque one is drawn at once.
  if (!opaque_) {
    Invalidate();
    Update();
    return;
  }
  HWND w = parent_->Handle();
  WindowDC dc(w, GetDCEx(w, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN));
  SetViewportOrgEx(dc.Handle(), left_, top_, nullptr);
  IntersectClipRect(dc.Handle(), 0, 0, width_, height_);
  PaintTo(dc.Handle());
}

void TGraphicControl::PaintTo(HDC dc) {
  PaintThrough(canvas_, dc, [this] { Paint(); });
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(this) {
  RegisterOwnClass("TCustomControl");
}

void TCustomControl::FillCreateParams(CreateParams& p) { p.className = "TCustomControl"; }

void TCustomControl::Invalidate() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

void TCustomControl::Repaint() {
  Invalidate();
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TCustomControl::PaintOn(HDC dc) {
  PaintThrough(canvas_, dc, [this] {
    // The control's font is copied on every paint, so font changes take effect on the next paint.
    canvas_.Font()->Assign(Font());
    Paint();
  });
}

LRESULT TCustomControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return FillBackground(reinterpret_cast<HDC>(wp));
    case WM_PAINT:
      // A nonzero wParam is a dc given by the sender; otherwise BeginPaint and EndPaint bracket
      // the painting.
      if (wp) {
        PaintOn(reinterpret_cast<HDC>(wp));
      } else {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        PaintOn(dc);
        EndPaint(Handle(), &ps);
      }
      return 0;
    case WM_PRINTCLIENT:
      PaintOn(reinterpret_cast<HDC>(wp));
      return 0;
    default:
      return TWinControl::WndProc(msg, wp, lp);
  }
}
