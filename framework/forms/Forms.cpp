/*
 * Implements forms. The constructor registers the window class and makes the window straight away,
 * at 320×240 and a position the system picks, then reads back where the window landed. A derived
 * form finishes by calling FormCreated. Border style and icons are kept in fields, and ApplyStyle
 * turns them into window styles after each change. WndProc runs the message method registered for
 * a message number, or else FormDefault, which handles closing, minimizing, background, focus and
 * menu messages before the base control does. ShowModal disables the thread's other windows and
 * pumps messages until ModalResult is set or the application ends.
 */
#include "Forms.h"

#include <vector>

#include "Application.h"
#include "Menus.h"

TForm::TForm(TComponent* owner, const char* className, TFormStyle style)
    : TWinControl(owner), className_(className), formStyle_(style) {
  // MDI children have the MDI child's default handling as class procedure.
  RegisterOwnClass(className_, CS_DBLCLKS, formStyle_ == fsMDIChild ? DefMDIChildProcA : DefWindowProcA);
  // Loading starts before the window is made and stays on until the derived form calls
  // FormCreated.
  BeginLoading();
  width_ = 320;
  height_ = 240;
  // CW_USEDEFAULT lets the system choose the position; the real one is read back once the handle
  // exists.
  left_ = CW_USEDEFAULT;
  top_ = CW_USEDEFAULT;
  CreateHandle();
  RECT r;
  GetWindowRect(Handle(), &r);
  left_ = r.left;
  top_ = r.top;
  // The MDI client is made only after the frame's own window exists.
  if (formStyle_ == fsMDIForm) CreateMDIClient();
}

TForm::~TForm() {
  Destroying();
  // Detaching the menus drops their free notifications, so they keep no pointer to this form.
  SetMenu(nullptr);
  SetWindowMenu(nullptr);
  DestroyMDIChild();
  if (OnDestroy) OnDestroy(this);
}

void TForm::FormCreated() {
  EndLoading();
  // Only a form owned directly by the application is passed to SetMainForm.
  if (Owner() == Application) Application->SetMainForm(this);
  if (OnCreate) OnCreate(this);
}

void TForm::FillCreateParams(CreateParams& p) {
  p.className = className_;
  if (formStyle_ == fsMDIChild) {
    TForm* frame = MDIFrame();
    // MDI children show from the start, as the client lists and activates
    // its visible children.
    p.style = WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    p.exStyle = WS_EX_MDICHILD;
    // With no MDI frame found, the child gets no parent window.
    p.parent = frame ? frame->ClientHandle() : nullptr;
    return;
  }
  p.style = WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
  p.exStyle = 0;
  // Forms belong to the application window, as their taskbar entry.
  p.parent = Application->Handle();
  // The taskbar style is added only when the application window exists.
  if (p.parent) p.exStyle |= WS_EX_APPWINDOW;
}

void TForm::ApplyStyle() {
  LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  LONG_PTR ex = GetWindowLongPtrA(Handle(), GWL_EXSTYLE);
  const LONG_PTR frame = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX |
                         WS_MAXIMIZEBOX | WS_BORDER | WS_DLGFRAME | DS_MODALFRAME;
  // Every frame bit is cleared first, so changing from bsSizeable to bsNone leaves no
  // WS_THICKFRAME behind.
  style &= ~frame;
  ex &= ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
  switch (borderStyle_) {
    case bsNone:
      style |= WS_POPUP;
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME;
      ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
    case bsSingle:
    case bsSizeable:
      style |= WS_CAPTION;
      if (borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin) style |= WS_THICKFRAME;
      if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) ex |= WS_EX_TOOLWINDOW;
      break;
  }
  // The help button needs both the system menu and biHelp, and never applies to bsNone.
  if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu) && (borderIcons_ & biHelp))
    ex |= WS_EX_CONTEXTHELP;
  else
    ex &= ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP);
  if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
    style |= WS_SYSMENU;
    // Dialog and tool windows get a system menu but no minimize or maximize box.
    if (borderStyle_ != bsDialog && borderStyle_ != bsToolWindow && borderStyle_ != bsSizeToolWin) {
      if (borderIcons_ & biMinimize) style |= WS_MINIMIZEBOX;
      if (borderIcons_ & biMaximize) style |= WS_MAXIMIZEBOX;
    }
  }
  SetWindowLongPtrA(Handle(), GWL_STYLE, style);
  SetWindowLongPtrA(Handle(), GWL_EXSTYLE, ex);
  // SWP_FRAMECHANGED makes the system recompute and redraw the frame using the new styles.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  ApplyStyle();
}

void TForm::SetBorderIcons(unsigned icons) {
  borderIcons_ = icons;
  ApplyStyle();
}

void TForm::SetFormStyle(TFormStyle style) {
  // If either the old or the new style is an MDI style, the call changes nothing.
  if (style == fsMDIChild || style == fsMDIForm || formStyle_ == fsMDIChild || formStyle_ == fsMDIForm)
    return;
  formStyle_ = style;
  SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TForm::WindowState() const {
  if (IsIconic(Handle())) return wsMinimized;
  if (IsZoomed(Handle())) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  // A hidden form is left alone, because ShowWindow would also show it.
  if (!Visible()) return;
  ShowWindow(Handle(), state == wsMinimized ? SW_MINIMIZE
                       : state == wsMaximized ? SW_MAXIMIZE
                                              : SW_RESTORE);
}

void TForm::SetClientSize(int width, int height) {
  RECT r = {0, 0, width, height};
  // FALSE means the rectangle is grown for border and caption only. For example, a client size of
  // 300×200 becomes the outer size that SetBounds receives.
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(Handle(), GWL_EXSTYLE)));
  SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
}

void TForm::SetMenu(TMainMenu* menu) {
  // Setting the same menu again does nothing, so no second free notification is registered.
  if (menu == menu_) return;
  if (menu_) {
    menu_->RemoveFreeNotification(this);
    menu_->SetWindowHandle(nullptr);
  }
  menu_ = menu;
  if (menu_) menu_->FreeNotification(this);
  // Without a handle yet, only the field and the notification change.
  if (Handle()) {
    ::SetMenu(Handle(), menu_ ? menu_->Handle() : nullptr);
    if (menu_) menu_->SetWindowHandle(Handle());
    SetMDIMenu();
    DrawMenuBar(Handle());
  }
}

void TForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // A menu that is being freed is also taken off the window, so the bar never shows a destroyed
  // menu.
  if (operation == opRemove && component == menu_) {
    menu_ = nullptr;
    if (Handle()) ::SetMenu(Handle(), nullptr);
  }
  if (operation == opRemove && component == windowMenu_) {
    windowMenu_ = nullptr;
    SetMDIMenu();
  }
}

void TForm::Show() {
  // OnShow fires only when the form goes from hidden to shown.
  bool wasVisible = Visible();
  ShowWindow(Handle(), SW_SHOW);
  // The MDI client is asked to make this child the active one.
  if (formStyle_ == fsMDIChild && GetParent(Handle()))
    SendMessageA(GetParent(Handle()), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Handle()), 0);
  if (formStyle_ == fsStayOnTop)
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!wasVisible && OnShow) OnShow(this);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

namespace {
struct Disabled {
  HWND except;
  std::vector<HWND> windows;
};
// Records only the windows it disabled itself, so that they alone are enabled again afterwards.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK DisableOne(HWND w, LPARAM lp) {
  auto* d = reinterpret_cast<Disabled*>(lp);
  if (w != d->except && IsWindowVisible(w) && IsWindowEnabled(w)) {
    d->windows.push_back(w);
    EnableWindow(w, FALSE);
  }
  return TRUE;
}
}  // namespace

int TForm::ShowModal() {
  // The form's own handle is exempt, so the modal form stays enabled.
  Disabled disabled{Handle(), {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  ModalResult = mrNone;
  modal_ = true;
  Show();
  SetForegroundWindow(Handle());
  while (ModalResult == mrNone && !Application->Terminated()) Application->HandleMessage();
  modal_ = false;
  // Windows destroyed during the modal loop are skipped.
  for (HWND w : disabled.windows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  Hide();
  return ModalResult;
}

void TForm::Close() {
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  // Setting ModalResult is what ends the ShowModal loop.
  if (modal_) ModalResult = mrCancel;
  Hide();
}

void TForm::SetMessageMethod(UINT msg, TMessageMethod method) { methods_[msg] = std::move(method); }

void TForm::DefaultHandler(TMessage& msg) { msg.Result = FormDefault(msg.Msg, msg.WParam, msg.LParam); }

LRESULT TForm::FormDefault(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before comparing.
      if ((wp & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == this) {
        Application->Minimize();
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
      // Returning 1 reports the background as erased.
      return 1;
    }
    case WM_ACTIVATE:
      // The focus goes back to the control that had it.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && RestoreFocus()) return 0;
      break;
    case WM_COMMAND:
      // A zero lParam and zero notification code mark a menu command, not one from a control.
      if (menu_ && lp == 0 && HIWORD(wp) == 0 && menu_->DispatchCommand(LOWORD(wp))) return 0;
      break;
    case WM_INITMENUPOPUP:
      if (menu_ && menu_->DispatchPopup(reinterpret_cast<HMENU>(wp))) return 0;
      break;
    case WM_ENTERMENULOOP:  // wParam TRUE: a popup's loop, not the bar's
      // One loop object exists per menu-bar loop and is dropped on WM_EXITMENULOOP.
      if (menu_ && !wp && !menuLoop_) menuLoop_ = std::make_unique<TMenuLoop>(menu_);
      break;
    case WM_EXITMENULOOP:
      if (!wp) menuLoop_.reset();
      break;
    case WM_MENUSELECT:
      if (menu_) MenuSelectHint({menu_}, wp, lp);
      break;
    case WM_HELP:
      if (menu_ && MenuItemHelp({menu_}, *reinterpret_cast<HELPINFO*>(lp))) return TRUE;
      break;
    default:
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  auto it = methods_.find(msg);
  if (it == methods_.end()) return FormDefault(msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  // The method is copied because it may replace its own map entry while running, which would
  // destroy the function being called.
  TMessageMethod method = it->second;  // the method may replace itself
  method(m);
  return m.Result;
}
