// The trace file, messages to the main program and the opening of its views.
#include "Application.h"
#include "ControlForm.h"
#include "ControlMessages.h"
#include "Trace.h"
#include "WinExc32.h"

// On success, traceFailureTold_ is cleared. On EInOutError, only the first failure is kept, and
// none is kept once one has been told, until a write succeeds again. With no step under way, the
// failure is told at once.
void TForm1::Trace(const std::string& text) {
  try {
    WriteTrace(GetCurrentDir() + "\\pellomar.log", text, false, 500000);
    traceFailureTold_ = false;
  } catch (const EInOutError&) {
    if (traceFailureTold_ || traceFailure_) return;
    traceFailure_ = std::current_exception();
    if (steps_ == 0) TellTraceFailure();
  }
}

// steps_ counts nested steps, so a stored trace failure is told only when the outermost step
// returns. If a step throws, the count is restored and the exception passes on without telling.
void TForm1::WithTraceFailuresAfter(const std::function<void()>& step) {
  ++steps_;
  try {
    step();
  } catch (...) {
    --steps_;
    throw;
  }
  if (--steps_ == 0) TellTraceFailure();
}

void TForm1::TellTraceFailure() {
  // Nothing is told while the form is being destroyed. The failure is cleared before it is
  // rethrown, so it is handed to Application->HandleException at most once.
  if (!traceFailure_ || (ComponentState() & csDestroying)) return;
  std::exception_ptr failure = traceFailure_;
  traceFailure_ = nullptr;
  traceFailureTold_ = true;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    Application->HandleException(e);
  }
}

// Every window message runs as a step, so trace failures during its handling are shown after it.
LRESULT TForm1::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  WithTraceFailuresAfter([&] { result = TForm::WndProc(msg, wp, lp); });
  return result;
}

void TForm1::PostToSelf(UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageA(Handle(), message, wParam, lParam);
}

// The target window is found by mainCaption_. sendNow uses SendMsg and otherwise PostMsg is used.
// Returns false when no window is found, and the trace then tells apart a running mainProcess_
// from none.
bool TForm1::SendToMain(UINT message, WPARAM wParam, bool sendNow, LPARAM lParam) {
  msgSendMain->WindowCaption = mainCaption_;
  msgSendMain->MsgVal = static_cast<int32_t>(message);
  msgSendMain->MsgWParam = static_cast<int32_t>(wParam);
  msgSendMain->msgLParam = static_cast<int32_t>(lParam);
  if (msgSendMain->FindTarget()) {
    if (sendNow)
      msgSendMain->SendMsg();
    else
      msgSendMain->PostMsg();
    return true;
  }
  bool running = mainProcess_ && WaitForSingleObject(mainProcess_, 0) == WAIT_TIMEOUT;
  Trace(Format(running ? "********* Halvorn running, no win (default caption, %X,%d,%d)"
                       : "********* Halvorn not running (%X,%d,%d)",
               message, static_cast<int>(wParam), static_cast<int>(lParam)));
  return false;
}

// openingView_, held by FlagScope for the call, makes a nested call return at once.
void TForm1::OpenView(int view) {
  if (openingView_) return;
  // The exit closes the main program: none is opened again behind it,
  // which would be left without a controller.
  if (exiting_) {
    Trace("View not opened: the controller exits");
    return;
  }
  FlagScope opening(openingView_);
  // When the main window exists, the view is changed there. Otherwise the view is stored as
  // Halvorn.inx windowState for the program about to be started, and the start waits up to 30000
  // ms.
  if (SendToMain(WM_TEZ_CHANGE_VIEW, static_cast<WPARAM>(view), false, 1)) {
    SendToMain(WM_TEZ_RECORDER_STATE, PackRecorderState(recorderState_));
    return;
  }
  TIniFile(GetCurrentDir() + "\\Halvorn.inx").WriteInteger("Params", "windowState", view);
  const std::string program = GetCurrentDir() + "\\Halvorn.exe";
  if (mainProcess_) CloseHandle(mainProcess_);
  mainProcess_ = nullptr;
  WinExecAndWaitIdle("\"" + program + "\"", SW_SHOWNORMAL, 30000, mainProcess_);
  Trace(mainProcess_ && WaitForSingleObject(mainProcess_, 1) == WAIT_TIMEOUT
            ? "********* Halvorn opened"
            : "********* PROBLEM OPENING HALVORN");
  // The state is sent synchronously only when the program file exists; otherwise a warning is
  // shown.
  if (FileExists(program))
    SendToMain(WM_TEZ_RECORDER_STATE, PackRecorderState(recorderState_), true);
  else
    MessageBoxA(Handle(), "Problem Opening Basket", Application->Title().c_str(),
                MB_OK | MB_ICONWARNING);
}

void TForm1::mnuFullViewClick() { OpenView(0); }
void TForm1::mnuBasketClick() { OpenView(1); }
// A double-click opens the same view as the Basket item.
void TForm1::TrayIcon1DblClick(TObject*) { OpenView(1); }

// The help page is opened as a web link, with no local page and FindHtmlApp off.
void TForm1::mnuHelp1Click() {
  TezWebLabel1->FindHtmlApp = false;
  TezWebLabel1->WebLink = helpPage_;
  TezWebLabel1->LocalHtmlPage.clear();
  TezWebLabel1->OpenWebLink();
}

void TForm1::mnuAbout1Click() {
  MessageBoxA(Handle(), ProductVersionText().c_str(), "Brindale Version Info", MB_OK);
}
