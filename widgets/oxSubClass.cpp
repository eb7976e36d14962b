/*
 * Lets a component see each window message after the original handler has produced its result, and
 * lets it adjust that result. In control mode it wraps the control's WindowProc method. In window
 * mode it swaps the window's procedure for a small executable stub that passes the object, in
 * place of the handle, to one static procedure. When a hooked control's window is destroyed, a
 * timer polls for the control's next handle and hooks it again. TMenuFormSubclass runs in control
 * mode on a form, sends menu messages to the menu routines, and registers itself in a process-wide
 * list so that Of can find it.
 */
#include "oxSubClass.h"

#include <algorithm>
#include <cstring>

#include "Application.h"
#include "Forms.h"
#include "oxMenus.h"

namespace {

const char* const SNotOwner = "Not a valid Window";
const char* const SOutOfResources = "Windows Resources Exhausted";
// The timer ticks about every 250 ms. With 11 tries, a control that never gets a handle stops the
// polling on the 11th tick, roughly 2.75 s after WM_DESTROY.
constexpr UINT kRehookInterval = 250;
constexpr int kRehookTries = 11;

// A window procedure bound to one object: a few instructions that put the
// object in place of the window handle and jump to the shared procedure.
void* MakeBoundProc(void* object, WNDPROC proc) {
  // The longest sequence written is 22 bytes (64-bit), so 32 bytes is enough. Each call commits
  // its own allocation, which is released in Unhook.
  void* code = VirtualAlloc(nullptr, 32, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (!code) return nullptr;
  auto* p = static_cast<uint8_t*>(code);
#if defined(_WIN64)
  // mov rcx, object; mov rax, proc; jmp rax
  const auto o = reinterpret_cast<uint64_t>(object), f = reinterpret_cast<uint64_t>(proc);
  p[0] = 0x48; p[1] = 0xB9; std::memcpy(p + 2, &o, 8);
  p[10] = 0x48; p[11] = 0xB8; std::memcpy(p + 12, &f, 8);
  p[20] = 0xFF; p[21] = 0xE0;
#else
  // mov dword ptr [esp+4], object; jmp proc
  const auto o = reinterpret_cast<uint32_t>(object);
  // The relative jump offset is counted from the end of the 13-byte sequence, which is why p + 13
  // is used.
  const auto rel = static_cast<int32_t>(reinterpret_cast<intptr_t>(proc) -
                                        reinterpret_cast<intptr_t>(p + 13));
  p[0] = 0xC7; p[1] = 0x44; p[2] = 0x24; p[3] = 0x04; std::memcpy(p + 4, &o, 4);
  p[8] = 0xE9; std::memcpy(p + 9, &rel, 4);
#endif
  // The bytes were just written as data. Flushing makes the processor run them rather than
  // anything stale at that address.
  FlushInstructionCache(GetCurrentProcess(), code, 32);
  return code;
}

std::vector<TMenuFormSubclass*>& FormHooks() {
  // The list is allocated and never deleted, so it outlives static destruction and late-destroyed
  // hooks can still remove themselves.
  static auto* hooks = new std::vector<TMenuFormSubclass*>;
  return *hooks;
}

}  // namespace

ToxBaseSubClass::ToxBaseSubClass(TComponent* owner) : TComponent(owner) {}

ToxBaseSubClass::~ToxBaseSubClass() {
  // Must come before Unhook, which frees the bound procedure only when csDestroying is set.
  Destroying();
  Unhook();
  delete rehook_;
  if (control_) control_->RemoveFreeNotification(this);
}

void ToxBaseSubClass::HookMessage(UINT, WPARAM, LPARAM, LRESULT&) {}

void ToxBaseSubClass::SetActive(bool active) {
  if (active == active_) return;
  if (active)
    Hook();
  else
    Unhook();
}

void ToxBaseSubClass::SetControlMode(bool controlMode) {
  if (controlMode == controlMode_) return;
  // Settings are changed while unhooked, then the previous active state is restored.
  const bool was = active_;
  Unhook();
  controlMode_ = controlMode;
  if (was) Hook();
}

void ToxBaseSubClass::SetWindow(HWND window) {
  const bool was = active_;
  Unhook();
  window_ = window;
  if (was) Hook();
}

void ToxBaseSubClass::SetControl(TWinControl* control) {
  if (control == control_) return;
  const bool was = active_;
  Unhook();
  if (control_) control_->RemoveFreeNotification(this);
  control_ = control;
  if (control_) control_->FreeNotification(this);
  window_ = control_ ? control_->Handle() : nullptr;
  if (was) Hook();
  // Runs even when the hook is inactive.
  Retargeted();
}

void ToxBaseSubClass::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Once the control is freed, neither Unhook nor a later timer tick may touch it.
  if (operation == opRemove && component == control_) {
    Unhook();
    if (rehook_) rehook_->SetEnabled(false);
    control_ = nullptr;
    window_ = nullptr;
  }
}

void ToxBaseSubClass::Hook() {
  if (active_) return;
  if (controlMode_) {
    if (!control_) return;
    // Unhook restores this method. The wrapper calls it first, or DispatchDefault if it is empty,
    // so HookMessage sees the final result.
    savedMethod_ = control_->WindowProc;
    TWinControl* c = control_;
    control_->WindowProc = [this, c](UINT msg, WPARAM wp, LPARAM lp) {
      LRESULT result = savedMethod_ ? savedMethod_(msg, wp, lp) : c->DispatchDefault(msg, wp, lp);
      HookMessage(msg, wp, lp, result);
      return result;
    };
    active_ = true;
    return;
  }
  if (control_) window_ = control_->Handle();
  if (!window_ || !IsWindow(window_)) throw ENotOwnerError(SNotOwner);
  // The stub is built once per object and reused across hook cycles.
  if (!thunk_) thunk_ = MakeBoundProc(this, reinterpret_cast<WNDPROC>(BoundProc));
  if (!thunk_) throw EOutOfResources(SOutOfResources);
  // The previous procedure is kept both for chaining every message and for restoring on unhook.
  oldProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(thunk_)));
  active_ = true;
}

void ToxBaseSubClass::Unhook() {
  if (active_) {
    if (controlMode_) {
      if (control_) control_->WindowProc = savedMethod_;
      savedMethod_ = nullptr;
    } else if (window_ && IsWindow(window_) &&
               GetWindowLongPtrA(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(thunk_)) {
      // Runs only if the stub is still the window's procedure. If another subclass has chained on
      // top, the chain is left alone, and the stub keeps forwarding with HookMessage skipped.
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    }
    active_ = false;
  }
  // The bound procedure lives as long as the object: a hook chained
  // behind it may still call it.
  if (thunk_ && (ComponentState() & csDestroying)) {
    if (window_ && IsWindow(window_) &&
        GetWindowLongPtrA(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(thunk_))
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    VirtualFree(thunk_, 0, MEM_RELEASE);
    thunk_ = nullptr;
  }
}

// self here is the object pointer that the stub stored, not a window handle.
LRESULT CALLBACK ToxBaseSubClass::BoundProc(HWND self, UINT msg, WPARAM wp, LPARAM lp) {
  return reinterpret_cast<ToxBaseSubClass*>(self)->WindowMessage(msg, wp, lp);
}

LRESULT ToxBaseSubClass::WindowMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Copies are taken first because the original procedure may unhook and change these fields
  // during the call.
  HWND w = window_;
  WNDPROC old = oldProc_;
  LRESULT result = old ? CallWindowProcA(old, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  if (!active_) return result;
  try {
    HookMessage(msg, wp, lp, result);
  } catch (const std::exception& e) {
    // Exceptions are stopped here so none escapes through the system's window procedure.
    Application->HandleException(e);
  }
  if (msg == WM_DESTROY && control_) {
    // The control makes a new window later: hook that one when it comes.
    rehookActive_ = active_;
    rehookTicks_ = 0;
    if (!rehook_) {
      rehook_ = new TTimer(nullptr);
      rehook_->SetInterval(kRehookInterval);
      rehook_->SetOnTimer([this](TObject*) { RehookTick(); });
    }
    rehook_->SetEnabled(true);
  }
  // WM_NCDESTROY is the window's last message, so the handle is dropped and the hook marked off.
  if (msg == WM_NCDESTROY) {
    active_ = false;
    window_ = nullptr;
  }
  return result;
}

// The timer stays with the hook and is only stopped here: freeing it
// inside its own tick would leave the timer's window procedure running on
// freed memory.
void ToxBaseSubClass::RehookTick() {
  if (!control_) {
    rehook_->SetEnabled(false);
    return;
  }
  // Example: while no handle appears, ticks 1–10 return here. On tick 11 the count reaches 11 and
  // polling stops.
  if (!control_->HandleAllocated() && ++rehookTicks_ < kRehookTries) return;
  rehook_->SetEnabled(false);
  if (!control_->HandleAllocated()) return;  // no window came: the hook stays off
  window_ = control_->Handle();
  if (rehookActive_) Hook();
}

// Control mode is set first, so SetActive wraps WindowProc instead of needing a live window
// handle.
TMenuFormSubclass::TMenuFormSubclass(TWinControl* form) : ToxBaseSubClass(nullptr) {
  SetControlMode(true);
  SetControl(form);
  SetActive(true);
  FormHooks().push_back(this);
}

TMenuFormSubclass::~TMenuFormSubclass() {
  auto& hooks = FormHooks();
  // Removes every entry for this object.
  hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

TMenuFormSubclass* TMenuFormSubclass::Of(TWinControl* form) {
  // Linear search; the first hook registered for the form wins.
  for (TMenuFormSubclass* h : FormHooks())
    if (h->Control() == form) return h;
  return nullptr;
}

void TMenuFormSubclass::Retargeted() {
  if (Control() && Control()->HandleAllocated()) DrawMenuBar(Control()->Handle());
}

void TMenuFormSubclass::HookMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Null when the control is not a TForm, in which case WM_INITMENU does nothing.
  TForm* form = dynamic_cast<TForm*>(Control());
  switch (msg) {
    case WM_INITMENUPOPUP:
      NoteMenuOpened(reinterpret_cast<HMENU>(wp));
      // Cleared on each popup and set again by WM_MENUSELECT.
      menuSelected_ = false;
      break;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      // The result is overridden with 1 only when the menu code handled the item.
      if (Control() && ToxMenuItemMessage(Control()->Handle(), msg, lp)) result = 1;
      break;
    case WM_INITMENU:
      if (auto* menu = form ? dynamic_cast<ToxMenu*>(form->Menu()) : nullptr) {
        menu->PrepareItems(menu->Data().changed);
        // Cleared after use, so the next menu opening sees a change only if one happens in
        // between.
        menu->Data().changed = false;
        if (menu->Style() != oxmNormal) ToxPrepareWindowMenu(menu, form);
      }
      break;
    case WM_EXITMENULOOP:
      ToxReleaseWindowMenuItems();
      break;
    case WM_WININICHANGE:
      ToxMenuMetricsChanged();
      break;
    case WM_MENUSELECT:
      menuSelected_ = true;
      break;
    case WM_MENUCHAR:
      // A nonzero answer replaces the default result; zero keeps it.
      if (LRESULT r = ToxMenuChar(static_cast<char>(LOWORD(wp)), reinterpret_cast<HMENU>(lp))) result = r;
      break;
    default:
      break;
  }
}

