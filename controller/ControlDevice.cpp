// The device program: started beside the controller, told the port and
// enabled; ended on exit and before each restart.
#include "Application.h"
#include "ControlForm.h"
#include "ControlMessages.h"
#include "WinExc32.h"

namespace {

const char kCaddrelCaption[] = "BrindaleCaddrel";

// Handles messages until done() holds or the time is up.
template <class Done>
void ProcessMessagesUntil(DWORD ms, Done done) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < ms) {
    Application->ProcessMessages();
    Sleep(10);
  }
}

}  // namespace

void TForm1::PostToCaddrel(UINT message, WPARAM wParam, LPARAM lParam) {
  msgSendCaddrel->WindowCaption = kCaddrelCaption;
  msgSendCaddrel->MsgVal = static_cast<int32_t>(message);
  msgSendCaddrel->MsgWParam = static_cast<int32_t>(wParam);
  msgSendCaddrel->msgLParam = static_cast<int32_t>(lParam);
  msgSendCaddrel->PostMsg();
}

void TForm1::StartCaddrel() {
  if (exiting_) return;
  msgSendCaddrel->WindowCaption = kCaddrelCaption;
  // A device program already running (started by someone else, or left
  // from before) is registered with as one started here.
  if (msgSendCaddrel->FindTarget()) {
    RegisterWithCaddrel();
    return;
  }
  if (caddrelProcess_) CloseHandle(caddrelProcess_);
  caddrelProcess_ = nullptr;
  const std::string program = GetCurrentDir() + "\\" + driverName_;
  WinExecAndWaitIdle("\"" + program + "\"", showCaddrel_ == 1 ? SW_SHOWMINNOACTIVE : SW_HIDE,
                     10000, caddrelProcess_);
  if (!caddrelProcess_) {
    Trace("Device program not started: " + program);
    return;
  }
  ProcessMessagesUntil(10000,
                       [this] { return exiting_ || msgSendCaddrel->FindTarget() != nullptr; });
  // The exit began meanwhile (the wait takes messages): the program just
  // started is ended with the rest.
  if (exiting_) {
    StopCaddrel();
    return;
  }
  if (!msgSendCaddrel->FindTarget()) {
    Trace("Device program shows no window");
    return;
  }
  RegisterWithCaddrel();
}

void TForm1::RestartCaddrel() {
  // A restart asked for while one runs (its waits take messages) follows
  // it, at the next schedule check.
  if (caddrelRestarting_) {
    caddrelRestartWaiting_ = true;
    return;
  }
  FlagScope restarting(caddrelRestarting_);
  StopCaddrel();
  StartCaddrel();
}

void TForm1::RegisterWithCaddrel() {
  const WPARAM self = reinterpret_cast<WPARAM>(Handle());
  PostToCaddrel(WM_TEZ_DEVICE_REGISTER, self, 0);
  PostToCaddrel(WM_TEZ_DEVICE_COMMAND, 10, mediaComPort_);
  if (mdSetEnabled_ == 1) PostToCaddrel(WM_TEZ_DEVICE_COMMAND, 510, 0);
}

void TForm1::StopCaddrel() {
  PostToCaddrel(WM_TEZ_DEVICE_UNREGISTER, reinterpret_cast<WPARAM>(Handle()), 0);
  PostToCaddrel(WM_TEZ_DEVICE_COMMAND, 20, 0);
  if (msgSendCaddrel->FindTarget()) {
    PostToCaddrel(WM_CANCELMODE, 0, 0);
    PostToCaddrel(WM_CLOSE, 0, 0);
    ProcessMessagesUntil(10000, [this] { return msgSendCaddrel->FindTarget() == nullptr; });
  }
  // A device program that hangs is ended now, also one that another
  // program started: a new one must not find its window and register with
  // a program about to go, and none is left behind at exit.
  HWND window = msgSendCaddrel->FindTarget();
  HANDLE process = caddrelProcess_;
  bool own = process != nullptr;
  if (window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    if (!own || id != GetProcessId(process)) {
      own = false;
      process = id ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id) : nullptr;
    }
  } else if (own && WaitForSingleObject(process, 5000) != WAIT_TIMEOUT) {
    // Closed and gone, or closing.
    return;
  }
  if (process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    Trace("Device program ended by force");
  }
  if (process && !own) CloseHandle(process);
}
