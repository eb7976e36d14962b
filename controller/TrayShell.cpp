/*
 * Shows one icon in the shell's notification area and turns the shell's callbacks into component
 * events. A hidden tool window carries this object in its user data: TrayWndProc passes the
 * callback message and "TaskbarCreated" to WndProc, which forwards mouse codes to HandleMouse.
 * Show, Hide, IconChanged and FrameStep each fill a NOTIFYICONDATAA and call Shell_NotifyIconA
 * under lock_. The animation thread calls FrameStep every Interval ms to step through icons_. A
 * right click opens the popup menu, and a double click runs its default item.
 */
#include "TrayShell.h"

#include <cstring>

#include "Application.h"
#include "Forms.h"

namespace {

const char kTrayClass[] = "TTrayIconWindow";

// Sent to every top-level window when the shell (re)starts its taskbar.
UINT TaskbarCreatedMessage() {
  // Registered once, and the same id is used for every window. It is 0 if registration fails,
  // which WndProc checks for.
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

LRESULT CALLBACK TrayWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* icon = reinterpret_cast<TTrayIcon*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  // Messages that arrive before the user data is set, or after it is cleared, have no icon and get
  // default handling.
  if (!icon || (msg != WM_TRAY_NOTIFY && msg != TaskbarCreatedMessage()))
    return DefWindowProcA(w, msg, wp, lp);
  // An exception from an event handler must not leave the window procedure, so it goes to the
  // application's handler and the message counts as handled.
  try {
    return icon->WndProc(msg, wp, lp);
  } catch (const std::exception& e) {
    Application->HandleException(e);
    return 0;
  }
}

// Holds lock_ for one scope. A critical section can be re-entered by the thread that owns it, so
// IconChanged can hold it and still call Show or Hide.
class Guard {
 public:
  explicit Guard(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~Guard() { LeaveCriticalSection(cs_); }

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace

// running_ is a manual-reset event that starts signalled, so the thread starts unpaused. wake_ is
// an auto-reset event that starts unsignalled and only cuts a sleep short.
TTrayAnimThread::TTrayAnimThread(TTrayIcon* owner)
    : owner_(owner),
      running_(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

TTrayAnimThread::~TTrayAnimThread() {
  CloseHandle(running_);
  CloseHandle(wake_);
}

void TTrayAnimThread::Unlink() { owner_ = nullptr; }
void TTrayAnimThread::Pause() { ResetEvent(running_); }
void TTrayAnimThread::Continue() { SetEvent(running_); }

// Both events are set after the flag so that a wait at the pause or in the sleep returns, and the
// loop then sees Terminated.
void TTrayAnimThread::Stop() {
  Terminate();
  SetEvent(running_);
  SetEvent(wake_);
}

// Each pass waits while paused, sleeps Interval ms on wake_, then steps one frame. An interval of
// 0 or less becomes 1 ms. A signalled wake_ skips the step and the next pass checks the flag
// again.
void TTrayAnimThread::Execute() {
  while (!Terminated()) {
    WaitForSingleObject(running_, INFINITE);  // paused here, holding nothing
    if (Terminated()) break;
    // The icon outlives this thread: it waits for it when animation ends.
    TTrayIcon* owner = owner_;
    if (!owner || Application->Terminated()) break;
    DWORD interval = static_cast<DWORD>(owner->Interval() > 0 ? owner->Interval() : 1);
    if (WaitForSingleObject(wake_, interval) != WAIT_TIMEOUT || Terminated()) continue;
    owner->FrameStep();
  }
}

// The window class is registered once per process by the static. The window is a zero-sized popup
// tool window, so it shows neither on screen nor in the taskbar.
TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner) {
  InitializeCriticalSection(&lock_);
  static ATOM registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TrayWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTrayClass;
    return RegisterClassA(&wc);
  }();
  (void)registered;
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kTrayClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  icon_.OnChange = [this](TObject*) { IconChanged(); };
  icons_.SetNotify([this](TIconList*, void*) { IconChanged(); }, nullptr);
}

// Destroying makes IconChanged return at once. SetAnimated(false) stops the thread and waits for
// it before the icon, the window and the lock go. The user data is cleared before DestroyWindow,
// so late messages get default handling.
TTrayIcon::~TTrayIcon() {
  Destroying();
  icon_.OnChange = nullptr;
  icons_.SetNotify(nullptr, nullptr);
  SetAnimated(false);
  Hide();
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  DeleteCriticalSection(&lock_);
}

void TTrayIcon::Loaded() {
  TComponent::Loaded();
  // SetActive only stores the flag while loading, so the icon is shown here once loading ends, and
  // never at design time.
  if (active_ && !(ComponentState() & csDesigning)) Show();
}

std::string TTrayIcon::ShortHint() const {
  // For "Ready|Waiting for data" this gives "Ready". Without a "|", find returns npos and the
  // whole hint is kept.
  std::string tip = hint_.substr(0, hint_.find('|'));
  // 63 characters plus the terminator fill the 64-byte tip of the first layout.
  return tip.size() > 63 ? tip.substr(0, 63) : tip;
}

HICON TTrayIcon::CurrentIcon() {
  if (animated_ && icons_.GetCount() > 0) {
    // frame_ starts at -1 and can lie beyond a list that has shrunk, so it is clamped into the
    // list.
    int i = frame_;
    if (i < 0) i = 0;
    if (i >= icons_.GetCount()) i = icons_.GetCount() - 1;
    return icons_.Get(i)->Handle();
  }
  return icon_.Handle();
}

void TTrayIcon::FillData(NOTIFYICONDATAA& data) {
  std::memset(&data, 0, sizeof data);
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;  // the first layout: 88 bytes on 32 bits
  data.hWnd = window_;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = CurrentIcon();
  std::string tip = ShortHint();
  // Copies at most 64 bytes, terminator included, because ShortHint caps the text.
  std::memcpy(data.szTip, tip.c_str(), tip.size() + 1);
}

void TTrayIcon::Show() {
  // Any earlier icon is removed first, so NIM_ADD never adds a second one. If there is no handle,
  // the icon stays removed and added_ stays false.
  Hide();
  Guard guard(&lock_);
  if (!CurrentIcon()) return;
  NOTIFYICONDATAA data;
  FillData(data);
  added_ = Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
  if (added_ && ShortHint().empty()) Shell_NotifyIconA(NIM_MODIFY, &data);
  if (thread_) thread_->Continue();
}

void TTrayIcon::Hide() {
  Guard guard(&lock_);
  NOTIFYICONDATAA data;
  FillData(data);
  if (added_) Shell_NotifyIconA(NIM_DELETE, &data);
  // The button flags are cleared so that a button released after a re-show does not count as a
  // click.
  added_ = leftDown_ = rightDown_ = false;
  if (thread_) thread_->Pause();
}

void TTrayIcon::IconChanged() {
  if (ComponentState() & csDestroying) return;
  // The animation thread reads the flag under the lock.
  Guard guard(&lock_);
  // An emptied list ends the animation flag only; the thread itself is ended by the next
  // SetAnimated.
  if (icons_.GetCount() == 0) animated_ = false;
  if (added_) {
    if (!CurrentIcon()) {
      Hide();
      return;
    }
    NOTIFYICONDATAA data;
    FillData(data);
    Shell_NotifyIconA(NIM_MODIFY, &data);
  } else if (active_ || (ShowDesign && (ComponentState() & csDesigning))) {
    Show();
  }
}

// The flag is always stored. Outside loading the icon is shown or removed at once.
void TTrayIcon::SetActive(bool active) {
  active_ = active;
  if (ComponentState() & csLoading) return;
  if (active)
    Show();
  else
    Hide();
}

void TTrayIcon::SetHint(const std::string& hint) {
  {
    // The animation thread reads the hint for the tip under the lock.
    Guard guard(&lock_);
    // An unchanged hint causes no refresh. The lock is released before IconChanged, which takes it
    // again.
    if (hint == hint_) return;
    hint_ = hint;
  }
  IconChanged();
}

// The lock is held for the whole update, so FrameStep waits. Begin and End must be called in pairs
// on the same thread.
void TTrayIcon::BeginIconsUpdate() {
  EnterCriticalSection(&lock_);
  icons_.BeginUpdate();
}

void TTrayIcon::EndIconsUpdate() {
  icons_.EndUpdate();
  LeaveCriticalSection(&lock_);
}

void TTrayIcon::SetAnimated(bool animated) {
  if (animated && icons_.GetCount() == 0) animated = false;
  // An animation turned off by an emptied list still has its thread: it is
  // ended here, before any new one starts.
  if (animated == animated_ && (animated_ || !thread_)) return;
  TTrayAnimThread* stopping = nullptr;
  {
    Guard guard(&lock_);
    if (thread_) {
      stopping = thread_;
      thread_->Unlink();
      thread_->Stop();
      thread_ = nullptr;
    }
    animated_ = animated;
    if (animated) {
      thread_ = new TTrayAnimThread(this);
      // A thread started while the icon is hidden waits at its pause until Show calls Continue.
      if (!added_) thread_->Pause();
      thread_->Resume();
    }
    frame_ = 0;
  }
  // Outside the lock: a step waiting for it sees no thread and ends.
  if (stopping) {
    // The thread's events are only closed after it has ended.
    stopping->WaitFor();
    delete stopping;
  }
  // Shows the single icon again, or frame 0 of the new animation.
  IconChanged();
}

void TTrayIcon::FrameStep() {
  Guard guard(&lock_);
  // A step that got the lock after SetAnimated unlinked its thread finds thread_ cleared and
  // changes nothing.
  if (!animated_ || !thread_) return;
  int count = icons_.GetCount();
  if (count == 0) return;
  int next = frame_ + 1;
  // With 3 frames, frame 2 gives next 3, which wraps to 0.
  frame_ = next >= count ? 0 : next;
  if (added_) {
    NOTIFYICONDATAA data;
    FillData(data);
    Shell_NotifyIconA(NIM_MODIFY, &data);
  }
}

LRESULT TTrayIcon::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // msg != 0 keeps a failed registration from matching a zero message.
  if (msg == TaskbarCreatedMessage() && msg != 0) {
    // A restarted shell has lost the icon: it is added again.
    if (active_ && !(ComponentState() & csDesigning)) Show();
    return 0;
  }
  if (msg != WM_TRAY_NOTIFY) return DefWindowProcA(window_, msg, wp, lp);
  // In the first layout, lParam carries the mouse message that occurred over the icon.
  HandleMouse(static_cast<UINT>(lp));
  return 0;
}

void TTrayIcon::HandleMouse(UINT mouse) {
  POINT p;
  // The event coordinates are the cursor's screen position when the callback is handled, not the
  // position in any window.
  GetCursorPos(&p);
  TShiftState shift = KeyboardShiftState();
  switch (mouse) {
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(this, shift, p.x, p.y);
      break;
    case WM_LBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, mbLeft, shift | ssLeft, p.x, p.y);
      leftDown_ = true;
      break;
    case WM_LBUTTONUP:
      // A click needs a button press seen since the icon was last shown. The click comes before
      // OnMouseUp.
      if (leftDown_) {
        leftDown_ = false;
        Click(false);
      }
      if (OnMouseUp) OnMouseUp(this, mbLeft, shift, p.x, p.y);
      break;
    case WM_LBUTTONDBLCLK:
      DblClick();
      if (OnMouseDown) OnMouseDown(this, mbLeft, shift | ssDouble, p.x, p.y);
      break;
    case WM_RBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, mbRight, shift, p.x, p.y);
      rightDown_ = true;
      break;
    case WM_RBUTTONUP:
      if (rightDown_) {
        rightDown_ = false;
        Click(true);
      }
      if (OnMouseUp) OnMouseUp(this, mbRight, shift, p.x, p.y);
      break;
    case WM_RBUTTONDBLCLK:
      if (OnMouseDown) OnMouseDown(this, mbRight, ssDouble, p.x, p.y);
      break;
    case WM_MBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, mbMiddle, shift, p.x, p.y);
      break;
    case WM_MBUTTONUP:
      if (OnMouseUp) OnMouseUp(this, mbMiddle, shift | ssMiddle, p.x, p.y);
      break;
    case WM_MBUTTONDBLCLK:
      if (OnMouseDown) OnMouseDown(this, mbMiddle, ssDouble, p.x, p.y);
      break;
    default:
      break;
  }
}

void TTrayIcon::SetPopupMenu(TPopupMenu* menu) {
  // Free notification makes Notification clear popupMenu_ when the menu is destroyed.
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TTrayIcon::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TTrayIcon::Click(bool right) {
  // A right click opens an auto-popup menu instead of OnClick. Every other click, including a
  // right click without such a menu, calls OnClick.
  if (right && active_ && popupMenu_ && popupMenu_->AutoPopup &&
      !(ComponentState() & csDesigning)) {
    DoPopup();
    return;
  }
  if (OnClick) OnClick(this);
}

void TTrayIcon::DblClick() {
  if (popupMenu_) {
    TMenuItem* items = popupMenu_->Items();
    // The first default item that is enabled runs, and OnDblClick is then skipped.
    for (int i = 0; i < items->Count(); ++i) {
      TMenuItem* item = items->Items(i);
      if (item->Default() && item->Enabled()) {
        item->Click();
        return;
      }
    }
  }
  if (OnDblClick) OnDblClick(this);
}

void TTrayIcon::DoPopup() {
  HWND active = GetActiveWindow();
  if (!active) active = Application->Handle();
  // WM_CANCELMODE ends any mouse capture or menu of the active window before the popup opens.
  if (active) SendMessageA(active, WM_CANCELMODE, 0, 0);
  // The hidden window is brought to the foreground and the queue is run, so that a click elsewhere
  // closes the menu. This is done again afterwards, also when Popup throws.
  BringWindowToFront(window_, false);
  Application->ProcessMessages();
  POINT p;
  GetCursorPos(&p);
  popupMenu_->PopupComponent = this;
  try {
    popupMenu_->Popup(p.x, p.y);
  } catch (...) {
    BringWindowToFront(window_, false);
    throw;
  }
  BringWindowToFront(window_, false);
}

// Returns 0 for a disabled window. Without restore it returns SetForegroundWindow's result. With
// restore, a window that is not maximized is restored, and the handle that had the focus before is
// returned.
LRESULT TTrayIcon::BringWindowToFront(HWND window, bool restore) {
  if (!IsWindowEnabled(window)) return 0;
  BOOL result = SetForegroundWindow(window);
  if (!restore) return result;
  if (!IsWindowVisible(window)) return 0;
  if (!IsZoomed(window)) SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  return reinterpret_cast<LRESULT>(SetFocus(window));
}
