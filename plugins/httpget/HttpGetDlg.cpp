/*
 * Fetches one HTTP link at a time into an output file through the HTTP control. The link comes
 * from a data item given to Operate, from a link and file given to GetLink, or from the fields
 * behind the "get" button. Each entry resets the reply and redirect state and posts a start. Start
 * then reads the link, adds the COOKIE and HOST headers and asks the control for the document.
 * From there the control's events decide the outcome: CheckReply judges the headers, the return to
 * the base protocol state either follows a redirect or records the times and arms the end timer,
 * and the closed state drops the output after a failure, an error or a stop.
 */
#include "HttpGetDlg.h"

#include <cstdio>
#include <cstdlib>

#include "CookieLookup.h"
#include "DataItem.h"
#include "HttpReplyCheck.h"
#include "HttpUrl.h"
#include "IniManager.h"
#include "ItemOperatorFrame.h"
#include "MailMessage.h"
#include "SplitUrl.h"
#include "TextUtil.h"

namespace {

// True when the item's own reading of the link names the host and port
// that the control connects to (or names no host at all).
bool SameSite(const std::string& link, const HttpUrl& url) {
  CUrlParts parts;
  // A link that SplitUrl cannot read counts as the same site, so ParseHttpUrl's result alone
  // decides it.
  if (!SplitUrl(link.c_str(), parts)) return true;
  const long port = parts.port.empty() ? 80 : atol(parts.port.c_str());
  return parts.host == ToLower(url.host) && port == url.port;
}

}  // namespace

// m_control gets this dialog as its event sink, so the On... handlers below run for its events.
CHttpGetDlg::CHttpGetDlg(CItemOperatorFrame& frame, HWND parent)
    : CFetchDlg(frame, parent, IDC_HTTP_STATUS, IDC_HTTP_LINK, IDC_HTTP_OUTPUT),
      m_control(this) {}

CHttpGetDlg::~CHttpGetDlg() = default;

const TezMessageEntry* CHttpGetDlg::GetMessageMap() const {
  static const TezMessageEntry map[] = {
      TEZ_FETCH_DLG_ENTRIES(CHttpGetDlg, IDC_HTTP_STOP),
      TEZ_ON_COMMAND(IDC_HTTP_GET, &CHttpGetDlg::OnGetButton),
      TEZ_END_MESSAGE_MAP,
  };
  return map;
}

void CHttpGetDlg::InitLibrary() {
  m_currentDir = InCurrentDirectory("");
  CIniManager* ini = m_frame.Ini();
  if (!ini) return;
  std::string param = m_currentDir + "TezParam.inx";
  int useProxy = ini->GetInt(param.c_str(), "Proxies", "useProxy");
  std::string host = ini->GetString(param.c_str(), "Proxies", "httpHost");
  int port = ini->GetInt(param.c_str(), "Proxies", "httpPort");
  // The proxy is set only when all three settings are present (useProxy non-zero, a host and a
  // non-zero port); otherwise the control keeps its own setting.
  if (useProxy && !host.empty() && port) {
    m_control.Proxy().SetUse(TRUE);
    m_control.Proxy().SetHost(host);
    m_control.Proxy().SetPort(port);
  }
}

void CHttpGetDlg::OnCleanup() {
  EndAtClose();
  m_control.Cancel();
  m_control.GetDoc((std::string("http://") + kCleanupHostPath).c_str(), nullptr, nullptr);
  m_control.Cancel();
  // These are files that DropOutput could not delete earlier; the list is emptied whether or not
  // the deletes succeed.
  for (const std::string& file : m_deleteList) DeleteFileA(file.c_str());
  m_deleteList.clear();
  KillEndTimer();
}

void CHttpGetDlg::Operate(CDataItem* item) {
  EndPrevious();
  m_ownFetch = 0;
  // A refused request mails its error and a stop without ever setting m_working, so Finish has
  // nothing to end for it.
  auto refuse = [&](const char* hint, const char* status) {
    item->SetRecStatus(6);
    item->SetErrorHint(hint, 1);
    MailError(hint);
    PostStatus(status);
    MailEvent(TEZ_EVENT_STOP);
  };
  std::string link;
  if (!item->GetFirstFile(link, 0) || link.empty()) {
    refuse("Bad URL", "Bad or empty link. Request Ignored");
    return;
  }
  if (ToLower(link).find("http://") == std::string::npos) {
    refuse("Non http URL", "Non HTTP link. Request Ignored");
    return;
  }
  m_replyCode = 0;
  m_redirect.clear();
  m_redirects = 0;
  // The item supplies a new "tzx" temp file as the output, before the item is taken.
  if (!item->GetNewTempFile(m_outputFile, "tzx", 0, nullptr)) {
    refuse("Failed to get temp file.", "Failed to get temp file. Request Ignored");
    return;
  }
  m_link = link;
  TakeItem(item);
  Accept();
}

void CHttpGetDlg::GetLink(const char* url, const char* outputFile) {
  EndPrevious();
  m_ownFetch = 0;
  std::string link = url ? url : "";
  if (link.empty()) {
    MailError("Bad or empty link");
    PostStatus("Bad or empty link. Request Ignored");
    MailEvent(TEZ_EVENT_STOP);
    return;
  }
  if (ToLower(link).find("http://") == std::string::npos) {
    MailError("Non http link");
    PostStatus("Non HTTP link. Request Ignored");
    MailEvent(TEZ_EVENT_STOP);
    return;
  }
  m_link = link;
  m_outputFile = outputFile ? outputFile : "";
  // Any existing file at the output path goes before the fetch starts. With m_item null, every
  // item mark below is skipped.
  if (!m_outputFile.empty()) DeleteFileA(m_outputFile.c_str());
  m_item = nullptr;
  m_replyCode = 0;
  m_redirect.clear();
  m_redirects = 0;
  Accept();
}

// Start does not run here; it runs when the posted start arrives, and it checks m_working again at
// that point.
void CHttpGetDlg::Accept() {
  m_working = 1;
  m_failed = 0;
  MailEvent(TEZ_EVENT_START);
  Post(WM_TEZ_OP_SHOW_FIELDS, 0);
  PostStart();
}

LRESULT CHttpGetDlg::OnGetButton(WPARAM, LPARAM) {
  // A click during any fetch is ignored.
  if (m_working) return 0;  // one fetch at a time
  ExchangeFields(true);
  m_lastProgress = 0;
  m_item = nullptr;
  m_replyCode = 0;
  m_redirect.clear();
  m_redirects = 0;
  m_working = 1;
  // Marks the fetch as the button's own, so MailsHost turns false and nothing is mailed for it.
  m_ownFetch = 1;
  m_failed = 0;
  PostStart();
  return 0;
}

void CHttpGetDlg::Start() {
  if (!m_working) return;  // stopped before the start was delivered
  m_errorSeen = m_errorReported = m_stopped = 0;
  m_start = static_cast<int32_t>(time(nullptr));
  if (m_item) m_item->SetDownloadTimes(m_start, -1, -1);
  m_lastProgress = 0;

  // The control's own reading of the link gives the host that is
  // connected to, named in HOST and asked for cookies.
  std::string link = PlainLink(m_link);
  HttpUrl url;
  std::string why;
  // A parse failure fills why. A SameSite mismatch leaves it empty, which is why the default text
  // is used.
  if (!ParseHttpUrl(link, url, why) || !SameSite(link, url)) {
    if (why.empty()) why = "Bad URL: the link names two hosts";
    SetStatus("Error: " + why);
    FailRequest(why);
    return;
  }
  ReadLimits();
  m_control.SetTimeout(HTTPCTL_TIMEOUT_CONNECT, static_cast<long>(m_idleMs));
  m_control.SetTimeout(HTTPCTL_TIMEOUT_RECEIVE, static_cast<long>(m_idleMs));
  // The cookie path is the target up to the query, so "/a/b?x=1" asks for cookies covering "/a/b".
  CCookieLookup lookup("http://" + ToLower(url.host), url.target.substr(0, url.target.find('?')));
  std::string cookies;
  CHttpHeaders& headers = m_control.DocInput().Headers();
  // Kind 0 returns 1 even when no browser has cookies, so the empty text is what keeps the header
  // out.
  if (lookup.GetCookie(cookies, 0, nullptr, nullptr) && !cookies.empty()) {
    headers.Add("COOKIE", cookies);
    SetStatus("cookie = " + cookies);
  }
  // The port is always written, so host "Example.com" on port 80 gives "example.com:80".
  std::string host = FormatText("%s:%u", ToLower(url.host).c_str(), unsigned(url.port));
  headers.Add("HOST", host);
  SetStatus("host = " + host);
  if (!m_control.GetDoc(link.c_str(), nullptr, m_outputFile.c_str())) {
    // The added headers are cleared only when the control refuses the request.
    headers.Clear();
    SetStatus("Error: " + m_control.LastError());
    FailRequest(m_control.LastError());
  }
}

void CHttpGetDlg::Stop() {
  m_stopped = 1;
  // Stop has three cases. With the end timer armed, the document is complete and counts as a
  // success. With the control busy, the cancel leads to the closed state, where m_stopped ends the
  // operation. With the control idle but working, the operation ends here with status 7.
  if (m_endTimer) {  // the document is complete: keep it
    KillEndTimer();
    Succeed();
  } else if (m_control.Busy()) {
    m_control.Cancel();  // the closed state ends the operation
  } else if (m_working) {
    DropOutput();
    if (m_item) m_item->SetRecStatus(7);
    Finish();
  }
}

void CHttpGetDlg::FailRequest(const std::string& text) {
  // m_failed is set first, so a later closed state drops the output and finishes rather than
  // reporting again.
  m_failed = 1;
  if (m_item) {
    m_item->SetRecStatus(6);
    m_item->SetErrorHint(text.c_str(), 1);
  }
  MailError(text.c_str());
  if (m_control.Busy()) {
    m_control.Cancel();  // the closed state ends the operation
  } else {
    DropOutput();
    Finish();
  }
}

void CHttpGetDlg::CancelTransfer() { m_control.Cancel(); }

void CHttpGetDlg::DropOutput() {
  if (m_item) m_item->DeleteNewTempFile();
  // A file that cannot be deleted but still exists is queued for OnCleanup; a file that is already
  // gone is not.
  if (!m_outputFile.empty() && !DeleteFileA(m_outputFile.c_str()) &&
      GetFileAttributesA(m_outputFile.c_str()) != INVALID_FILE_ATTRIBUTES)
    m_deleteList.push_back(m_outputFile);
}

void CHttpGetDlg::Finish() {
  // Stop, FailRequest and the closed state can each reach this point, and the guard keeps it to
  // one stop mail per operation.
  if (!m_working) return;
  m_working = 0;
  m_item = nullptr;
  MailEvent(TEZ_EVENT_STOP);
}

void CHttpGetDlg::CheckReply(const CHttpDocOutput& doc) {
  m_replyCode = m_control.ReplyCode();
  SetStatus(FormatText("Reply code == %ld", m_replyCode));
  std::string error;
  ReplyKind kind = CheckReplyCode(m_replyCode, error);
  if (kind == ReplyKind::kRedirect) {
    std::string location;
    bool found = false;
    // Headers are numbered from 1 to Count, and the first header named "location" in any case is
    // used.
    for (long i = 1; i <= doc.Headers().Count() && !found; ++i) {
      const CHttpHeader* h = doc.Headers().Item(i);
      if (h->Name().empty() || ToLower(h->Name()) != "location") continue;
      location = h->Value();
      found = true;
    }
    std::string target, why;
    if (!found) {
      error = FormatText("Http error [%ld]: Redirection without a location", m_replyCode);
    } else if (!ResolveLocation(m_link, location, target, why)) {
      error = FormatText("Http error [%ld]: Redirection to a non-HTTP link", m_replyCode);
    } else if (_stricmp(target.c_str(), PlainLink(m_link).c_str()) == 0) {
      error = FormatText("Http error [%ld]: Redirection to the same URL", m_replyCode);
      SetStatus("Error: Recursive redirection to " + target);
    } else if (m_redirects >= kMaxRedirects) {
      error = FormatText("Http error [%ld]: Too many redirections", m_replyCode);
    } else {
      // The redirect is only stored here; it is followed once the protocol returns to base.
      m_redirect = target;
      return;
    }
  } else if (kind == ReplyKind::kFine) {
    return;
  }
  FailRequest(error);
}

void CHttpGetDlg::OnDocOutput(CHttpDocOutput& doc) {
  if (!m_working) return;
  if (doc.Stage() == HTTPCTL_DOC_HEADERS) {
    CheckReply(doc);
  } else if (doc.Stage() == HTTPCTL_DOC_DATA && !m_failed) {
    if (DiskShort()) return FailRequest(kDiskShortHint);
    ReportProgress(doc.BytesTransferred(), doc.BytesTotal());
  }
}

void CHttpGetDlg::OnTimeout(short event, BOOL* keepWaiting) {
  SetStatus(FormatText("Timeout event = %d", event));
  *keepWaiting = FALSE;  // the silence ends the fetch as failed
}

void CHttpGetDlg::OnError(short number, std::string& description, long, const std::string&,
                          const std::string&, long, BOOL*) {
  // The error only marks m_errorSeen; the closed state settles it.
  SetStatus(FormatText("HTTP Error #%d - %s", number, description.c_str()));
  m_errorSeen = 1;
}

void CHttpGetDlg::OnStateChanged(short state) {
  SetStatus(FormatText("State Changed: %d - %s", state, m_control.StateString().c_str()));
  if (state != HTTPCTL_STATE_CLOSED || !m_working) return;
  // The order matters. A failure was already mailed, an unreported control error is marked and
  // mailed once, and a stop is marked 7. A closed state with none of these leaves the outcome to
  // the protocol state path.
  if (m_failed) {
    DropOutput();
    Finish();
  } else if (m_errorSeen && !m_errorReported) {
    if (m_item) {
      m_item->SetRecStatus(6);
      m_item->SetErrorHint("Failed to download item.", 1);
    }
    DropOutput();
    MailError("Failed to download item.");
    m_errorReported = 1;
    Finish();
  } else if (m_stopped) {
    DropOutput();
    if (m_item) m_item->SetRecStatus(7);
    Finish();
  }
}

void CHttpGetDlg::OnProtocolStateChanged(short state) {
  SetStatus("Protocol State Changed: " + m_control.ProtocolStateString());
  if (state != HTTPCTL_PROTOCOL_BASE) return;
  KillEndTimer();
  // Only a request that nobody ended gets past this point.
  if (m_errorSeen || m_stopped || m_failed || !m_working) return;
  if (!m_redirect.empty()) {
    SetStatus("Redirection to " + m_redirect);
    // m_working stays 1 across the hop, so no stop mail goes out between redirects. The old output
    // is deleted before the new start is posted.
    m_link = m_redirect;
    m_replyCode = 0;
    m_redirect.clear();
    ++m_redirects;
    if (!m_outputFile.empty()) DeleteFileA(m_outputFile.c_str());
    PostStart();
    return;
  }
  if (m_item) {
    m_finish = static_cast<int32_t>(time(nullptr));
    int32_t size = 0;
    // The full path is taken only when the size can be read; otherwise the size stays 0.
    if (FileSize32(m_outputFile, size)) {
      char full[MAX_PATH];
      if (GetFullPathNameA(m_outputFile.c_str(), MAX_PATH, full, nullptr)) m_outputFile = full;
    }
    m_item->SetDownloadTimes(m_start, m_finish, size);
  }
  // Once the end timer is armed, Stop treats the document as complete and calls Succeed.
  ArmEndTimer();
}
