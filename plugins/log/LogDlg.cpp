/*
 * Keeps a local log document and sends it to the log receiver through the HTTP control. LogItem
 * and SendLog mail a start and post a message, so the real work runs in the message handlers. A
 * send records the document's size, starts the send timer and the rate watch, and hands the file
 * to SendDoc. A 2xx reply at the base protocol state marks the document delivered and posts the
 * archiving. Errors, time-outs, a long answer or a stop cancel the control and are settled when
 * the closed state arrives. One send runs at a time; sends asked for meanwhile are counted and
 * started by FinishSend.
 */
#include "LogDlg.h"

#include "DataItem.h"
#include "FetchDlg.h"
#include "IniManager.h"
#include "ItemOperatorFrame.h"
#include "LogFiles.h"
#include "MailMessage.h"

namespace {

constexpr UINT_PTR kSendTimerId = 6212;
// The send fails after 40000 ms in which no bytes moved.
constexpr UINT kSendTimerMs = 40000;
// Used when the timeout setting is zero or negative.
constexpr int kDefaultTimeoutMs = 10000;
// At start the pane file is deleted when it is larger than this.
constexpr unsigned long kPaneFileLimit = 100000;
// The receiver's answer is not looked at: a few bytes tell that it took
// the document, and more than this is no answer to a log.
constexpr int32_t kMaxAnswerBytes = 65536;
const char kDocumentFile[] = "TezP1.inx";
const char kArchiveFile[] = "TezP2.inx";
const char kPaneFile[] = "TezLog.log";

}  // namespace

CLogDlg::CLogDlg(CItemOperatorFrame& frame, HWND parent)
    : CItemOperatorDlg(frame, parent, IDC_LOG_STATUS), m_control(this) {}

CLogDlg::~CLogDlg() = default;

const TezMessageEntry* CLogDlg::GetMessageMap() const {
  static const TezMessageEntry map[] = {
      TEZ_ITEM_OPERATOR_DLG_ENTRIES(CLogDlg),
      TEZ_ON_MESSAGE(WM_TEZ_OP_START, &CLogDlg::OnLogItemMessage),
      TEZ_ON_MESSAGE(WM_TEZ_LOG_SEND, &CLogDlg::OnSendLogMessage),
      TEZ_ON_MESSAGE(WM_TEZ_LOG_SENT, &CLogDlg::OnSentMessage),
      TEZ_ON_MESSAGE(WM_TEZ_LOG_FAIL, &CLogDlg::OnFailMessage),
      TEZ_ON_MESSAGE(WM_TEZ_LOG_STOP, &CLogDlg::OnStopMessage),
      TEZ_END_MESSAGE_MAP,
  };
  return map;
}

void CLogDlg::InitLibrary() {
  // The mail link is opened before anything else.
  OpenMailLinkOrEnd();
  m_currentDir = InCurrentDirectory("");
  m_document = m_currentDir + kDocumentFile;
  CIniManager* ini = m_frame.Ini();
  if (!ini) return;
  m_paneToFile = ini->GetInt("TezItemOperators.inx", "TezLog.dll", "logFile");
  DeleteWhenLarger(m_currentDir + kPaneFile, kPaneFileLimit);
  SetStatus("********** OnInitDialog() **********");
  const std::string param = m_currentDir + "TezParam.inx";
  m_userId = ini->GetString(param.c_str(), "DragDrop", "tezID");
  m_logUrl = ini->GetString(param.c_str(), "Recorder", "logUrl");
  m_timeout = ini->GetInt(param.c_str(), "DragDrop", "timeout");
  if (m_timeout <= 0) m_timeout = kDefaultTimeoutMs;
  SetStatus(FormatText("Timeout value : %d milliseconds", m_timeout));
  const int useProxy = ini->GetInt(param.c_str(), "Proxies", "useProxy");
  const std::string host = ini->GetString(param.c_str(), "Proxies", "httpHost");
  const int port = ini->GetInt(param.c_str(), "Proxies", "httpPort");
  if (useProxy && !host.empty() && port) {
    SetStatus("Proxy set.");
    m_control.Proxy().SetUse(TRUE);
    m_control.Proxy().SetHost(host);
    m_control.Proxy().SetPort(port);
  }
}

void CLogDlg::OnStatusLine(const std::string& text) {
  // Lines are written only when the setting asks for it and the directory is known, which means
  // never before InitLibrary.
  if (m_paneToFile && !m_currentDir.empty()) AppendPaneLine(m_currentDir + kPaneFile, text);
}

void CLogDlg::OnCleanup() {
  DisarmTimeouts();
  m_control.Cancel();
  m_control.GetDoc((std::string("http://") + kCleanupHostPath).c_str(), nullptr, nullptr);
  m_control.Cancel();
  KillSendTimers();
}

void CLogDlg::LogItem(CDataItem* item, const char* text) {
  m_logItem = item;
  m_logText = text ? text : "";
  MailEvent(TEZ_EVENT_START);
  Post(WM_TEZ_OP_START);
}

LRESULT CLogDlg::OnLogItemMessage(WPARAM, LPARAM) {
  SetStatus("OnLogItemMessage()");
  if (m_logItem) {
    const std::string error =
        AppendLogLine(m_document, *m_logItem, m_userId.c_str(), m_logText.c_str());
    if (!error.empty()) {
      SetStatus("Error opening log file : " + error);
      // The mail carries the status text that was just set.
      MailError(m_status.c_str());
    }
  }
  m_logItem = nullptr;
  // The stop goes out even when there was no item or the append failed.
  MailEvent(TEZ_EVENT_STOP);
  return 0;
}

void CLogDlg::SendLog() {
  MailEvent(TEZ_EVENT_START);
  Post(WM_TEZ_LOG_SEND);
}

LRESULT CLogDlg::OnSendLogMessage(WPARAM, LPARAM) {
  SetStatus("OnSendLogMessage");
  if (m_sending) {  // one send at a time: this one follows the send in work
    ++m_waitingSends;
    return 0;
  }
  m_sending = 1;
  m_delivered = 0;
  // A missing document means nothing to send, so the send ends at once with its stop mail.
  if (GetFileAttributesA(m_document.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetStatus("Empty log file");
    FinishSend();
    return 0;
  }
  KillSendTimers();
  m_sendTimer = SetTimer(m_hwnd, kSendTimerId, kSendTimerMs, nullptr);
  m_sendMoved = 0;
  m_bounds.Read(m_frame);
  m_watch.Start(m_hwnd, m_bounds);
  m_timeoutsArmed = 1;
  m_control.SetTimeout(HTTPCTL_TIMEOUT_CONNECT, m_timeout);
  // Receive gets twice the connect time, so with the default that is 10 s to connect and 20 s to
  // receive.
  m_control.SetTimeout(HTTPCTL_TIMEOUT_RECEIVE, 2 * m_timeout);
  m_errorSeen = m_errorReported = m_stopped = 0;
  // The control takes the document as it stands now; later lines wait.
  int32_t size = 0;
  // The size is recorded before SendDoc, and ArchiveLog is later given the same size.
  FileSize32(m_document, size);
  m_sentBytes = size;
  // A refused SendDoc is settled here: the timers go and SendFailed mails the error.
  if (!m_control.SendDoc(m_logUrl.c_str(), nullptr, nullptr, m_document.c_str(), nullptr)) {
    SetStatus("Error : " + m_control.LastError());
    DisarmTimeouts();
    KillSendTimers();
    SendFailed();
  }
  return 0;
}

// The send timer measures silence, as the control's time-outs do: a send
// that moved since the timer was set waits another period. A send that
// only trickles is ended by the watch of its progress.
void CLogDlg::OnTimer(UINT_PTR id) {
  if (id == kWatchTimerId) return OnWatchTick();
  SetStatus("OnTimer()");
  if (id != kSendTimerId) return;
  KillTimer(m_hwnd, kSendTimerId);
  m_sendTimer = 0;
  const uint64_t moved = m_control.BytesMoved();
  // Example: the timer was set at 3000 bytes moved. At 40 s the count is 5000, so the timer is
  // rearmed with 5000. If the count is still 5000 after another 40 s, the failure is posted.
  if (m_sending && !m_delivered && moved != m_sendMoved) {
    m_sendMoved = moved;
    m_sendTimer = SetTimer(m_hwnd, kSendTimerId, kSendTimerMs, nullptr);
    return;
  }
  // The failure is posted even when no send is live; SetError then ignores it.
  Post(WM_TEZ_LOG_FAIL);
}

void CLogDlg::OnWatchTick() {
  // The watch stops itself once no send is live or the document was delivered.
  if (!m_watch.Running() || !m_sending || m_delivered) return m_watch.Stop(m_hwnd);
  const uint64_t moved = m_control.BytesMoved();
  if (!m_watch.Slow(GetTickCount(), static_cast<int64_t>(moved), m_bounds)) return;
  SetStatus(m_bounds.SlowText("Log send"));
  SetError();
}

void CLogDlg::OnTimeout(short event, BOOL*) {
  SetStatus(FormatText("Timeout event = %d", event));
  // Only connect and receive time-outs fail the send; keepWaiting is left as given.
  if (event == HTTPCTL_TIMEOUT_CONNECT || event == HTTPCTL_TIMEOUT_RECEIVE) Post(WM_TEZ_LOG_FAIL);
}

void CLogDlg::OnError(short number, std::string& description, long, const std::string&,
                      const std::string&, long, BOOL*) {
  SetStatus(FormatText("HTTP Error #%d - %s", number, description.c_str()));
  SetError();
}

LRESULT CLogDlg::OnFailMessage(WPARAM, LPARAM) {
  SetError();
  return 0;
}

// A failure that comes after the receiver took the document is too late to
// matter: the document is archived.
void CLogDlg::SetError() {
  SetStatus("SetError()");
  // An error counts once per send.
  if (m_errorSeen || !m_sending || m_delivered) return;
  m_errorSeen = 1;
  // Cancelling leads to the closed state, which calls SendFailed.
  m_control.Cancel();
}

LRESULT CLogDlg::OnStopMessage(WPARAM, LPARAM) {
  SetStatus("Stop()");
  m_stopped = 1;
  m_control.Cancel();  // a running send ends in the closed state
  return 0;
}

void CLogDlg::OnStateChanged(short state) {
  SetStatus(FormatText("State Changed: %d - %s", state, m_control.StateString().c_str()));
  if (state != HTTPCTL_STATE_CLOSED) return;
  DisarmTimeouts();
  KillSendTimers();
  // Before this point the timers are disarmed on every close.
  if (!m_sending || m_delivered) return;  // a delivered document ends when archived
  // An unreported error fails the send with a mail. A stop ends it without one.
  if (m_errorSeen && !m_errorReported) {
    SendFailed();
  } else if (m_stopped) {
    FinishSend();
  }
}

void CLogDlg::OnProtocolStateChanged(short state) {
  SetStatus("Protocol State Changed: " + m_control.ProtocolStateString());
  if (state != HTTPCTL_PROTOCOL_BASE) return;
  DisarmTimeouts();
  KillSendTimers();
  if (!m_sending || m_errorSeen || m_stopped) return;
  // Any code from 200 to 299 counts as taken. A 302 or a 500 sets m_errorSeen, so the closed state
  // reports it through SendFailed.
  const long code = m_control.ReplyCode();
  if (code < 200 || code > 299) {
    // The receiver did not take the document: it stays for the next send.
    SetStatus(FormatText("Reply code == %ld", code));
    m_errorSeen = 1;
    return;
  }
  m_delivered = 1;
  SetStatus("Finished sending log");
  Post(WM_TEZ_LOG_SENT);
}

void CLogDlg::OnDocOutput(CHttpDocOutput& doc) {
  // Only the answer's data stage is checked; 65536 bytes pass, and one byte more fails the send.
  if (doc.Stage() != HTTPCTL_DOC_DATA || doc.BytesTransferred() <= kMaxAnswerBytes) return;
  SetStatus(FormatText("Answer longer than %d bytes", static_cast<int>(kMaxAnswerBytes)));
  SetError();
}

LRESULT CLogDlg::OnSentMessage(WPARAM, LPARAM) {
  // A stray sent message is ignored unless a delivered send is in work.
  if (!m_sending || !m_delivered) return 0;
  const std::string error = ArchiveLog(m_document, m_currentDir + kArchiveFile, m_sentBytes);
  if (!error.empty()) {
    SetStatus("Error opening log file : " + error);
    MailError(m_status.c_str());
  }
  FinishSend();
  return 0;
}

void CLogDlg::SendFailed() {
  SetStatus("Error sending log file");
  MailError(m_status.c_str());
  // Marking the error as reported keeps OnStateChanged from failing the send a second time.
  m_errorReported = 1;
  FinishSend();
}

void CLogDlg::FinishSend() {
  if (!m_sending) return;
  m_sending = 0;
  m_delivered = 0;
  m_stopped = 0;
  MailEvent(TEZ_EVENT_STOP);
  // Each finish restarts one waiting send, so sends asked for during a send run one after another.
  if (m_waitingSends > 0) {
    --m_waitingSends;
    Post(WM_TEZ_LOG_SEND);
  }
}

void CLogDlg::DisarmTimeouts() {
  // Both of the control's timers are disabled only while they are armed.
  if (!m_timeoutsArmed) return;
  m_control.EnableTimer(HTTPCTL_TIMEOUT_CONNECT, 0);
  m_control.EnableTimer(HTTPCTL_TIMEOUT_RECEIVE, 0);
  m_timeoutsArmed = 0;
}

void CLogDlg::KillSendTimers() {
  if (m_sendTimer) KillTimer(m_hwnd, kSendTimerId);
  m_sendTimer = 0;
  m_watch.Stop(m_hwnd);
}
