/*
 * Runs one HTTP request at a time over an event-driven socket: a call such as GetASync parses the
 * URL, looks up the host, connects, sends the request header and, for POST, the body piece by
 * piece, then parses the reply lines and keeps the body in a string or in the caller's stream.
 * Progress is a chain of socket events and of messages posted to the client's own hidden window.
 * Each message carries serial_, which every start and abort increments, so steps of an ended
 * request are dropped. Guarded wraps each step and turns an exception into a failed request
 * through EndByException. Reaching httpReady posts WM_HTTP_REQUEST_DONE, so OnRequestDone fires
 * later from the message loop, while a Location header closes the connection and the close handler
 * posts WM_HTTP_LOGIN to look up the next hop.
 */
#include "HttpClient.h"

#include <cstring>

#include "Application.h"
#include "HttpUrl.h"
#include "SocketResolve.h"

namespace {

// Messages of this client's own window, not of the socket's window; the socket's messages with the
// same numbers go to its own window, so they never meet these.
enum : UINT {
  WM_HTTP_REQUEST_DONE = 1025,
  WM_HTTP_SET_READY = 1026,
  WM_HTTP_LOGIN = 1027
};

}  // namespace

// Every socket event runs through Guarded without rethrow, so an exception in a step ends the
// request instead of escaping into the socket's message handling.
THttpClient::THttpClient(TComponent* owner) : TComponent(owner) {
  socket_ = new TAsyncSocket(this);
  socket_->OnDnsLookupDone = [this](TObject*, int e) {
    Guarded([&] { SocketDnsLookupDone(e); }, false);
  };
  socket_->OnSessionConnected = [this](TObject*, int e) {
    Guarded([&] { SocketSessionConnected(e); }, false);
  };
  socket_->OnDataAvailable = [this](TObject*, int e) {
    Guarded([&] { SocketDataAvailable(e); }, false);
  };
  // The normal close handler comes first; only a redirect swaps it for LocationSessionClosed.
  SetCloseHandler(false);
  socket_->OnDataSent = [this](TObject*, int e) { Guarded([&] { SocketDataSent(e); }, false); };
  // This window receives the posted messages that continue or end a request later, outside the
  // socket's event handlers.
  window_ = AllocateHWnd(
      [this](HWND w, UINT msg, WPARAM wp, LPARAM lp) { return WindowProc(w, msg, wp, lp); });
}

THttpClient::~THttpClient() {
  TComponent::Destroying();
  DeallocateHWnd(window_);
  // The socket is an owned component; its events must not reach us now.
  socket_->OnDnsLookupDone = nullptr;
  socket_->OnSessionConnected = nullptr;
  socket_->OnDataAvailable = nullptr;
  socket_->OnSessionClosed = nullptr;
  socket_->OnDataSent = nullptr;
}

// wp holds the serial of the request that posted the message; a stale one is dropped, e.g. after
// an abort moves serial_ from 5 to 6, a WM_HTTP_SET_READY carrying 5 does nothing.
LRESULT THttpClient::WindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_HTTP_REQUEST_DONE:
      // Only while no later request has started: an aborted request's end
      // must not reach the one after it.
      if (static_cast<unsigned>(wp) == serial_ && state_ == httpReady && OnRequestDone)
        OnRequestDone(this, requestType_, static_cast<int>(lp));
      return 0;
    case WM_HTTP_SET_READY:
      // Posted when the connection closes; going to httpReady then posts WM_HTTP_REQUEST_DONE in
      // turn.
      if (static_cast<unsigned>(wp) == serial_) Guarded([&] { SetState(httpReady); }, false);
      return 0;
    case WM_HTTP_LOGIN:
      // Posted after a redirect's close, starting the lookup of the new host unless the request
      // was aborted meanwhile.
      if (static_cast<unsigned>(wp) == serial_ && state_ != httpReady && state_ != httpAborting)
        Guarded([&] { StartLookup(); }, false);
      return 0;
    default:
      return DefWindowProcA(w, msg, wp, lp);
  }
}

void THttpClient::SetState(THttpState s) {
  // Setting the same state again is a no-op, so a second httpReady posts no second
  // WM_HTTP_REQUEST_DONE and fires no OnStateChange.
  if (s == state_) return;
  state_ = s;
  // Before the event: the request ends even when its handler raises.
  if (s == httpReady)
    PostMessageA(window_, WM_HTTP_REQUEST_DONE, static_cast<WPARAM>(serial_),
                 static_cast<LPARAM>(requestDoneError_));
  if (OnStateChange) OnStateChange(this);
}

// The serial taken before the step keeps an exception from ending a newer request that the step or
// a handler started; a request already at httpReady is not ended twice. Calls made by the caller
// rethrow so the caller sees the error; socket events do not.
template <class Step>
void THttpClient::Guarded(Step step, bool rethrow) {
  const unsigned serial = serial_;
  try {
    step();
  } catch (const std::exception& e) {
    if (serial == serial_ && state_ != httpReady) EndByException(e);
    if (rethrow) throw;
  }
}

void THttpClient::EndByException(const std::exception& e) {
  const bool lookingUp = state_ == httpDnsLookup;
  // No further step of this request runs, nor does its document end.
  state_ = httpAborting;
  const auto* http = dynamic_cast<const EHttpException*>(&e);
  // An EHttpException supplies its own code; any other exception gives httperrException.
  requestDoneError_ = http ? http->ErrorCode : httperrException;
  statusCode_ = 404;
  reasonPhrase_ = e.what();
  sendingBody_ = bodyStarted_ = false;
  try {
    if (lookingUp)
      socket_->CancelDnsLookup();
    else if (socket_->State() != wsClosed)
      socket_->Close();
  } catch (const std::exception&) {
    // The request ends all the same.
  }
  // Incremented before httpReady so the WM_HTTP_REQUEST_DONE posted next carries the new serial
  // and is delivered, while this request's pending SET_READY or LOGIN messages are dropped.
  ++serial_;
  try {
    SetState(httpReady);
  } catch (const std::exception&) {
    // Its end is posted already; a handler that raises again ends nothing more.
  }
}

// true routes the close to LocationSessionClosed, which follows a redirect; false routes it to the
// normal end of the request.
void THttpClient::SetCloseHandler(bool location) {
  if (location)
    socket_->OnSessionClosed = [this](TObject*, int e) {
      Guarded([&] { LocationSessionClosed(e); }, false);
    };
  else
    socket_->OnSessionClosed = [this](TObject*, int e) {
      Guarded([&] { SocketSessionClosed(e); }, false);
    };
}

// Status 404 stands for every failure here, whatever the real cause; SetState(httpReady) then
// posts the end with `error`.
void THttpClient::Fail(int error, const std::string& reason) {
  requestDoneError_ = error;
  statusCode_ = 404;
  reasonPhrase_ = reason;
  SetState(httpReady);
}

void THttpClient::GetASync() { DoRequestAsync(httpGET); }

void THttpClient::PostASync() { DoRequestAsync(httpPOST); }

void THttpClient::HeadASync() { DoRequestAsync(httpHEAD); }

void THttpClient::ClearReply() {
  statusCode_ = 0;
  reasonPhrase_.clear();
  // -1 means no Content-Length has been seen.
  contentLength_ = -1;
  contentType_.clear();
  rcvLen_ = 0;
  bodyStarted_ = sendingBody_ = false;
}

void THttpClient::DoRequestAsync(THttpRequest type) {
  // Only one request at a time; the throw happens before serial_ changes, so the running request
  // is not touched.
  if (state_ != httpReady) throw EHttpException("HTTP component is busy", 1);
  // Incremented before the start so messages still posted for the previous request are void.
  ++serial_;
  Guarded([&] { StartRequest(type); }, true);
}

void THttpClient::StartRequest(THttpRequest type) {
  rcvdHeader_.Clear();
  authorizationRequest_.Clear();
  requestType_ = type;
  requestDoneError_ = 0;
  SetCloseHandler(false);
  SetState(httpNotConnected);
  docName_.clear();
  ClearReply();
  rcvdCount_ = 0;
  headerLines_ = headerBytes_ = bodyChunks_ = 0;
  location_ = URL;
  lastChunk_.clear();
  document_.clear();
  locationChange_ = connected_ = false;
  redirects_ = 0;

  http::UrlParts u = http::ParseUrl(URL);
  scheme_ = u.scheme.empty() ? "http" : LowerCase(u.scheme);
  hostName_ = u.host;
  // Only http gets a default port; another scheme keeps an empty port when the URL gives none.
  port_ = u.port.empty() && scheme_ == "http" ? "80" : u.port;
  path_ = u.path.empty() ? "/" : u.path;
  // The fragment is cut: "/a#b" becomes "/a", and "#x" becomes empty and then "/".
  path_ = path_.substr(0, path_.find('#'));
  if (path_.empty()) path_ = "/";
  UpdateTarget();
  docName_ = http::DocNameOf(path_);
  // Only a proxy fetches another scheme; this client speaks HTTP alone.
  if (Proxy.empty() && scheme_ != "http")
    return Fail(httperrUnsupportedScheme,
                "unsupported scheme '" + scheme_ + "': only http is fetched without a proxy");
  StartLookup();
}

std::string THttpClient::HostAndPort() const {
  // The port is omitted when it is the default: port "80" with http gives just the host, "8080"
  // gives "host:8080".
  bool defaultPort = port_.empty() || (scheme_ == "http" && port_ == "80");
  return hostName_ + (defaultPort ? "" : ":" + port_);
}

void THttpClient::UpdateTarget() {
  if (Proxy.empty()) {
    target_ = path_;
    connectHost_ = hostName_;
    connectPort_ = port_;
    return;
  }
  // Through a proxy, the request line carries the absolute URL and the connection goes to the
  // proxy host, with ProxyPort when the proxy URL has no port.
  target_ = scheme_ + "://" + HostAndPort() + path_;
  http::UrlParts p = http::ParseUrl(Proxy);
  connectHost_ = p.host;
  connectPort_ = p.port.empty() ? ProxyPort : p.port;
}

void THttpClient::StartLookup() {
  // The state is set first so that the catch below can tell that this lookup is still the current
  // step.
  SetState(httpDnsLookup);
  if (connectHost_.empty()) return Fail(WSAEINVAL, "can't resolve hostname to IP address");
  unsigned serial = serial_;
  try {
    socket_->DnsLookup(connectHost_);
  } catch (const ESocketException&) {
    // Only the same request still looking up fails here; WSAEINVAL stands in when the socket
    // recorded no error.
    if (serial == serial_ && state_ == httpDnsLookup)
      Fail(socket_->LastError() ? socket_->LastError() : WSAEINVAL,
           "can't resolve hostname to IP address");
  }
}

void THttpClient::SocketDnsLookupDone(int error) {
  // A lookup result arriving after an abort or a new start is ignored.
  if (state_ != httpDnsLookup) return;
  if (error) return Fail(error, "can't resolve hostname to IP address");
  SetState(httpDnsLookupDone);
  // Counts connections, so that later checks can tell events of an older connection of the same
  // request apart.
  ++conn_;
  try {
    socket_->SetAddr(socket_->DnsResult());
    socket_->SetPort(connectPort_);
    socket_->SetProto("tcp");
    socket_->Connect();
  } catch (const std::exception&) {
    // A failed Connect is reported with the socket's last error and ends the request at once,
    // without a posted SET_READY.
    int err = socket_->LastError();
    requestDoneError_ = err;
    statusCode_ = 404;
    reasonPhrase_ = "can't connect: " + WSocketErrorDesc(err) + " (Error #" + IntToStr(err) + ")";
    try {
      socket_->Close();
    } catch (const std::exception&) {
    }
    SetState(httpReady);
  }
}

void THttpClient::SocketSessionConnected(int error) {
  if (state_ != httpDnsLookupDone) return;
  if (error)
    return Fail(error, WSocketErrorDesc(error) + " (Error #" + IntToStr(error) + ")");
  connected_ = true;
  SetState(httpConnected);
  if (OnSessionConnected) OnSessionConnected(this);
  // OnSessionConnected may have aborted or restarted the request; nothing more is sent then.
  if (state_ != httpConnected) return;
  SetState(httpWaitingHeader);
  static const char* const kMethods[] = {"GET", "POST", "HEAD"};
  // The index works only while httpGET, httpPOST and httpHEAD are consecutive in that order; the
  // request line always says HTTP/1.0.
  SendRequest(kMethods[requestType_ - httpGET], "1.0");
  if (requestType_ == httpPOST) {
    // The body follows as the socket takes it: a piece at each
    // OnDataSent, the first once the header went out.
    sendingBody_ = true;
    if (SendStream) SendStream->SetPosition(0);
    if (OnSendBegin) OnSendBegin(this);
  }
}

void THttpClient::SocketDataSent(int) {
  // OnDataSent drives the POST body: each completed send asks for the next piece until
  // SendNextChunk runs dry.
  if (!sendingBody_ || !connected_) return;
  SendNextChunk();
}

void THttpClient::SendNextChunk() {
  char chunk[kBufferSize];
  int n = SendStream ? SendStream->Read(chunk, kBufferSize) : 0;
  // A failed or empty read ends the body; without SendStream the body is empty and OnSendEnd fires
  // on the first call.
  if (n <= 0) {
    sendingBody_ = false;
    if (OnSendEnd) OnSendEnd(this);
    return;
  }
  unsigned serial = serial_, conn = conn_;
  socket_->Send(chunk, n);
  // OnSendData is skipped when Send closed the connection or handlers started something new.
  if (SameConnection(serial, conn) && OnSendData) OnSendData(this, chunk, n);
}

void THttpClient::SendRequest(const std::string& method, const std::string& version) {
  std::string buffer;
  auto put = [&](std::string line) {
    // Each line goes to OnCommand before it is buffered; the whole header then goes out in one
    // SendStr.
    if (OnCommand) OnCommand(this, line);
    buffer += line + "\r\n";
  };
  if (OnRequestHeaderBegin) OnRequestHeaderBegin(this);
  put(method + " " + target_ + " HTTP/" + version);
  if (!Sender.empty()) put("From: " + Sender);
  if (!Accept.empty()) put("Accept: " + Accept);
  if (!Reference.empty()) put("Referer: " + Reference);
  if (!Agent.empty()) put("User-Agent: " + Agent);
  put("Host: " + HostAndPort());
  if (NoCache) put("Pragma: no-cache");
  if (ModifiedSince != 0) put("If-Modified-Since: " + http::HttpDate(ModifiedSince));
  if (!Username.empty()) put("Authorization: Basic " + http::Base64(Username + ":" + Password));
  if (!Proxy.empty() && !ProxyUsername.empty())
    put("Proxy-Authorization: Basic " + http::Base64(ProxyUsername + ":" + ProxyPassword));
  if (!Cookie.empty()) put("Cookie: " + Cookie);
  if (!ContentRangeBegin.empty() || !ContentRangeEnd.empty()) {
    put("Range: bytes=" + ContentRangeBegin + "-" + ContentRangeEnd);
    // The range is cleared so it is sent once; a reply's Content-Range header refills these
    // fields.
    ContentRangeBegin.clear();
    ContentRangeEnd.clear();
  }
  if (requestType_ == httpPOST) {
    put("Content-Type: " + ContentTypePost);
    // The length comes from the stream's size, 0 without a stream.
    put("Content-Length: " + IntToStr(SendStream ? SendStream->Size() : 0));
  }
  AcceptRanges.clear();
  if (OnRequestHeaderEnd) OnRequestHeaderEnd(this);
  buffer += "\r\n";
  socket_->SendStr(buffer);
}

void THttpClient::SocketDataAvailable(int) {
  // A full buffer with no line end can only be an over-long line; Guarded turns the exception into
  // a failed request.
  if (rcvLen_ >= kBufferSize) {
    rcvLen_ = 0;
    throw EHttpException("HTTP line too long", 4);
  }
  // In httpWaitingBody rcvLen_ is 0, since ProcessLines empties it at the switch, so the read
  // lands at the start of the buffer.
  int n = socket_->Receive(rcvBuf_ + rcvLen_, kBufferSize - rcvLen_);
  if (n <= 0) return;
  if (state_ == httpWaitingBody) {
    BodyChunk(rcvBuf_, n);
    return;
  }
  rcvLen_ += n;
  if (state_ != httpWaitingHeader) {
    rcvLen_ = 0;  // nothing is expected now
    return;
  }
  ProcessLines();
}

void THttpClient::ProcessLines() {
  unsigned serial = serial_, conn = conn_;
  int pos = 0;
  // A handler may move the state on, so the loop stops as soon as the header is done.
  while (state_ == httpWaitingHeader) {
    const void* lf = std::memchr(rcvBuf_ + pos, '\n', static_cast<size_t>(rcvLen_ - pos));
    if (!lf) break;
    int start = pos;
    int end = static_cast<int>(static_cast<const char*>(lf) - rcvBuf_);
    pos = end + 1;
    int len = end - start;
    // A CR before the LF is dropped, so both CRLF and bare LF end a line.
    if (len > 0 && rcvBuf_[start + len - 1] == '\r') --len;
    std::string line(rcvBuf_ + start, static_cast<size_t>(len));
    lastChunk_ = line;
    bool lineIsBody = HeaderLine(line);
    // A handler that closed, aborted or restarted makes the rest of the buffer meaningless.
    if (!SameConnection(serial, conn) || socket_->State() != wsConnected) {
      rcvLen_ = 0;
      return;
    }
    // An "<HTML>" line is body data, so pos goes back to its start and the line itself reaches
    // BodyChunk.
    if (lineIsBody) pos = start;
  }
  int rest = rcvLen_ - pos;
  rcvLen_ = 0;
  if (state_ == httpWaitingBody) {
    if (rest > 0) BodyChunk(rcvBuf_ + pos, rest);
    return;
  }
  // A partial line is kept for the next read: after "HTTP/1.0 200 OK\r\nContent-Le", the 10 bytes
  // "Content-Le" move to the front and rcvLen_ becomes 10.
  if (rest > 0) std::memmove(rcvBuf_, rcvBuf_ + pos, static_cast<size_t>(rest));
  rcvLen_ = rest;
}

// Returns true only for a header-less HTML reply, whose line belongs to the body.
bool THttpClient::HeaderLine(const std::string& line) {
  unsigned serial = serial_, conn = conn_;
  if (headerLines_++ == 0 && OnHeaderBegin) OnHeaderBegin(this);
  if (!SameConnection(serial, conn)) return false;
  if (UpperCase(line.substr(0, 6)) == "<HTML>") {
    // A reply without a header.
    if (contentType_.empty()) contentType_ = "text/html";
    StartBody();
    return true;
  }
  if (line.empty()) {
    HeaderEnd();
    return false;
  }
  // A header without end is refused before it fills the memory.
  headerBytes_ += static_cast<int>(line.size()) + 2;
  if (headerLines_ > kMaxHeaderLines || headerBytes_ > kMaxHeaderBytes) {
    requestDoneError_ = httperrHeaderTooLarge;
    statusCode_ = 404;
    reasonPhrase_ = "HTTP header too large";
    socket_->Close();
    return false;
  }
  rcvdHeader_.Add(line);
  if (line.compare(0, 8, "HTTP/1.0") == 0 || line.compare(0, 8, "HTTP/1.1") == 0) {
    http::ParseStatusLine(line, statusCode_, reasonPhrase_);
  } else {
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = LowerCase(net::Trim(line.substr(0, colon)));
      size_t v = line.find_first_not_of(" \t", colon + 1);
      std::string value = v == std::string::npos ? std::string() : line.substr(v);
      if (name == "location") {
        std::string host = hostName_, port = port_, path = path_;
        // The location resolves against the current host, port and path; an absolute one resets
        // the scheme to http.
        if (http::ResolveLocation(value, host, port, path)) {
          hostName_ = host;
          port_ = port;
          path_ = path;
          if (value.find("://") != std::string::npos) scheme_ = "http";
          location_ = scheme_ + "://" + HostAndPort() + path_;
          locationChange_ = true;
        }
      } else if (name == "content-length") {
        contentLength_ = http::ParseLength(value);
      } else if (name == "content-range") {
        if (value.size() > 6) {
          // Skips the 6 characters of "bytes ": "bytes 0-99/1000" gives begin "0" and end "99".
          std::string range = value.substr(6);
          size_t dash = range.find('-');
          if (dash != std::string::npos) {
            ContentRangeBegin = net::Trim(range.substr(0, dash));
            size_t slash = range.find('/', dash);
            ContentRangeEnd = net::Trim(range.substr(
                dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1));
          }
        }
      } else if (name == "accept-ranges") {
        AcceptRanges = value;
      } else if (name == "content-type") {
        contentType_ = LowerCase(value);
      } else if (name == "www-authenticate") {
        authorizationRequest_.Add(value);
      } else if (name == "set-cookie") {
        bool accept = true;
        if (OnCookie) OnCookie(this, value, accept);
      }
    }
  }
  if (!SameConnection(serial, conn)) return false;
  if (OnHeaderData) OnHeaderData(this);
  // An error status closes the connection right after the header data event, so no body is read
  // and the close ends the request.
  if (SameConnection(serial, conn) && statusCode_ >= 400) socket_->Close();
  return false;
}

void THttpClient::HeaderEnd() {
  if (locationChange_) {
    // Past kMaxRedirects the request ends through the close, with status 404 and its reason.
    if (++redirects_ > kMaxRedirects) {
      locationChange_ = false;
      if (OnHeaderEnd) OnHeaderEnd(this);
      statusCode_ = 404;
      reasonPhrase_ = "too many redirections";
      if (state_ == httpWaitingHeader) socket_->Close();
      return;
    }
    if (OnHeaderEnd) OnHeaderEnd(this);
    headerLines_ = headerBytes_ = bodyChunks_ = 0;
    // The close now goes to LocationSessionClosed, which starts the next hop.
    SetCloseHandler(true);
    socket_->Close();
    return;
  }
  if (requestType_ == httpHEAD) {
    // A HEAD reply has no body, whatever its header says.
    if (OnHeaderEnd) OnHeaderEnd(this);
    socket_->Close();
    return;
  }
  // A name ending in ".exe" served as text/html is renamed: "setup.exe" becomes "setup.htm".
  if (docName_.size() >= 4 && SameText(docName_.substr(docName_.size() - 4), ".exe") &&
      contentType_ == "text/html")
    docName_ = docName_.substr(0, docName_.size() - 3) + "htm";
  StartBody();
}

void THttpClient::StartBody() {
  SetState(httpWaitingBody);
  bodyStarted_ = true;
  if (OnHeaderEnd) OnHeaderEnd(this);
}

void THttpClient::BodyChunk(const char* data, int len) {
  lastChunk_.assign(data, static_cast<size_t>(len));
  if (bodyChunks_++ == 0 && OnDocBegin) OnDocBegin(this);
  rcvdCount_ += len;
  // The document is not whole: the request ends in error, without its end.
  auto refuse = [this](int error, const std::string& reason) {
    requestDoneError_ = error;
    statusCode_ = 404;
    reasonPhrase_ = reason;
    bodyStarted_ = false;
    socket_->Close();
  };
  // A caller's stream takes the body instead: it is not kept twice.
  if (!rcvdStream) {
    // Only the in-memory document is limited to kMaxDocumentBytes; a stream takes any length.
    if (static_cast<int64_t>(document_.size()) + len > kMaxDocumentBytes)
      return refuse(httperrDocumentTooLarge,
                    "document larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
    document_.append(data, static_cast<size_t>(len));
  } else {
    try {
      rcvdStream->WriteBuffer(data, len);
    } catch (const std::exception& e) {
      return refuse(httperrStreamWrite, std::string("can't store the document: ") + e.what());
    }
  }
  if (OnDocData) OnDocData(this, data, len);
}

void THttpClient::SocketSessionClosed(int error) {
  connected_ = false;
  unsigned serial = serial_;
  // A request already ended, e.g. by an abort, gets nothing more from its close.
  if (state_ == httpReady) return;
  // A connection that broke (a reset mid-body) is no clean end.
  if (error && !requestDoneError_) requestDoneError_ = error;
  // The request ends even when the caller's handler raises.
  struct EndRequest {
    HWND window;
    unsigned serial;
    // The destructor posts even when OnDocBegin or OnDocEnd raises; httpReady comes later through
    // the window, with the serial taken before the handlers.
    ~EndRequest() { PostMessageA(window, WM_HTTP_SET_READY, static_cast<WPARAM>(serial), 0); }
  } end{window_, serial};
  // An aborted request has no document; an empty one still ends.
  if (state_ != httpAborting && bodyStarted_) {
    // An empty body still gets OnDocBegin before OnDocEnd.
    if (bodyChunks_ == 0 && OnDocBegin) OnDocBegin(this);
    if (OnDocEnd) OnDocEnd(this);
  }
}

void THttpClient::LocationSessionClosed(int) {
  connected_ = false;
  locationChange_ = false;
  // The normal handler returns first, so the next hop's close ends the request unless it redirects
  // again.
  SetCloseHandler(false);
  if (state_ == httpReady || state_ == httpAborting) return;
  ClearReply();  // the next hop's reply starts clean
  // Rebuilds the request target and the connect host and port for the new location.
  UpdateTarget();
  unsigned serial = serial_;
  if (OnLocationChange) OnLocationChange(this);
  // A handler that aborted or started another request leaves no hop to go.
  if (serial == serial_ && state_ != httpReady && state_ != httpAborting)
    PostMessageA(window_, WM_HTTP_LOGIN, static_cast<WPARAM>(serial), 0);
}

void THttpClient::Abort() {
  // With no request running, only a socket still open is closed, and no event fires.
  if (state_ == httpReady) {
    try {
      if (socket_->State() != wsClosed) socket_->Close();
    } catch (const std::exception&) {
      // Nothing runs that the failure could end.
    }
    return;
  }
  Guarded([&] { AbortRequest(); }, true);
}

void THttpClient::AbortRequest() {
  bool lookingUp = state_ == httpDnsLookup;
  SetState(httpAborting);
  // During a lookup no connection is open, so the lookup is cancelled instead of closing.
  if (lookingUp) {
    try {
      socket_->CancelDnsLookup();
    } catch (const std::exception&) {
    }
  }
  statusCode_ = 404;
  reasonPhrase_ = "Connection aborted on request";
  requestDoneError_ = httperrAborted;
  sendingBody_ = false;
  if (!lookingUp) {
    try {
      socket_->Close();
    } catch (const std::exception&) {
      // The socket is gone either way; the request still ends.
    }
  }
  // Whatever this request posted to itself is void now.
  ++serial_;
  SetState(httpReady);
}
