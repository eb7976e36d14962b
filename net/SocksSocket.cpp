/*
 * Wraps an asynchronous socket so that, with a SOCKS server set, it connects to that server and
 * runs the SOCKS 4, 4A or 5 exchange before it reports the session. TriggerSessionConnected starts
 * the exchange. TriggerDataAvailable gathers the proxy's answer in reply_, and ProcessReply moves
 * step_ through greeting, authentication and request until Fail or Done ends it. Peer bytes that
 * arrive with the last answer wait in pending_, and Receive, BytesWaiting and RcvdCount hand them
 * out first. Without a SOCKS server every override passes straight to the base socket.
 */
#include "SocksSocket.h"

#include <algorithm>

#include "SocketResolve.h"
#include "WSocketApi.h"

// The level is upper-cased before the check, so "4a" is accepted and stored as "4A".
void TCustomSocksSocket::SetSocksLevel(const std::string& level) {
  if (State() != wsClosed) return RaiseException("Can't change socks level if not closed");
  std::string l = UpperCase(level);
  if (l != "4" && l != "4A" && l != "5")
    return RaiseException("Invalid socks level. Must be 4, 4A or 5.");
  socksLevel_ = l;
}

void TCustomSocksSocket::SetSocksServer(const std::string& server) {
  if (State() != wsClosed) return RaiseException("Can't change socks server if not closed");
  socksServer_ = server;
}

void TCustomSocksSocket::SetSocksPort(const std::string& port) {
  if (State() != wsClosed) return RaiseException("Can't change socks port if not closed");
  socksPort_ = port;
}

// With a proxy, the TCP connection goes to the proxy, while Addr() and Port() still name the peer
// that SendRequest asks for.
void TCustomSocksSocket::ConnectTarget(std::string& host, std::string& port) const {
  if (socksServer_.empty()) return TCustomAsyncSocket::ConnectTarget(host, port);
  host = socksServer_;
  port = socksPort_;
}

void TCustomSocksSocket::Connect() {
  step_ = Step::None;
  reply_.clear();
  pending_.clear();
  // Protocol "6" is the IP protocol number of TCP, so it is accepted like "tcp".
  if (!socksServer_.empty() && !SameText(Proto(), "tcp") && Proto() != "6")
    return RaiseException("tcp is the only protocol supported thru socks server");
  TCustomAsyncSocket::Connect();
}

void TCustomSocksSocket::Listen() {
  if (!socksServer_.empty()) return RaiseException("listening is not supported thru socks server");
  TCustomAsyncSocket::Listen();
}

void TCustomSocksSocket::SendBytes(const std::string& bytes) {
  if (RealSend(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
    Fail(socksDataReceiveError, "data receive error");
}

void TCustomSocksSocket::TriggerSessionConnected(int error) {
  // With no proxy, or when connecting to the proxy failed, the session report passes through at
  // once; otherwise it waits for Done or Fail.
  if (socksServer_.empty() || error) {
    if (!socksServer_.empty() && OnSocksConnected) OnSocksConnected(this, error);
    return TCustomAsyncSocket::TriggerSessionConnected(error);
  }
  reply_.clear();
  if (socksLevel_ == "5") {
    step_ = Step::Greeting;
    // Offers one method: 2 (user name and password) when SocksAuthentication is set, else 0
    // (none).
    SendBytes(std::string("\x05\x01", 2) + static_cast<char>(SocksAuthentication ? 2 : 0));
  } else {
    SendRequest();
  }
}

// Level 4 resolves the host here and sends its address, while 4A and 5 send the name for the proxy
// to resolve. A level 5 name over 255 bytes cannot fit its single length byte.
void TCustomSocksSocket::SendRequest() {
  uint16_t port;
  uint32_t addr = 0;
  try {
    port = net::ResolvePort(Port(), "tcp", false);
    if (socksLevel_ == "4") addr = net::ResolveHost(Addr());
  } catch (const ESocketException&) {
    return Fail(socksLogicError, "TAsyncSocket logic error");
  }
  std::string req;
  if (socksLevel_ == "5") {
    if (Addr().size() > 255) return Fail(socksLogicError, "TAsyncSocket logic error");
    step_ = Step::Request5;
    req = std::string("\x05\x01\x00\x03", 4) + static_cast<char>(Addr().size()) + Addr();
    req.append(reinterpret_cast<const char*>(&port), 2);
  } else {
    step_ = Step::Request4;
    req = std::string("\x04\x01", 2);
    req.append(reinterpret_cast<const char*>(&port), 2);
    // This address marks a 4A request: the proxy takes the host name that follows the user code.
    if (socksLevel_ == "4A") req += std::string("\x00\x00\x00\x01", 4);
    else req.append(reinterpret_cast<const char*>(&addr), 4);
    req += SocksUsercode + '\0';
    if (socksLevel_ == "4A") req += Addr() + '\0';
  }
  SendBytes(req);
}

void TCustomSocksSocket::TriggerDataAvailable(int error) {
  if (!Negotiating()) return TCustomAsyncSocket::TriggerDataAvailable(error);
  char buf[512];
  int n = DoRecv(buf, sizeof buf);
  if (n <= 0) {
    // A read of 0 means the proxy closed the connection; WSAEWOULDBLOCK just waits for the next
    // notification.
    if (n == 0 || LastError() != WSAEWOULDBLOCK) Fail(socksDataReceiveError, "data receive error");
    return;
  }
  reply_.append(buf, static_cast<size_t>(n));
  unsigned gen = Generation();
  // One read can hold several answers, such as the greeting and authentication replies, so the
  // loop advances more than one step; it stops once Live fails for the generation taken before any
  // handler ran.
  while (Negotiating() && Live(gen) && ProcessReply()) {
  }
}

// Each step waits for its whole answer, erases it from reply_, and returns true only after sending
// the next message, so the loop runs the new step on what is left.
bool TCustomSocksSocket::ProcessReply() {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(reply_[i]); };
  switch (step_) {
    case Step::Greeting: {
      if (reply_.size() < 2) return false;
      if (byte(0) != 5) return Fail(socksVersionError, "socks version error"), false;
      int method = byte(1);
      reply_.erase(0, 2);
      if (method == 0 && !SocksAuthentication) {
        SendRequest();
        return true;
      }
      if (method != 2 || !SocksAuthentication || SocksUsercode.size() > 255 ||
          SocksPassword.size() > 255)
        return Fail(socksAuthMethodError, "authentification method not acceptable"), false;
      step_ = Step::Auth;
      if (OnSocksAuthState) OnSocksAuthState(this, socksAuthStart);
      SendBytes(std::string("\x01", 1) + static_cast<char>(SocksUsercode.size()) + SocksUsercode +
                static_cast<char>(SocksPassword.size()) + SocksPassword);
      return true;
    }
    case Step::Auth: {
      if (reply_.size() < 2) return false;
      bool ok = byte(1) == 0;
      reply_.erase(0, 2);
      if (OnSocksAuthState) OnSocksAuthState(this, ok ? socksAuthSuccess : socksAuthFailure);
      if (!ok) return Fail(socksAuthenticationFailed, "authentification failed"), false;
      SendRequest();
      return true;
    }
    case Step::Request4: {
      if (reply_.size() < 8) return false;
      if (byte(0) != 0) return Fail(socksVersionError, "socks version error"), false;
      int code = byte(1);
      // 90 grants a SOCKS 4 request and 91 rejects it; any other code is reported with its number.
      if (code != 90) {
        if (code == 91) return Fail(socksRejectedOrFailed, "request rejected or failed"), false;
        return Fail(socksUnassignedError, "unassigned error #" + IntToStr(code)), false;
      }
      pending_ = reply_.substr(8);
      Done();
      return false;
    }
    case Step::Request5: {
      if (reply_.size() < 5) return false;
      if (byte(0) != 5) return Fail(socksVersionError, "socks version error"), false;
      int code = byte(1);
      if (code != 0) {
        if (code == 1) return Fail(socksRejectedOrFailed, "request rejected or failed"), false;
        if (code == 5) return Fail(socksConnectionRefused, "connection refused"), false;
        return Fail(socksUnassignedError, "unassigned error #" + IntToStr(code)), false;
      }
      size_t len;
      // The reply is 4 header bytes, then the address by its type, then 2 port bytes; a domain
      // name of 11 bytes gives 4 + 1 + 11 + 2 = 18.
      switch (byte(3)) {
        case 1: len = 4 + 4 + 2; break;
        case 3: len = 4 + 1 + byte(4) + 2; break;
        case 4: len = 4 + 16 + 2; break;
        default: return Fail(socksLogicError, "TAsyncSocket logic error"), false;
      }
      if (reply_.size() < len) return false;
      pending_ = reply_.substr(len);
      Done();
      return false;
    }
    case Step::None:
      return false;
  }
  return false;
}

// Error event, OnSocksConnected, the base session report and the close run in that order, each
// only while the generation taken first is still live.
void TCustomSocksSocket::Fail(int code, const std::string& msg) {
  step_ = Step::None;
  reply_.clear();
  unsigned gen = Generation();
  if (OnSocksError) OnSocksError(this, code, msg);
  if (OnSocksConnected && Live(gen)) OnSocksConnected(this, code);
  if (Live(gen)) TCustomAsyncSocket::TriggerSessionConnected(code);
  if (Live(gen)) InternalClose(true, code);
}

void TCustomSocksSocket::Done() {
  step_ = Step::None;
  reply_.clear();
  unsigned gen = Generation();
  if (OnSocksConnected) OnSocksConnected(this, 0);
  if (Live(gen)) TCustomAsyncSocket::TriggerSessionConnected(0);
  // What came with the answer is announced while the handler reads it.
  if (Live(gen) && !pending_.empty()) ReadLoop(0, false);
}

int TCustomSocksSocket::BytesWaiting() {
  return static_cast<int>(pending_.size()) + TCustomAsyncSocket::BytesWaiting();
}

int TCustomSocksSocket::RcvdCount() {
  if (pending_.empty()) return TCustomAsyncSocket::RcvdCount();
  return BytesWaiting();
}

// Proxy leftovers are served before socket data and never mixed with it in one call: asking for
// more than pending_ holds returns just those bytes, and the next call reaches the socket.
int TCustomSocksSocket::Receive(void* buffer, int size) {
  if (pending_.empty() || size <= 0 || !buffer) return TCustomAsyncSocket::Receive(buffer, size);
  NoteReceive();
  int n = std::min(size, static_cast<int>(pending_.size()));
  pending_.copy(static_cast<char*>(buffer), static_cast<size_t>(n));
  pending_.erase(0, static_cast<size_t>(n));
  return n;
}
