/*
 * Runs the software update check as a chain of window messages posted to the host form. A timer or
 * a user request starts a check request (httpState_ 1). RequestDone or a refusal posts
 * WM_TEZ_UPDATE_RESPONSE, and the reply's evaluation may post WM_TEZ_UPDATE_SHOW for a modal
 * offer. Accepting the offer sends a prepare request (state 2), and a good prepare reply starts
 * the updater. The progress timer enforces TimeOutDelay from countStart_. busy_ keeps checks from
 * overlapping, and End makes every later step do nothing.
 */
#include "UpdateCheck.h"

#include <algorithm>

#include "SysUtils.h"
#include "UpdateMessages.h"
#include "UpdateText.h"
#include "Utils.h"
#include "WinExc32.h"

namespace {

const char kNoConnection[] =
    "Connection to Brindale server, which is required to complete the update\r\nprocess, could "
    "not be established.\n\rPlease make sure that you are connected to the Internet and try "
    "again.";

// The service's reply is a few hundred bytes: a longer one is a wrong one.
constexpr int64_t kMaxReplyBytes = 65536;

}  // namespace

// Timer and client events run through AsStep; the host's message handlers are called directly.
TUpdateCheck::TUpdateCheck(TForm* host, THttpClient* client, TTimer* startUpDelay,
                           TTimer* progress)
    : host_(host), client_(client), startUpDelay_(startUpDelay), progress_(progress) {
  startUpDelay_->SetOnTimer([this](TObject*) { AsStep([this] { StartUpDelayTimer(); }); });
  progress_->SetOnTimer([this](TObject*) { AsStep([this] { ProgressTimer(); }); });
  client_->OnDocEnd = [this](TObject*) {
    AsStep([this] {
      progress_->SetEnabled(false);
      docEnded_ = true;
      Log("HttpClient1DocEnd");
    });
  };
  client_->OnRequestDone = [this](TObject*, THttpRequest, int error) {
    AsStep([this, error] { RequestDone(error); });
  };
  client_->OnDocData = [this](TObject*, const char*, int) { AsStep([this] { ReplyData(); }); };
  host_->SetMessageMethod(WM_TEZ_UPDATE_START,
                          [this](TMessage&) { OnStartCheckForUpdateMessage(); });
  host_->SetMessageMethod(WM_TEZ_UPDATE_END, [this](TMessage&) { OnEndCheckForUpdateMessage(); });
  host_->SetMessageMethod(WM_TEZ_UPDATE_CANCEL,
                          [this](TMessage&) { OnCancelCheckForUpdateMessage(); });
  host_->SetMessageMethod(WM_TEZ_UPDATE_SHOW, [this](TMessage&) { OnShowUpdateDialog(); });
  host_->SetMessageMethod(WM_TEZ_UPDATE_RESPONSE, [this](TMessage&) { OnProcessUpdateResponse(); });
  host_->SetMessageMethod(WM_TEZ_USER_UPDATE_CHECK,
                          [this](TMessage&) { OnUserCheckForUpdateMessage(); });
  host_->SetMessageMethod(WM_TEZ_UPDATE_OFFLINE,
                          [this](TMessage&) { OnUpdateDisconnectedMessage(); });
}

// The host's handlers are replaced by empty ones, so later update messages no longer reach this
// object.
TUpdateCheck::~TUpdateCheck() {
  for (UINT msg : {WM_TEZ_UPDATE_START, WM_TEZ_UPDATE_END, WM_TEZ_UPDATE_CANCEL,
                   WM_TEZ_UPDATE_SHOW, WM_TEZ_UPDATE_RESPONSE, WM_TEZ_USER_UPDATE_CHECK,
                   WM_TEZ_UPDATE_OFFLINE})
    host_->SetMessageMethod(msg, [](TMessage&) {});
  client_->OnDocEnd = nullptr;
  client_->OnRequestDone = nullptr;
  client_->OnDocData = nullptr;
  startUpDelay_->SetOnTimer(nullptr);
  progress_->SetOnTimer(nullptr);
  delete userUpdateDialog_;
}

void TUpdateCheck::AsStep(const std::function<void()>& handler) {
  if (Step)
    Step(handler);
  else
    handler();
}

// Only the first call does anything. ended_ then blocks new requests, offers and updater starts.
void TUpdateCheck::End() {
  if (ended_) return;
  ended_ = true;
  startUpDelay_->SetEnabled(false);
  progress_->SetEnabled(false);
  if (requestActive_) StopRequest();
  FreeUserUpdateDialog();
  busy_ = false;
  httpState_ = 0;
}

void TUpdateCheck::Log(const std::string& text) {
  if (Trace) Trace(text);
}

// An IsOnline handler, when set, takes the place of the system's connection test.
bool TUpdateCheck::Online() { return IsOnline ? IsOnline() : IsInternetConnected(); }

// Posted, not sent: the handler runs later from the host's queue, after the current handler
// returns.
void TUpdateCheck::Post(UINT msg) { PostMessageA(host_->Handle(), msg, 0, 0); }

// Runs once, because the timer turns itself off. When the computer is offline or a check is busy,
// no check follows.
void TUpdateCheck::StartUpDelayTimer() {
  if (ended_) return;
  httpState_ = 1;
  if (Online() && !busy_) Post(WM_TEZ_UPDATE_START);
  startUpDelay_->SetEnabled(false);
}

void TUpdateCheck::OnUserCheckForUpdateMessage() {
  // busy_ stays set until the check ends, so a second request while one runs is ignored.
  if (busy_ || ended_) return;
  busy_ = true;
  if (!userUpdateDialog_) {
    userUpdateDialog_ = new TfrmUserUpdate(nullptr, WM_TEZ_UPDATE_END);
    userUpdateDialog_->Label1->SetCaption("Checking for updates...");
    userUpdateDialog_->Gauge->SetProgress(0);
    userUpdateDialog_->btnCancel->SetCaption("Cancel");
    userUpdateDialog_->NotifyWindow = host_->Handle();
    userUpdateDialog_->ShowOnTop();
  }
  httpState_ = 1;
  // The countdown runs from here, also while the computer is offline.
  countStart_ = GetTickCount();
  // With the default 6000 ms the timer ticks every 200 ms, so the gauge gets about 30 steps before
  // the time-out. The interval is at least 1 ms.
  progress_->SetInterval(static_cast<UINT>(std::max(1, TimeOutDelay / 30)));
  progress_->SetEnabled(true);
  OnStartCheckForUpdateMessage();
}

void TUpdateCheck::OnStartCheckForUpdateMessage() {
  Log("OnStartCheckForUpdateMessage");
  response_.clear();
  // Offline, nothing is sent. For a user check, the progress timer later ends the wait with a
  // time-out failure.
  if (!Online()) {
    Log("Internet Connection: OFFLINE");
    return;
  }
  Log("Internet Connection: ONLINE");
  httpState_ = 1;
  if (StartRequest(FillUpdateUrl(CheckUrl, {Serial, ProductVersion})))
    Log("Update request posted ");
}

bool TUpdateCheck::StartRequest(const std::string& url) {
  if (ended_) {
    Log("Update request not sent: the controller exits");
    return false;
  }
  // A request of an earlier check that never ended gives way.
  if (requestActive_ || client_->state() != httpReady) StopRequest();
  docEnded_ = false;
  lastFailure_.clear();
  try {
    client_->URL = url;
    client_->GetASync();
  } catch (const std::exception& e) {
    Log("Http Client Internal Error");
    Failed(e.what());
    return false;
  }
  requestActive_ = true;
  // Every request has its time-out, the automatic check's too.
  countStart_ = GetTickCount();
  progress_->SetInterval(static_cast<UINT>(std::max(1, TimeOutDelay / 30)));
  progress_->SetEnabled(true);
  return true;
}

void TUpdateCheck::StopRequest() {
  // Its end is not reported: the abort's done message is ignored.
  requestActive_ = false;
  try {
    client_->Abort();
  } catch (const std::exception&) {
    Log("Http Client Internal Error");
  }
}

// The first matching case gives the failure reason. Status 304 gives "status 304 ...". A
// Content-Length of 500 with 300 bytes received gives "incomplete reply (300 of 500 bytes)". A
// negative length skips that test.
void TUpdateCheck::RequestDone(int error) {
  // A done message of a request that was stopped, or overtaken by a new one.
  if (!requestActive_ || client_->state() != httpReady) return;
  requestActive_ = false;
  progress_->SetEnabled(false);
  int status = client_->statusCode();
  std::string reason;
  if (error != 0) {
    // The client's own failures tell their cause; a reply broken off (a
    // reset) keeps the reason of its status line, which tells nothing.
    reason = status == 404 && !client_->reasonPhrase().empty() ? client_->reasonPhrase()
                                                                 : Format("error %d", error);
  } else if (status < 200 || status > 299) {
    reason = Format("status %d %s", status, client_->reasonPhrase().c_str());
  } else if (!docEnded_ || client_->rcvdDocument().empty()) {
    reason = "empty reply";
  } else if (client_->contentLength() >= 0 && client_->rcvdCount() < client_->contentLength()) {
    reason = Format("incomplete reply (%lld of %lld bytes)",
                    static_cast<long long>(client_->rcvdCount()),
                    static_cast<long long>(client_->contentLength()));
  }
  if (!reason.empty()) {
    Failed(reason);
    return;
  }
  response_ = client_->rcvdDocument();
  // The reply is evaluated from the host's queue, not inside the client's event.
  Post(WM_TEZ_UPDATE_RESPONSE);
}

void TUpdateCheck::Failed(const std::string& reason) {
  lastFailure_ = reason;
  Log("Update request failed: " + reason);
  response_.clear();
  progress_->SetEnabled(false);
  // In a check, the empty response leads to the failure branch of EvaluateCheckReply. A failed
  // prepare request ends the check. In state 0 the failure is only recorded.
  if (httpState_ == 1) {
    EvaluateCheckReply();
  } else if (httpState_ == 2) {
    busy_ = false;
    httpState_ = 0;
  }
}

bool TUpdateCheck::TimeIsUp() const {
  // Unsigned subtraction stays correct when the tick count wraps: a start of 0xFFFFFF00 and a
  // current count of 0x100 give 0x200. A negative delay counts as 0.
  return GetTickCount() - countStart_ > static_cast<DWORD>(std::max(0, TimeOutDelay));
}

void TUpdateCheck::ReplyData() {
  // A reply that comes faster than it is read leaves no room for the
  // timer: its size and the time are checked as it comes.
  if (!requestActive_) return;
  if (client_->rcvdCount() > kMaxReplyBytes)
    Refuse(Format("reply longer than %d bytes", static_cast<int>(kMaxReplyBytes)));
  else if (TimeIsUp())
    Refuse(Format("no reply within %d ms", TimeOutDelay));
}

// The request is aborted and the empty response is left to OnProcessUpdateResponse, which
// evaluates it by httpState_.
void TUpdateCheck::Refuse(const std::string& reason) {
  StopRequest();
  lastFailure_ = reason;
  Log("Update request failed: " + reason);
  response_.clear();
  progress_->SetEnabled(false);
  // Evaluated from the queue, not inside the client's read.
  Post(WM_TEZ_UPDATE_RESPONSE);
}

void TUpdateCheck::ProgressTimer() {
  // A time-out fails the request whether or not one is under way, so an offline user check also
  // ends here.
  if (TimeIsUp()) {
    progress_->SetEnabled(false);
    response_.clear();
    if (requestActive_) StopRequest();
    Failed(Format("no reply within %d ms", TimeOutDelay));
    return;
  }
  // Otherwise the gauge advances one step per tick, but only during a check shown in the progress
  // window.
  if (httpState_ == 1 && userUpdateDialog_ && userUpdateDialog_->Visible())
    userUpdateDialog_->Gauge->AddProgress(1);
}

void TUpdateCheck::OnProcessUpdateResponse() {
  Log("OnProcessUpdateResponse");
  if (httpState_ == 1)
    EvaluateCheckReply();
  else if (httpState_ == 2)
    EvaluatePrepareReply();
}

void TUpdateCheck::EvaluateCheckReply() {
  progress_->SetEnabled(false);
  if (!response_.empty() && UpdateReplyOk(response_)) {
    // An offer leaves busy_ set; the offer's answer ends the check.
    if (UpgradeOffered(response_)) {
      Post(WM_TEZ_UPDATE_SHOW);
      return;
    }
    // The window shows the result, and busy_ stays set until the window's end or cancel message
    // clears it.
    if (userUpdateDialog_ && userUpdateDialog_->Visible()) {
      TGauge* gauge = userUpdateDialog_->Gauge;
      gauge->SetProgress(gauge->MaxValue());
      userUpdateDialog_->Label1->SetCaption("Your software is up to date.");
      userUpdateDialog_->btnCancel->SetCaption("Ok");
    } else {
      // Nobody is asked: the check is over.
      httpState_ = 0;
    }
    return;
  }
  // Any failed or wrong reply ends the check. The warning appears only when the progress window is
  // visible.
  if (userUpdateDialog_ && userUpdateDialog_->Visible())
    MessageBoxA(userUpdateDialog_->Handle(), kNoConnection, "Brindale Update",
                MB_OK | MB_ICONWARNING);
  FreeUserUpdateDialog();
  Log("Wrong Server Response.Next Attempt...");
  busy_ = false;
  httpState_ = 0;
}

void TUpdateCheck::OnShowUpdateDialog() {
  Log("OnShowUpdateDialog");
  // An offer made once the exit has begun could only be answered in vain.
  if (offerShowing_ || ended_) return;
  offerShowing_ = true;
  FreeUserUpdateDialog();
  progress_->SetEnabled(false);
  auto upgradeDialog = std::make_unique<TfrmUpgradeAvailable>(nullptr);
  TStringList* info = upgradeDialog->memInfo->Lines();
  info->BeginUpdate();
  info->Clear();
  for (const std::string& line : UpgradeInfoLines(response_)) info->Add(line);
  info->EndUpdate();
  upgradeDialog->chbUpgradeActive->SetChecked(true);
  // An answer that comes once the exit has begun starts nothing.
  if (upgradeDialog->ShowModal() == mrOk && !ended_) {
    if (WaitUntilOnline()) {
      httpState_ = 2;
      StartRequest(FillUpdateUrl(PrepareUrl, {Serial}));
    } else {
      // Aborted while offline: nothing is requested and the check is over.
      busy_ = false;
      httpState_ = 0;
    }
  } else {
    busy_ = false;
    httpState_ = 0;
  }
  // The auto-update choice is saved whatever the answer was. A write error is logged and does not
  // end the offer.
  if (Settings) {
    try {
      Settings->WriteInteger("Update", "autoUpdateActive",
                             upgradeDialog->chbUpgradeActive->Checked() ? 1 : 0);
    } catch (const std::exception& e) {
      Log(e.what());
    }
  }
  offerShowing_ = false;
}

// disconnectShowing_ keeps OnUpdateDisconnectedMessage from opening a second notice. The result is
// true only when the last answer was Retry, that is, when the computer is online.
bool TUpdateCheck::WaitUntilOnline() {
  bool online = Online();
  if (online) return true;
  auto disconnectDialog = std::make_unique<TfrmDisconnect>(nullptr);
  int answer = mrRetry;
  ++disconnectShowing_;
  while (answer == mrRetry && !online) {
    answer = disconnectDialog->ShowFront();
    online = Online();
  }
  --disconnectShowing_;
  return answer == mrRetry;
}

void TUpdateCheck::EvaluatePrepareReply() {
  // Every prepare reply ends the check, whatever its content.
  if (ended_) {
    // A reply that comes during the exit: the updater would outlive the
    // controller that asked for it.
    Log("TezUpdate.exe not started: the controller exits");
  } else if (PrepareSucceeded(response_)) {
    Log("Launch TezUpdate.exe ");
    StartUpdater();
  } else {
    Log("Update not prepared");
  }
  busy_ = false;
  httpState_ = 0;
}

void TUpdateCheck::StartUpdater() {
  // Started without waiting for it to become idle: the controller goes on
  // at once, however the updater starts.
  HANDLE process = nullptr;
  // The path is quoted so that a folder with spaces stays one argument.
  std::string commandLine = "\"" + Folder + "\\TezUpdate.exe\"";
  DWORD result = WinExecAndWaitIdle(commandLine, SW_SHOW, 0, process);
  if (!process) {
    Log(Format("TezUpdate.exe not started (error %u)", static_cast<unsigned>(result)));
    return;
  }
  // The process handle is not needed after the start, so it is closed at once.
  CloseHandle(process);
}

void TUpdateCheck::OnCancelCheckForUpdateMessage() {
  Log("OnCancelCheckForUpdateMessage");
  progress_->SetEnabled(false);
  StopRequest();
  FreeUserUpdateDialog();
  // The check ends here, unless the offer is open: its answer ends it.
  if (!offerShowing_) {
    busy_ = false;
    httpState_ = 0;
  }
}

// Unlike cancel, this always ends the check and also drops the stored response.
void TUpdateCheck::OnEndCheckForUpdateMessage() {
  progress_->SetEnabled(false);
  StopRequest();
  FreeUserUpdateDialog();
  busy_ = false;
  httpState_ = 0;
  response_.clear();
}

void TUpdateCheck::OnUpdateDisconnectedMessage() {
  // busy_ is only held while the notice is shown. Once the computer is online, a user check
  // follows from the queue.
  if (busy_ || disconnectShowing_ > 0 || ended_) return;
  busy_ = true;
  bool online = WaitUntilOnline();
  busy_ = false;
  if (online) Post(WM_TEZ_USER_UPDATE_CHECK);
}

void TUpdateCheck::FreeUserUpdateDialog() {
  if (!userUpdateDialog_) return;
  // With NotifyWindow cleared, the window no longer messages the host.
  userUpdateDialog_->NotifyWindow = nullptr;
  if (userUpdateDialog_->Visible()) userUpdateDialog_->Hide();
  // The window moves to retired_, which owns it from here on, and retired_ is pruned at once.
  retired_.emplace_back(userUpdateDialog_);
  userUpdateDialog_ = nullptr;
  FreeRetiredDialogs();
}

void TUpdateCheck::FreeRetiredDialogs() {
  // Frees every retired window whose Ending reports false. The others are kept until a later call
  // finds them done.
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const std::unique_ptr<TfrmUserUpdate>& d) {
                                  return !d->Ending();
                                }),
                 retired_.end());
}
