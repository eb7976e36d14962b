/*
 * A Winsock socket component driven by window messages. Each instance creates a hidden window that
 * holds its pointer. WSAAsyncSelect notices, asynchronous host lookups and the component's own
 * posted messages reach that window, and WndProc routes them through Dispatch and HandleMessage to
 * SocketEvent or HostLookupDone. Outgoing bytes wait in a queue of buffers, which TryToSend drains
 * until the sockets library would block. Reads run through OnDataAvailable in time slices. A
 * generation counter, raised whenever a new handle is taken, lets each step stop once a handler
 * has closed or replaced the socket. InternalClose ends a connection, drops the old handle's
 * queued events and restores the default settings.
 */
#include "AsyncSocket.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>

#include "Application.h"
#include "SocketResolve.h"
#include "WSocketApi.h"

namespace {

const char kWindowClass[] = "AsyncSocketWindowClass";
// kConnectMask asks for all five notices while a TCP connection is set up; kResumeMask, used by
// Dup and Resume, is the same set without FD_ACCEPT.
constexpr long kConnectMask = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;  // 59
constexpr long kResumeMask = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;               // 51
// Longest time that one read event spends reading.
constexpr DWORD kReadSliceMs = 50;

// Every live component, so that the window procedure hands messages only
// to one of them.
std::mutex liveLock;
// Built on first call; every caller holds liveLock while it reads or changes the set.
std::set<const void*>& LiveComponents() {
  static std::set<const void*> live;
  return live;
}

// Errors that tell a connection broken (not an orderly end).
bool BrokenConnection(int error) {
  // Used by DoRecv to record recvFailure_ and by the zero-byte send probe in SocketEvent, so that
  // these errors end the connection as an error rather than an orderly close.
  return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAENETRESET ||
         error == WSAETIMEDOUT;
}

// WndProc calls this before it uses the pointer stored in the window, so a message for a component
// already removed by its destructor goes to DefWindowProcA.
bool IsLive(const void* c) {
  std::lock_guard<std::mutex> guard(liveLock);
  return LiveComponents().count(c) != 0;
}

}  // namespace

TCustomAsyncSocket::TCustomAsyncSocket(TComponent* owner) : TComponent(owner) {
  // The class is registered once per process by this static initializer. Its result is not checked
  // here; the window creation below is.
  static ATOM registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    // One extra slot at offset 0 holds the component pointer, which is written below and read back
    // in WndProc.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc);
  }();
  (void)registered;
  // A zero-sized hidden tool window that serves only as the target for socket and lookup messages.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window_) throw EOutOfResources(SWindowCreate);
  SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this));
  {
    std::lock_guard<std::mutex> guard(liveLock);
    LiveComponents().insert(this);
  }
  // Paired with ws::ComponentDestroyed at the end of the destructor.
  ws::ComponentCreated();
}

TCustomAsyncSocket::~TCustomAsyncSocket() {
  // Called first so that the Destroying() checks in ChangeState, InternalClose and CancelDnsLookup
  // hold back state and close events for the rest of the teardown.
  TComponent::Destroying();
  try {
    // Failures are swallowed because a destructor must not throw. The lookup is cancelled only
    // while the sockets library is loaded.
    if (dnsTask_ && ws::Loaded()) ws::WSACancelAsyncRequest(dnsTask_);
  } catch (const std::exception&) {
  }
  // The buffer is given up even after a cancel, since the library may still write into it.
  if (dnsTask_) AbandonDnsBuffer();
  dnsTask_ = nullptr;
  try {
    // signal is false, so no close event fires; the handle is still closed and its queued events
    // are purged.
    InternalClose(false, 0);
  } catch (const std::exception&) {
  }
  ClearSendQueue();
  {
    std::lock_guard<std::mutex> guard(liveLock);
    // Removal from the live set and clearing of the window slot come before DestroyWindow, so
    // messages handled during destruction fall through to DefWindowProcA.
    LiveComponents().erase(this);
  }
  SetWindowLongPtrA(window_, 0, 0);
  DestroyWindow(window_);
  ws::ComponentDestroyed();
}

LRESULT CALLBACK TCustomAsyncSocket::WndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* c = reinterpret_cast<TCustomAsyncSocket*>(GetWindowLongPtrA(w, 0));
  // A null slot (before construction finished or after destruction began) or a pointer no longer
  // in the live set means the message gets default handling.
  if (!c || !IsLive(c)) return DefWindowProcA(w, msg, wp, lp);
  LRESULT result = 0;
  // An exception from any handler is passed to HandleBackgroundException, and anything thrown from
  // there is dropped, so no exception leaves the window procedure. result then stays 0.
  try {
    c->Dispatch(msg, wp, lp, result);
  } catch (const std::exception& e) {
    try {
      c->HandleBackgroundException(e);
    } catch (...) {
    }
  }
  return result;
}

void TCustomAsyncSocket::Dispatch(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Posted by Release, so the component deletes itself only once the queue reaches this message,
  // after the handler that called Release has returned. Nothing touches members after the delete.
  if (msg == WM_WSOCKET_RELEASE) {
    delete this;
    return;
  }
  if (!HandleMessage(msg, wp, lp, result)) result = DefWindowProcA(window_, msg, wp, lp);
}

// A false return sends the message on to DefWindowProcA in Dispatch. The throw for
// WM_TRIGGER_EXCEPTION is caught in WndProc and treated as a background exception.
bool TCustomAsyncSocket::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_ASYNCSELECT:
      SocketEvent(wp, lp);
      return true;
    case WM_ASYNCGETHOSTBYNAME:
      HostLookupDone(wp, lp, false);
      return true;
    case WM_ASYNCGETHOSTBYADDR:
      HostLookupDone(wp, lp, true);
      return true;
    case WM_CLOSE_DELAYED:
      Close();
      return true;
    case WM_TRIGGER_EXCEPTION:
      throw ESocketException("Test exception in AsyncSocket");
    default:
      return false;
  }
}

void TCustomAsyncSocket::HandleBackgroundException(const std::exception& e) {
  // OnBgException may set canClose to false to keep the connection open. By default the socket is
  // closed with a close event and error 0.
  bool canClose = true;
  if (OnBgException) OnBgException(this, e, canClose);
  if (canClose) {
    try {
      InternalClose(true, 0);
    } catch (const std::exception&) {
    }
  }
}

void TCustomAsyncSocket::ChangeState(TSocketState newState) {
  // An unchanged state fires no event, and no event fires once destruction has begun.
  if (newState == state_) return;
  TSocketState old = state_;
  state_ = newState;
  if (OnChangeState && !Destroying()) OnChangeState(this, old, newState);
}

void TCustomAsyncSocket::RaiseException(const std::string& msg) {
  // When OnError is assigned, it replaces the exception and the message is lost. Callers written
  // as "return RaiseException(...)" then simply return with nothing changed.
  if (OnError) {
    OnError(this);
    return;
  }
  throw ESocketException(msg);
}

void TCustomAsyncSocket::SocketError(const std::string& func, int error) {
  // lastError_ is set first so that OnError can read it. A reset or not-connected error closes the
  // socket, with a close event, before the error is reported. Without a handler the text reads
  // "Error <code> in function <func>", then CRLF and the description.
  lastError_ = error;
  if (error == WSAECONNRESET || error == WSAENOTCONN) InternalClose(true, error);
  if (OnError) {
    OnError(this);
    return;
  }
  throw ESocketException("Error " + IntToStr(error) + " in function " + func + "\r\n" +
                         WSocketErrorDesc(error));
}

void TCustomAsyncSocket::ProcessMessages() {
  // The application loop is used unless MultiThreaded is set; then the calling thread's own queue
  // is pumped. Flush and a lingering InternalClose call this, so handlers can run inside those
  // calls.
  if (!MultiThreaded) {
    Application->ProcessMessages();
    return;
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Property setters ----------------------------------------------------------

void TCustomAsyncSocket::SetAddr(const std::string& value) {
  // A setter changes nothing unless the socket is closed. If OnError absorbs the refusal, the old
  // value stays. Clearing the resolved flag makes the next Connect look the value up again.
  if (state_ != wsClosed) return RaiseException("Cannot change Addr if not closed");
  addr_ = value;
  addrResolved_ = false;
}

void TCustomAsyncSocket::SetPort(const std::string& value) {
  if (state_ != wsClosed) return RaiseException("Cannot change Port if not closed");
  port_ = value;
  portResolved_ = false;
}

void TCustomAsyncSocket::SetProto(const std::string& value) {
  if (state_ != wsClosed) return RaiseException("Cannot change Proto if not closed");
  proto_ = value;
  protoResolved_ = false;
  // The port is looked up against the protocol name ("udp" or "tcp"), so a new protocol also
  // invalidates it.
  portResolved_ = false;
}

void TCustomAsyncSocket::SetLocalAddr(const std::string& value) {
  if (state_ != wsClosed) return RaiseException("Cannot change LocalAddr if not closed");
  std::string v = value.empty() ? "0.0.0.0" : net::Trim(value);
  if (!net::IsDottedAddress(v) || !net::ValidDottedAddress(v))
    return RaiseException("SetLocalAddr(): Invalid IP address");
  localAddr_ = v;
  localAddrResolved_ = false;
}

void TCustomAsyncSocket::SetLocalPort(const std::string& value) {
  if (state_ != wsClosed) return RaiseException("Cannot change LocalPort if not closed");
  localPort_ = value;
  localPortResolved_ = false;
}

// Resolution and connection -------------------------------------------------

void TCustomAsyncSocket::ConnectTarget(std::string& host, std::string& port) const {
  // The single place that yields the connect destination; both Resolve and Connect read it.
  host = addr_;
  port = port_;
}

void TCustomAsyncSocket::Resolve() {
  // Results are cached behind the resolved flags. The remote port and address are looked up again
  // whenever the target host differs from remoteHost_, the host resolved last time.
  std::string host, port;
  ConnectTarget(host, port);
  if (!protoResolved_) {
    protocol_ = net::ResolveProto(proto_);
    protoResolved_ = true;
  }
  // Any protocol other than UDP has its ports resolved as "tcp".
  const char* protoName = protocol_ == IPPROTO_UDP ? "udp" : "tcp";
  if (!portResolved_ || host != remoteHost_) {
    remotePort_ = net::ResolvePort(port, protoName, false);
    portResolved_ = true;
  }
  if (!localPortResolved_) {
    localPortValue_ = net::ResolvePort(localPort_, protoName, true);
    localPortResolved_ = true;
  }
  if (!localAddrResolved_) {
    localAddrValue_ = net::ResolveHost(localAddr_);
    localAddrResolved_ = true;
  }
  // This runs last because the port check above compares against remoteHost_ before it is updated
  // here.
  if (!addrResolved_ || host != remoteHost_) {
    remoteAddr_ = net::ResolveHost(host);
    remoteHost_ = host;
    addrResolved_ = true;
  }
}

void TCustomAsyncSocket::OpenSocket(int type, int proto) {
  // On failure SocketError reports the error and hSocket_ is left as it was. Callers check
  // hSocket_ afterwards to detect this.
  SOCKET s = ws::socket(AF_INET, type, proto);
  if (s == INVALID_SOCKET) {
    SocketError("Connect (socket)", ws::WSAGetLastError());
    return;
  }
  hSocket_ = static_cast<TSocket>(s);
  // The new generation makes every Live(gen) taken before this point fail. The per-connection
  // counters and the close flag are reset, so the new handle owes one close event.
  ++generation_;
  closeSignalled_ = false;
  sentPosts_ = 0;
  readCount_ = 0;
  recvFailure_ = 0;
  ChangeState(wsOpened);
}

void TCustomAsyncSocket::BindLocal() {
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  // The stored resolver results go into the address unchanged, with no byte-order conversion here.
  sin.sin_addr.s_addr = localAddrValue_;
  sin.sin_port = localPortValue_;
  if (ws::bind(hSocket_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
    SocketError("Bind", ws::WSAGetLastError());
    return;
  }
  ChangeState(wsBound);
}

void TCustomAsyncSocket::SetLinger() {
  if (hSocket_ == INVALID_TSOCKET) return;
  linger l;
  l.l_onoff = LingerOnOff ? 1 : 0;
  // The timeout is clamped to fit u_short: for example -5 becomes 0 and 100000 becomes 65535.
  l.l_linger = static_cast<u_short>(std::max(0, std::min(LingerTimeout, 65535)));
  if (ws::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l),
                     sizeof l) != 0)
    SocketError("setsockopt(SO_LINGER)", ws::WSAGetLastError());
}

void TCustomAsyncSocket::Connect() {
  // A handle that is still set while the state is wsClosed is allowed; it is closed, without a
  // close event, further down.
  if (hSocket_ != INVALID_TSOCKET && state_ != wsClosed)
    return RaiseException("Connect: Socket already in use");
  std::string host, port;
  ConnectTarget(host, port);
  if (port.empty()) return RaiseException("Connect: No Port Specified");
  if (host.empty()) return RaiseException("Connect: No IP Address Specified");
  if (proto_.empty()) return RaiseException("Connect: No Protocol Specified");
  // A resolution failure sets lastError_ to WSAEINVAL and is reported with the prefix "connect: ".
  try {
    Resolve();
  } catch (const ESocketException& e) {
    lastError_ = WSAEINVAL;
    return RaiseException("connect: " + e.Message());
  }
  ClearSendQueue();
  if (hSocket_ != INVALID_TSOCKET) InternalClose(false, 0);
  bool udp = protocol_ == IPPROTO_UDP;
  OpenSocket(udp ? SOCK_DGRAM : SOCK_STREAM, protocol_);
  if (hSocket_ == INVALID_TSOCKET) return;
  // Handlers reached from the error paths below may close or reopen the socket. Live compares this
  // generation after each such step.
  unsigned gen = generation_;
  // UDP sends no connect. The socket is always bound (by default to any local address and port),
  // then marked connected at once, and the session event fires with 0.
  if (udp) {
    BindLocal();
    if (!Live(gen)) return;
    if (remoteAddr_ == INADDR_BROADCAST) {
      BOOL on = TRUE;
      ws::setsockopt(hSocket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                     sizeof on);
    }
    if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, FD_READ | FD_WRITE) != 0)
      return SocketError("WSAAsyncSelect", ws::WSAGetLastError());
    ChangeState(wsConnected);
    TriggerSessionConnected(0);
    return;
  }
  // TCP binds only when the local address or port differs from the defaults set by AssignDefaults.
  if (localPort_ != "0" || localAddr_ != "0.0.0.0") {
    BindLocal();
    if (!Live(gen)) return;
  }
  SetLinger();
  BOOL on = TRUE;
  ws::setsockopt(hSocket_, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  ws::setsockopt(hSocket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, kConnectMask) != 0)
    return SocketError("WSAAsyncSelect", ws::WSAGetLastError());
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = remoteAddr_;
  sin.sin_port = remotePort_;
  // An immediate success and WSAEWOULDBLOCK both leave the state at wsConnecting. wsConnected is
  // set only when the FD_CONNECT notice arrives in SocketEvent.
  if (ws::connect(hSocket_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) {
    ChangeState(wsConnecting);
    return;
  }
  int err = ws::WSAGetLastError();
  if (err == WSAEWOULDBLOCK) {
    ChangeState(wsConnecting);
    return;
  }
  SocketError("Connect", err);
}

void TCustomAsyncSocket::Listen() {
  if (port_.empty()) return RaiseException("listen: port not assigned");
  if (proto_.empty()) return RaiseException("listen: protocol not assigned");
  if (addr_.empty()) return RaiseException("listen: address not assigned");
  uint32_t address;
  uint16_t port;
  // Unlike Resolve, Listen looks up the port and address on every call and does not cache them.
  // The third argument of ResolvePort differs from the one Connect uses for the remote port.
  try {
    protocol_ = net::ResolveProto(proto_);
    protoResolved_ = true;
    port = net::ResolvePort(port_, protocol_ == IPPROTO_UDP ? "udp" : "tcp", true);
    address = net::ResolveHost(addr_);
  } catch (const ESocketException& e) {
    lastError_ = WSAEINVAL;
    return RaiseException("listen: " + e.Message());
  }
  if (hSocket_ != INVALID_TSOCKET) InternalClose(false, 0);
  bool udp = protocol_ == IPPROTO_UDP;
  OpenSocket(udp ? SOCK_DGRAM : SOCK_STREAM, protocol_);
  if (hSocket_ == INVALID_TSOCKET) return;
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = address;
  sin.sin_port = port;
  // A bind failure closes the new socket without a close event and raises "winsock.bind failed,
  // error #<code>" with the code stored in lastError_.
  if (ws::bind(hSocket_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
    int err = ws::WSAGetLastError();
    lastError_ = err;
    InternalClose(false, 0);
    return RaiseException(Format("winsock.bind failed, error #%d", err));
  }
  ChangeState(wsBound);
  // Backlog of 5. A TCP listener asks only for accept and close notices; a UDP one for read and
  // write.
  if (!udp && ws::listen(hSocket_, 5) != 0) return SocketError("listen", ws::WSAGetLastError());
  long mask = udp ? FD_READ | FD_WRITE : FD_ACCEPT | FD_CLOSE;
  if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, mask) != 0)
    return SocketError("WSAAsyncSelect", ws::WSAGetLastError());
  ChangeState(wsListening);
}

TSocket TCustomAsyncSocket::Accept() {
  if (state_ != wsListening) {
    RaiseException("not a listening socket");
    return INVALID_TSOCKET;
  }
  sockaddr_in sin = {};
  int len = sizeof sin;
  // WSAEWOULDBLOCK (no connection pending) returns INVALID_TSOCKET without an error event.
  // lastError_ holds the code in either failure case.
  SOCKET s = ws::accept(hSocket_, reinterpret_cast<sockaddr*>(&sin), &len);
  if (s == INVALID_SOCKET) {
    int err = ws::WSAGetLastError();
    if (err != WSAEWOULDBLOCK) SocketError("accept", err);
    lastError_ = err;
    return INVALID_TSOCKET;
  }
  return static_cast<TSocket>(s);
}

void TCustomAsyncSocket::Dup(TSocket handle) {
  // Both INVALID_TSOCKET and 0 are refused.
  if (handle == INVALID_TSOCKET || handle == 0) {
    lastError_ = WSAEINVAL;
    return RaiseException("Dup: invalid socket handle");
  }
  // The old handle is closed without a close event and its queue dropped before the new handle is
  // taken. The reset that follows matches OpenSocket's, and the handle is assumed to be a
  // connected TCP socket.
  if (hSocket_ != INVALID_TSOCKET) InternalClose(false, 0);
  ClearSendQueue();
  hSocket_ = handle;
  ++generation_;
  closeSignalled_ = false;
  sentPosts_ = 0;
  readCount_ = 0;
  recvFailure_ = 0;
  protocol_ = IPPROTO_TCP;
  if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, kResumeMask) != 0)
    return SocketError("WSAAsyncSelect", ws::WSAGetLastError());
  ChangeState(wsConnected);
}

// Events ------------------------------------------------------------------------

void TCustomAsyncSocket::SocketEvent(WPARAM wp, LPARAM lp) {
  // Notices are dropped while paused, during InternalClose's loop, without a handle, or when they
  // name a handle other than the current one. Within one notice the order is connect, read, write,
  // accept, close, with a Live check after each handler.
  if (paused_ || closing_ || hSocket_ == INVALID_TSOCKET || static_cast<TSocket>(wp) != hSocket_)
    return;
  unsigned gen = generation_;
  int ev = WSAGETSELECTEVENT(lp);
  int err = WSAGETSELECTERROR(lp);
  if (ev & FD_CONNECT) {
    ChangeState(wsConnected);
    TriggerSessionConnected(err);
    // A failed connect is still shown as connected with the error passed to the session event, and
    // is then closed with that error.
    if (err && Live(gen)) InternalClose(true, err);
    if (!Live(gen)) return;
  }
  if (ev & FD_READ) {
    ReadLoop(err, false);
    if (!Live(gen)) return;
    // A connection that broke while it was read ends here, as an error.
    if (recvFailure_) return InternalClose(true, recvFailure_);
  }
  if (ev & FD_WRITE) {
    // OnDataSent fires when the queue empties during this notice, or, when it was already empty,
    // once per FD_WRITE that Send posted. Example: Send drains everything at once, so sentPosts_
    // becomes 1 and a notice is posted; here hadData is false, sentPosts_ drops to 0 and the event
    // fires once.
    bool hadData = BufferedBytes() > 0;
    // A false return means the socket was closed or replaced while sending.
    if (!TryToSend()) return;
    if (BufferedBytes() == 0) {
      bool fire = hadData;
      if (!fire && sentPosts_ > 0) {
        --sentPosts_;
        fire = true;
      }
      if (fire && OnDataSent) OnDataSent(this, err);
      if (!Live(gen)) return;
    }
  }
  if (ev & FD_ACCEPT) {
    if (OnSessionAvailable) OnSessionAvailable(this, err);
    if (!Live(gen)) return;
  }
  // While the state is wsConnecting an FD_CLOSE is left alone. Otherwise the data still waiting is
  // read to the end, with no time slice, before closing.
  if ((ev & FD_CLOSE) && state_ != wsConnecting) {
    ReadLoop(0, true);
    if (!Live(gen)) return;
    // A reset is no clean end, though it may show neither in the event nor
    // in the reads (Wine tells it as an orderly close): a send of nothing
    // meets it.
    int closeError = err ? err : recvFailure_;
    // Only a TCP socket with no error known yet is probed. Only the errors BrokenConnection lists
    // turn the close into an error close.
    if (!closeError && protocol_ != IPPROTO_UDP && ws::send(hSocket_, "", 0, 0) != 0) {
      const int probe = ws::WSAGetLastError();
      if (BrokenConnection(probe)) closeError = probe;
    }
    InternalClose(true, closeError);
  }
}

void TCustomAsyncSocket::ReadLoop(int error, bool toTheEnd) {
  // The data handler is called again and again while bytes are waiting. The unsigned tick
  // difference stays correct when GetTickCount wraps.
  unsigned gen = generation_;
  const DWORD start = GetTickCount();
  for (;;) {
    int calls = recvCalls_;
    recvWouldBlock_ = false;
    TriggerDataAvailable(error);
    if (!Live(gen)) return;
    // A handler that did not read would be called again for ever.
    if (recvCalls_ == calls || recvWouldBlock_ || recvFailure_) return;
    if (BytesWaiting() == 0) return;
    // A sender faster than the reader would keep the thread here for good:
    // after a while the rest waits for a message of its own, behind those
    // that came meanwhile.
    if (!toTheEnd && GetTickCount() - start >= kReadSliceMs) {
      // The synthetic notice names the current handle, so SocketEvent's handle filter lets it
      // through and reading resumes there.
      PostMessageA(window_, WM_ASYNCSELECT, static_cast<WPARAM>(hSocket_),
                   WSAMAKESELECTREPLY(FD_READ, 0));
      return;
    }
  }
}

int TCustomAsyncSocket::BytesWaiting() {
  u_long waiting = 0;
  // An invalid handle or a failed query reads as nothing waiting. The count is clamped to INT_MAX.
  if (hSocket_ == INVALID_TSOCKET || ws::ioctlsocket(hSocket_, FIONREAD, &waiting) != 0) return 0;
  return static_cast<int>(std::min<u_long>(waiting, INT_MAX));
}

void TCustomAsyncSocket::TriggerDataAvailable(int error) {
  if (OnDataAvailable) {
    OnDataAvailable(this, error);
    return;
  }
  // Without a handler, each call reads and discards up to 1024 bytes. Counting as a receive call,
  // this keeps ReadLoop draining the socket.
  char drop[1024];
  Receive(drop, sizeof drop);
}

void TCustomAsyncSocket::TriggerSessionConnected(int error) {
  if (OnSessionConnected) OnSessionConnected(this, error);
}

void TCustomAsyncSocket::TriggerSessionClosed(int error) {
  // A copy: the handler may put another in its place.
  TSessionEvent handler = OnSessionClosed;
  if (handler) handler(this, error);
}

// Sending and receiving -----------------------------------------------------------

int TCustomAsyncSocket::BufferedBytes() const {
  int n = 0;
  // Adds up the unread bytes of every queued buffer.
  for (const auto& b : sendQueue_) n += b->Unread();
  return n;
}

void TCustomAsyncSocket::ClearSendQueue() {
  sendQueue_.clear();
}

int TCustomAsyncSocket::Send(const void* data, int len) {
  // Sending requires wsConnected, for UDP as well as TCP. Otherwise WSAENOTCONN goes through
  // SocketError, and -1 is returned when OnError absorbs it.
  if (state_ != wsConnected || hSocket_ == INVALID_TSOCKET) {
    SocketError("Send", WSAENOTCONN);
    return -1;
  }
  if (len <= 0 || !data) return 0;
  const char* p = static_cast<const char*>(data);
  int left = len;
  // All the data is copied into the queue before any of it goes out. A Write returning 0 means the
  // last buffer is full, so a fresh one is appended.
  while (left > 0) {
    if (sendQueue_.empty()) sendQueue_.push_back(std::make_unique<TBuffer>(TBuffer::kDefaultSize));
    int n = sendQueue_.back()->Write(p, left);
    if (n == 0) {
      sendQueue_.push_back(std::make_unique<TBuffer>(TBuffer::kDefaultSize));
      continue;
    }
    p += n;
    left -= n;
  }
  unsigned gen = generation_;
  // Once the data is queued the full length is returned, even if nothing has been sent yet or the
  // socket closed during the attempt.
  if (!TryToSend() || !Live(gen)) return len;
  // The queue drained at once, so FD_WRITE is posted and OnDataSent fires later from SocketEvent
  // rather than inside Send.
  if (BufferedBytes() == 0) {
    ++sentPosts_;
    PostMessageA(window_, WM_ASYNCSELECT, static_cast<WPARAM>(hSocket_),
                 WSAMAKESELECTREPLY(FD_WRITE, 0));
  }
  return len;
}

int TCustomAsyncSocket::SendStr(const std::string& text) {
  return Send(text.data(), static_cast<int>(text.size()));
}

bool TCustomAsyncSocket::TryToSend() {
  unsigned gen = generation_;
  // An empty front buffer is popped only when another follows it, so the last buffer stays for
  // reuse.
  while (Live(gen) && !sendQueue_.empty()) {
    TBuffer* b = sendQueue_.front().get();
    int len = 0;
    const char* p = b->Peek(len);
    if (len == 0) {
      if (sendQueue_.size() > 1) {
        sendQueue_.pop_front();
        continue;
      }
      break;
    }
    bool lineAtATime = false;
    // With SendLineLimit above 0, each send stops after the first newline, and each line sent
    // whole lowers the limit. Example: limit 2 and "a\nb\nc" gives the sends "a\n" and "b\n"; the
    // limit is then 0, so "c" goes with whatever follows.
    if (SendLineLimit > 0) {
      if (const void* lf = std::memchr(p, '\n', static_cast<size_t>(len))) {
        len = static_cast<int>(static_cast<const char*>(lf) - p) + 1;
        lineAtATime = true;
      }
    }
    int sent = RawSend(p, len);
    if (sent < 0) {
      int err = lastError_;
      // The remaining data stays queued, and the next FD_WRITE resumes sending.
      if (err == WSAEWOULDBLOCK) break;
      // These errors mean the connection is gone, so they close the socket with a close event that
      // carries the error. Other errors go through SocketError.
      if (err == WSAEINVAL || err == WSAENOTSOCK || err == WSAECONNABORTED ||
          err == WSAECONNRESET || err == WSAENOTCONN) {
        InternalClose(true, err);
        return false;
      }
      SocketError("TryToSend failed", err);
      return false;
    }
    // Sending goes on after a send that took only a part: only "would block"
    // brings another write event. The bytes sent leave the queue before the
    // event, whose handler may send more (the block may then be gone).
    b->Remove(sent);
    if (lineAtATime && sent == len && SendLineLimit > 0) --SendLineLimit;
    if (b->Empty() && sendQueue_.size() > 1) sendQueue_.pop_front();
    if (sent > 0 && OnSendData) OnSendData(this, sent);
  }
  // True also when the loop stopped on "would block"; false only when the socket was closed or
  // replaced.
  return Live(gen);
}

int TCustomAsyncSocket::RealSend(const void* data, int len) {
  // Sends directly and skips the queue, so it can overtake bytes still queued. Only a positive
  // count fires OnSendData.
  int sent = RawSend(data, len);
  if (sent > 0 && OnSendData) OnSendData(this, sent);
  return sent;
}

int TCustomAsyncSocket::RawSend(const void* data, int len) {
  int sent;
  // For UDP, each call sends one datagram to the resolved remote address and port.
  if (protocol_ == IPPROTO_UDP) {
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = remoteAddr_;
    sin.sin_port = remotePort_;
    sent = ws::sendto(hSocket_, static_cast<const char*>(data), len, SendFlags,
                      reinterpret_cast<sockaddr*>(&sin), static_cast<int>(sizeof sin));
  } else {
    sent = ws::send(hSocket_, static_cast<const char*>(data), len, SendFlags);
  }
  // A failure returns -1 and leaves the code in lastError_ for TryToSend to classify.
  if (sent < 0) {
    lastError_ = ws::WSAGetLastError();
    return -1;
  }
  return sent;
}

void TCustomAsyncSocket::Flush() {
  unsigned gen = generation_;
  DWORD start = GetTickCount();
  // Blocks until the queue is empty, a send fails, or FlushTimeout seconds have passed (negative
  // counts as 0; 60 gives 60000 ms). Between tries it pumps messages and sleeps 10 ms, so handlers
  // can run in the meantime.
  while (Live(gen) && BufferedBytes() > 0) {
    if (!TryToSend() || BufferedBytes() == 0) break;
    if (GetTickCount() - start > static_cast<DWORD>(std::max(0, FlushTimeout)) * 1000u) break;
    ProcessMessages();
    Sleep(10);
  }
}

int TCustomAsyncSocket::Receive(void* buffer, int size) { return DoRecv(buffer, size); }

int TCustomAsyncSocket::DoRecv(void* buffer, int size) {
  // Every call is counted, failing ones included, so ReadLoop sees that the handler tried to read.
  ++recvCalls_;
  if (hSocket_ == INVALID_TSOCKET) {
    lastError_ = WSAENOTSOCK;
    return -1;
  }
  // A size of 0 with a null buffer is accepted.
  if (size < 0 || (size > 0 && !buffer)) {
    lastError_ = WSAEINVAL;
    return -1;
  }
  int n = ws::recv(hSocket_, static_cast<char*>(buffer), size, 0);
  if (n < 0) {
    lastError_ = ws::WSAGetLastError();
    // These flags tell ReadLoop to stop, and tell SocketEvent that the connection broke.
    recvWouldBlock_ = lastError_ == WSAEWOULDBLOCK;
    if (BrokenConnection(lastError_)) recvFailure_ = lastError_;
    return -1;
  }
  readCount_ += n;
  return n;
}

int TCustomAsyncSocket::RcvdCount() {
  // Unlike BytesWaiting, a missing handle or a failed query is reported through SocketError.
  if (hSocket_ == INVALID_TSOCKET) {
    SocketError("ioctlSocket", WSAENOTSOCK);
    return -1;
  }
  u_long n = 0;
  if (ws::ioctlsocket(hSocket_, FIONREAD, &n) != 0) {
    SocketError("ioctlSocket", ws::WSAGetLastError());
    return -1;
  }
  return static_cast<int>(std::min<u_long>(n, INT_MAX));
}

std::string TCustomAsyncSocket::ReceiveStr() {
  // The string is sized to the bytes waiting and cut to what recv returned. No data and a failure
  // both give an empty string.
  int n = RcvdCount();
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  int got = Receive(&s[0], n);
  if (got <= 0) return std::string();
  s.resize(static_cast<size_t>(got));
  return s;
}

std::string TCustomAsyncSocket::PeerAddr() {
  // The literal "error" stands for not connected or a failed lookup, as it does in PeerPort.
  if (state_ != wsConnected || hSocket_ == INVALID_TSOCKET) return "error";
  sockaddr_in sin = {};
  int len = sizeof sin;
  if (ws::getpeername(hSocket_, reinterpret_cast<sockaddr*>(&sin), &len) != 0) {
    SocketError("GetPeerName", ws::WSAGetLastError());
    return "error";
  }
  return ws::inet_ntoa(sin.sin_addr);
}

std::string TCustomAsyncSocket::PeerPort() {
  if (state_ != wsConnected || hSocket_ == INVALID_TSOCKET) return "error";
  sockaddr_in sin = {};
  int len = sizeof sin;
  if (ws::getpeername(hSocket_, reinterpret_cast<sockaddr*>(&sin), &len) != 0) {
    SocketError("GetPeerPort", ws::WSAGetLastError());
    return "error";
  }
  return IntToStr(ws::ntohs(sin.sin_port));
}

void TCustomAsyncSocket::Pause() {
  // A zero mask stops notices from the sockets library, and paused_ makes SocketEvent drop those
  // already queued. AssignDefaults clears paused_ at each close.
  paused_ = true;
  if (hSocket_ != INVALID_TSOCKET) ws::WSAAsyncSelect(hSocket_, window_, 0, 0);
}

void TCustomAsyncSocket::Resume() {
  paused_ = false;
  // Resume registers kResumeMask whatever mask was in use before the pause.
  if (hSocket_ != INVALID_TSOCKET &&
      ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, kResumeMask) != 0)
    SocketError("WSAAsyncSelect", ws::WSAGetLastError());
}

// Closing --------------------------------------------------------------------------

void TCustomAsyncSocket::PurgeSocketEvents() {
  MSG msg;
  // Removes every queued WM_ASYNCSELECT for this window, including the ones posted by Send and
  // ReadLoop.
  while (PeekMessageA(&msg, window_, WM_ASYNCSELECT, WM_ASYNCSELECT, PM_REMOVE)) {
  }
}

void TCustomAsyncSocket::InternalClose(bool signal, int error) {
  // With no handle, only the state is set; ChangeState fires nothing if the socket was already
  // closed.
  if (hSocket_ == INVALID_TSOCKET) {
    ChangeState(wsClosed);
    return;
  }
  // closing_ makes SocketEvent ignore notices pumped during the loop below. Notices are switched
  // off before the first close attempt.
  closing_ = true;
  TSocket s = hSocket_;
  // A close started from a handler pumped below raises closeRuns_, which tells this run that it
  // has been overtaken.
  unsigned run = ++closeRuns_;
  int failure = 0;
  try {
    ws::WSAAsyncSelect(s, window_, 0, 0);
    // A nonblocking lingering close returns WSAEWOULDBLOCK and is retried every 10 ms.
    // WSANOTINITIALISED counts as closed. Any other error is kept and reported only after the
    // close has finished.
    for (int tries = 0;; ++tries) {
      if (ws::closesocket(s) == 0) break;
      int err = ws::WSAGetLastError();
      if (err == WSANOTINITIALISED) break;
      if (err != WSAEWOULDBLOCK) {
        failure = err;
        break;
      }
      // A lingering close: give it time, then drop the linger.
      if (tries == 100 * (std::max(0, LingerTimeout) + 1)) {
        linger l = {0, 0};
        ws::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
      }
      ProcessMessages();
      // A close run from a handler meanwhile has finished this one: the
      // handle may already belong to another socket.
      if (closeRuns_ != run) return;
      Sleep(10);
    }
  } catch (...) {
    // An exception from a pumped handler still leaves the component without a handle before it is
    // rethrown.
    closing_ = false;
    hSocket_ = INVALID_TSOCKET;
    throw;
  }
  hSocket_ = INVALID_TSOCKET;
  closing_ = false;
  // Events of the closed socket must never reach a later one that gets
  // the same handle.
  PurgeSocketEvents();
  sentPosts_ = 0;
  ClearSendQueue();
  // Defaults and the close flag before any event, so that a handler of the
  // state change or of the close may set up the next connection: its
  // settings and its own close signal stay.
  AssignDefaults();
  // The close event fires at most once per handle. A silent close (signal false) also uses up that
  // event. The closesocket failure is reported after the event and may throw.
  const bool owed = !closeSignalled_;
  closeSignalled_ = true;
  ChangeState(wsClosed);
  if (owed && signal && !Destroying()) TriggerSessionClosed(error);
  if (failure) SocketError("Disconnect (closesocket)", failure);
}

void TCustomAsyncSocket::AssignDefaults() {
  // The protocol, local address and port, linger, flush and line-limit settings return to their
  // defaults after every close; addr_ and port_ are kept. A UDP user must therefore set Proto
  // again before each Connect.
  proto_ = "tcp";
  localAddr_ = "0.0.0.0";
  localPort_ = "0";
  addrResolved_ = portResolved_ = protoResolved_ = false;
  localAddrResolved_ = localPortResolved_ = false;
  LingerOnOff = true;
  LingerTimeout = 0;
  FlushTimeout = 60;
  SendLineLimit = 0;
  paused_ = false;
}

void TCustomAsyncSocket::Close() { InternalClose(true, 0); }

void TCustomAsyncSocket::Abort() {
  // A hard close: the lookup is cancelled, queued data is dropped, and a connected TCP socket gets
  // a zero linger timeout before closing. Errors are swallowed, but the close event still fires.
  try {
    CancelDnsLookup();
  } catch (const std::exception&) {
  }
  ClearSendQueue();
  if (state_ == wsConnected && protocol_ != IPPROTO_UDP && hSocket_ != INVALID_TSOCKET) {
    linger l = {0, 0};
    ws::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  }
  try {
    InternalClose(true, 0);
  } catch (const std::exception&) {
  }
}

void TCustomAsyncSocket::Shutdown(int how) {
  // The result of shutdown is ignored.
  if (hSocket_ != INVALID_TSOCKET) ws::shutdown(hSocket_, how);
}

// The close runs later, once WM_CLOSE_DELAYED is handled, after the current handler has returned.
void TCustomAsyncSocket::CloseDelayed() { PostMessageA(window_, WM_CLOSE_DELAYED, 0, 0); }

void TCustomAsyncSocket::Release() { PostMessageA(window_, WM_WSOCKET_RELEASE, 0, 0); }

// Host lookups -----------------------------------------------------------------------

void TCustomAsyncSocket::RejectDnsName() {
  // The done event sees WSAEINVAL before the error is raised.
  lastError_ = WSAEINVAL;
  if (OnDnsLookupDone) OnDnsLookupDone(this, WSAEINVAL);
  RaiseException("DNS lookup: invalid host name.");
}

void TCustomAsyncSocket::ResetDnsLookup() {
  // A pending lookup is cancelled and its buffer given up. A new buffer is allocated whenever none
  // is held, whether on first use or after an abandon.
  if (dnsTask_) {
    ws::WSACancelAsyncRequest(dnsTask_);
    dnsTask_ = nullptr;
    AbandonDnsBuffer();
  }
  dnsResult_.clear();
  dnsResultList_.Clear();
  if (!dnsBuffer_) dnsBuffer_.reset(new char[MAXGETHOSTSTRUCT]);
}

void TCustomAsyncSocket::AbandonDnsBuffer() {
  // The sockets library may still write the answer of a cancelled lookup
  // into its buffer, even after this component is gone: the buffer is left
  // to it, and the next lookup gets a new one.
  (void)dnsBuffer_.release();
}

void TCustomAsyncSocket::DnsStartFailed(const std::string& name) {
  // The code comes from WSAGetLastError and goes into both lastError_ and the message.
  int err = ws::WSAGetLastError();
  lastError_ = err;
  RaiseException(Format("%s: can't start DNS lookup, error #%d", name.c_str(), err));
}

void TCustomAsyncSocket::DnsLookup(const std::string& host) {
  // An empty name is rejected. A valid dotted address is answered at once, and OnDnsLookupDone(0)
  // fires before this call returns.
  if (host.empty()) return RejectDnsName();
  ResetDnsLookup();
  std::string trimmed = net::Trim(host);
  if (net::IsDottedAddress(trimmed) && net::ValidDottedAddress(trimmed)) {
    dnsResult_ = trimmed;
    dnsResultList_.Add(trimmed);
    if (OnDnsLookupDone) OnDnsLookupDone(this, 0);
    return;
  }
  dnsByAddr_ = false;
  // Success is reported later as WM_ASYNCGETHOSTBYNAME, matched by task handle in HostLookupDone.
  dnsTask_ = ws::WSAAsyncGetHostByName(window_, WM_ASYNCGETHOSTBYNAME, host.c_str(),
                                       dnsBuffer_.get(), MAXGETHOSTSTRUCT);
  if (!dnsTask_) DnsStartFailed(host);
}

void TCustomAsyncSocket::ReverseDnsLookup(const std::string& addr) {
  std::string trimmed = net::Trim(addr);
  // Only a valid dotted address is accepted. The address is kept in dnsAddr_ and passed as 4 bytes
  // in network order, as inet_addr returns it.
  if (!net::IsDottedAddress(trimmed) || !net::ValidDottedAddress(trimmed)) return RejectDnsName();
  ResetDnsLookup();
  dnsAddr_ = ws::inet_addr(trimmed.c_str());
  dnsByAddr_ = true;
  dnsTask_ = ws::WSAAsyncGetHostByAddr(window_, WM_ASYNCGETHOSTBYADDR,
                                       reinterpret_cast<const char*>(&dnsAddr_), 4, AF_INET,
                                       dnsBuffer_.get(), MAXGETHOSTSTRUCT);
  if (!dnsTask_) DnsStartFailed(addr);
}

void TCustomAsyncSocket::CancelDnsLookup() {
  // The task is cleared before the cancel, so a reply that still arrives fails HostLookupDone's
  // handle check. The done event then reports WSAEINTR, except during destruction.
  if (!dnsTask_) return;
  HANDLE task = dnsTask_;
  dnsTask_ = nullptr;
  AbandonDnsBuffer();
  if (ws::WSACancelAsyncRequest(task) != 0)
    return SocketError("WSACancelAsyncRequest", ws::WSAGetLastError());
  if (!Destroying() && OnDnsLookupDone) OnDnsLookupDone(this, WSAEINTR);
}

void TCustomAsyncSocket::HostLookupDone(WPARAM wp, LPARAM lp, bool byAddr) {
  // Replies for a cancelled or superseded lookup, or of the other lookup kind, are ignored.
  if (!dnsTask_ || reinterpret_cast<HANDLE>(wp) != dnsTask_ || byAddr != dnsByAddr_) return;
  dnsTask_ = nullptr;
  int err = WSAGETASYNCERROR(lp);
  if (err == 0) {
    net::HostEntry entry = net::ReadHostEntry(dnsBuffer_.get(), MAXGETHOSTSTRUCT);
    // A reverse lookup yields the name and then its aliases. A forward lookup yields its
    // addresses, the first becomes dnsResult_, and none at all turns into WSANO_DATA. The done
    // event fires on errors too.
    if (byAddr) {
      dnsResult_ = entry.name;
      if (!entry.name.empty()) dnsResultList_.Add(entry.name);
      for (const std::string& a : entry.aliases) dnsResultList_.Add(a);
    } else {
      for (const std::string& a : entry.addresses) dnsResultList_.Add(a);
      if (dnsResultList_.Count() > 0) dnsResult_ = dnsResultList_.Strings(0);
      else err = WSANO_DATA;
    }
  }
  if (OnDnsLookupDone) OnDnsLookupDone(this, err);
}
