/*
 * Sends one HTTP/1.0 GET or POST per operation on the main socket and streams the reply into the
 * output file. Start builds the whole request (request line, document-input headers, the call's
 * headers, Content-Length for a POST, then the body) before any event, arms the connect time-out
 * and starts the lookup. SendPending writes the request as the socket accepts it, then switches to
 * the receive time-out and raises the begin stage. Received bytes go through the reply parser,
 * whose body callback writes the file; the headers stage fires once, data stages follow, and
 * completion comes from the parser or from the peer's close. Timers 1 and 2 ask the sink before
 * failing.
 */
#include "HttpControl.h"

#include <algorithm>

#include "HttpUrl.h"

namespace {

// A send buffer of this size keeps the progress of an upload visible: the
// connection time-out then measures the peer's silence, not the length of
// the upload.
const int kSendBufferBytes = 64 * 1024;

bool HasLineBreak(const std::string& s) {
  // A CR or LF in a header would add lines of its own to the request.
  return s.find_first_of("\r\n") != std::string::npos;
}

void AppendHeaders(std::string& out, const CHttpHeaders& headers, bool& ok) {
  // Items are numbered from 1 to Count; the first bad header clears ok and stops, and the caller
  // then drops the whole request.
  for (long i = 1; i <= headers.Count(); ++i) {
    const CHttpHeader* h = headers.Item(i);
    if (h->Name().empty() || HasLineBreak(h->Name()) || HasLineBreak(h->Value()) ||
        h->Name().find(':') != std::string::npos) {
      ok = false;
      return;
    }
    out += h->Name() + ": " + h->Value() + "\r\n";
  }
}

}  // namespace

const CHttpHeader* CHttpHeaders::Add(const std::string& name, const std::string& value) {
  items_.emplace_back(name, value);
  return &items_.back();
}

CHttpControl::CHttpControl(IHttpControlEvents* sink)
    : CSocketControl(sink, "BrindaleHttpControl", "HttpControl"), sink_(sink) {}

CHttpControl::~CHttpControl() = default;

std::string CHttpControl::ProtocolStateString() const {
  return protocolState_ == HTTPCTL_PROTOCOL_BASE ? "Base" : "Request sent";
}

void CHttpControl::SetTimeout(short index, long ms) {
  // The index is also the window timer id: 1 for connecting and sending, 2 for receiving. A
  // positive time enables the timer, zero or less disables it.
  if (index < 1 || index > 2) return;
  timeouts_[index] = ms;
  timerEnabled_[index] = ms > 0;
}

void CHttpControl::EnableTimer(short index, long enabled) {
  if (index < 1 || index > 2) return;
  timerEnabled_[index] = enabled != 0;
  // Enabling does not start the timer; it starts at the next ArmTimer.
  if (!enabled && wnd_) KillTimer(wnd_, static_cast<UINT_PTR>(index));
}

bool CHttpControl::GetDoc(const char* url, const CHttpHeaders* headers,
                          const char* outputFile) {
  return Start("GET", url, headers, std::string(), outputFile);
}

bool CHttpControl::SendDoc(const char* url, const CHttpHeaders* headers,
                           const char* inputData, const char* inputFile,
                           const char* outputFile) {
  std::string body;
  // inputData wins over inputFile even when it is empty; with neither, the POST has an empty body
  // and Content-Length 0.
  if (inputData) {
    body = inputData;
  } else if (inputFile && *inputFile) {
    HANDLE f = CreateFileA(inputFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      lastError_ = std::string("Cannot open ") + inputFile;
      return false;
    }
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) body.append(buf, got);
    CloseHandle(f);
  }
  return Start("POST", url, headers, std::move(body), outputFile);
}

bool CHttpControl::Start(const char* method, const char* url, const CHttpHeaders* headers,
                         std::string body, const char* outputFile) {
  if (!CanStart()) return false;
  HttpUrl u;
  if (!ParseHttpUrl(url ? url : "", u, lastError_)) return false;

  // Any nonzero proxy use counts, provided a host and a port in 1..65535 are set.
  bool viaProxy = proxy_.Use() && !proxy_.Host().empty() && proxy_.Port() >= 1 &&
                  proxy_.Port() <= 65535;
  std::string connectHost = viaProxy ? proxy_.Host() : u.host;
  uint16_t connectPort = viaProxy ? static_cast<uint16_t>(proxy_.Port()) : u.port;

  // Through a proxy the request line carries the absolute address; otherwise it carries only the
  // target.
  std::string request = std::string(method) + " " + (viaProxy ? u.absolute : u.target) +
                        " HTTP/1.0\r\n";
  bool ok = true;
  AppendHeaders(request, docInput_.Headers(), ok);
  if (headers) AppendHeaders(request, *headers, ok);
  if (!ok) {
    lastError_ = "Bad request header";
    return false;
  }
  // Only a POST gets a length: a body of 5 bytes adds "Content-Length: 5".
  if (std::string(method) == "POST")
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n";
  request += body;

  if (outputFile && *outputFile && !CreateOutput(outputFile)) return false;

  BeginOperation();
  replyCode_ = 0;
  docOutput_ = CHttpDocOutput();
  parser_.reset(new HttpReplyParser());
  // The request is moved in by swap; sent_ counts how much of it has gone out.
  sendBuffer_.swap(request);
  sent_ = 0;
  moved_ = 0;

  // The connect time-out also covers the host lookup.
  ArmTimer(HTTPCTL_TIMEOUT_CONNECT);
  ResolveAndConnect(connectHost, connectPort);
  return true;
}

void CHttpControl::OnSocket(Channel, WORD event, WORD error) {
  unsigned gen = generation_;
  switch (event) {
    case FD_CONNECT:
      if (error) {
        Fail(HTTPCTL_ERR_CONNECT, ErrorText("Cannot connect", error));
        return;
      }
      // Set only once connected; the reason is given at kSendBufferBytes.
      setsockopt(Socket(kMain), SOL_SOCKET, SO_SNDBUF,
                 reinterpret_cast<const char*>(&kSendBufferBytes), sizeof kSendBufferBytes);
      ArmTimer(HTTPCTL_TIMEOUT_CONNECT);
      SetState(HTTPCTL_STATE_CONNECTED);
      if (Alive(gen)) SendPending();
      break;
    case FD_WRITE:
      // Before the connected state there is nothing to send yet.
      if (state_ == HTTPCTL_STATE_CONNECTED) SendPending();
      break;
    case FD_READ:
      Receive();
      break;
    case FD_CLOSE:
      Receive(true);  // what is still buffered, up to the end of the stream
      if (!Alive(gen)) return;
      if (error) {
        Fail(HTTPCTL_ERR_CONNECTION_LOST, ErrorText("Connection lost", error));
        return;
      }
      // A reply without a length ends at the close; Finish decides whether what came is a whole
      // reply.
      if (parser_->Finish() == HttpReplyParser::kDone) Complete();
      else Fail(HTTPCTL_ERR_CONNECTION_LOST, parser_->Error());
      break;
  }
}

// Every part of the request that goes out restarts the connection
// time-out: it runs only while the peer takes nothing.
void CHttpControl::SendPending() {
  // Once the request has gone out, later FD_WRITE notifications do nothing.
  if (sent_ >= sendBuffer_.size()) return;
  while (sent_ < sendBuffer_.size()) {
    // At most 1 MiB per call keeps the length within the int that send takes.
    int chunk = static_cast<int>(std::min<size_t>(sendBuffer_.size() - sent_, 1 << 20));
    int n = send(Socket(kMain), sendBuffer_.data() + sent_, chunk, 0);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;  // FD_WRITE goes on
      Fail(HTTPCTL_ERR_CONNECTION_LOST, ErrorText("Cannot send the request", WSAGetLastError()));
      return;
    }
    sent_ += static_cast<size_t>(n);
    moved_ += static_cast<uint64_t>(n);
    ArmTimer(HTTPCTL_TIMEOUT_CONNECT);
  }
  // Swapping with an empty string frees the request's memory, not only its contents.
  std::string().swap(sendBuffer_);
  DisarmTimers();
  ArmTimer(HTTPCTL_TIMEOUT_RECEIVE);
  unsigned gen = generation_;
  SetProtocolState(HTTPCTL_PROTOCOL_REQUEST_SENT);
  if (Alive(gen)) FireDocOutput(HTTPCTL_DOC_BEGIN);
}

// toEnd: the peer closed the connection; read up to its end. Every read
// that brings bytes restarts the receive time-out.
void CHttpControl::Receive(bool toEnd) {
  unsigned gen = generation_;
  int32_t before = docOutput_.received_;
  uint64_t movedBefore = moved_;
  bool closed = false;
  for (int i = 0; (toEnd || i < kReadsPerMessage) && Alive(gen); ++i) {
    int n = recv(Socket(kMain), RecvBuffer(), static_cast<int>(kRecvBlock), 0);
    if (n > 0) {
      moved_ += static_cast<uint64_t>(n);
      // False means the operation ended inside FeedReply, so nothing after it may touch the state.
      if (!FeedReply(RecvBuffer(), static_cast<size_t>(n))) return;
      continue;
    }
    if (n == 0) {
      closed = true;
      break;
    }
    int err = WSAGetLastError();
    if (err == WSAEWOULDBLOCK) break;
    Fail(HTTPCTL_ERR_CONNECTION_LOST, LostText("Connection lost", err));
    return;
  }
  if (!Alive(gen)) return;
  // Any bytes read, headers included, restart the receive time-out.
  if (moved_ != movedBefore) ArmTimer(HTTPCTL_TIMEOUT_RECEIVE);
  if (docOutput_.received_ != before) FireDocOutput(HTTPCTL_DOC_DATA);
  if (closed && Alive(gen)) {
    if (parser_->Finish() == HttpReplyParser::kDone) Complete();
    else Fail(HTTPCTL_ERR_CONNECTION_LOST, parser_->Error());
  }
}

// False when the request has ended (or a new one has started) meanwhile.
bool CHttpControl::FeedReply(const char* data, size_t size) {
  unsigned gen = generation_;
  // Kept so that the headers stage fires exactly once, on the read that completes the headers.
  bool hadHeaders = parser_->HeadersDone();
  bool fileFailed = false;
  HttpReplyParser::Result r = parser_->Feed(data, size, [&](const char* p, size_t n) {
    // A failed write returns false to the parser; fileFailed then tells a file error apart from a
    // bad reply.
    if (HasOutput() && !WriteOutput(p, n)) {
      fileFailed = true;
      return false;
    }
    return true;
  });
  docOutput_.received_ = Clamp32(parser_->BodyReceived());
  if (!hadHeaders && parser_->HeadersDone()) {
    replyCode_ = parser_->Code();
    docOutput_.headers_.Clear();
    for (const auto& h : parser_->Headers()) docOutput_.headers_.Add(h.first, h.second);
    docOutput_.total_ = Clamp32(parser_->ContentLength());
    FireDocOutput(HTTPCTL_DOC_HEADERS);
    if (!Alive(gen)) return false;
  }
  if (r == HttpReplyParser::kError) {
    if (fileFailed) Fail(HTTPCTL_ERR_FILE, "Cannot write the output file");
    else Fail(HTTPCTL_ERR_BAD_REPLY, parser_->Error());
    return false;
  }
  if (r == HttpReplyParser::kDone) {
    Complete();
    return false;
  }
  return true;
}

void CHttpControl::Complete() {
  unsigned gen = generation_;
  // Total 0 (no length given) becomes the count received, so the end stages show a finished total.
  if (docOutput_.total_ == 0) docOutput_.total_ = docOutput_.received_;
  FireDocOutput(HTTPCTL_DOC_DATA);
  if (!Alive(gen)) return;
  FireDocOutput(HTTPCTL_DOC_END);
  if (Alive(gen)) End(0, std::string());
}

void CHttpControl::Release() {
  DisarmTimers();
  // The document-input headers serve one request only and are cleared as it ends.
  docInput_.Headers().Clear();
  std::string().swap(sendBuffer_);
}

void CHttpControl::FireDocOutput(int32_t stage) {
  docOutput_.stage_ = stage;
  sink_->OnDocOutput(docOutput_);
}

void CHttpControl::ArmTimer(short index) {
  // A timer runs only when it is enabled and its time is positive.
  if (timerEnabled_[index] && timeouts_[index] > 0)
    SetTimer(wnd_, static_cast<UINT_PTR>(index), static_cast<UINT>(timeouts_[index]), nullptr);
}

void CHttpControl::DisarmTimers() {
  KillTimer(wnd_, HTTPCTL_TIMEOUT_CONNECT);
  KillTimer(wnd_, HTTPCTL_TIMEOUT_RECEIVE);
}

void CHttpControl::OnTimer(UINT_PTR id) {
  if (!busy_ || id < 1 || id > 2) return;
  unsigned gen = generation_;
  BOOL keepWaiting = TRUE;
  // keepWaiting starts TRUE, so the timer is armed again unless the sink clears it; a cleared flag
  // fails the operation.
  sink_->OnTimeout(static_cast<short>(id), &keepWaiting);
  if (!Alive(gen)) return;
  if (keepWaiting) ArmTimer(static_cast<short>(id));
  else Fail(HTTPCTL_ERR_TIMEOUT, "Timed out");
}
