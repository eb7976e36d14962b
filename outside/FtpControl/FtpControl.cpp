/*
 * Runs one FTP fetch as a step machine over two sockets. GetFile checks the address and the
 * optional user@host proxy login, resets the state of the fetch and starts the lookup. Replies on
 * the control socket, assembled by the reply reader, move the fetch through greeting, USER, PASS,
 * TYPE I, SIZE and PASV, then the data connection and RETR. Data blocks go to the output file and
 * raise DocOutput, and the fetch completes only once the data connection has closed and the final
 * 2xx reply has come. Every handler keeps the generation before an event and stops when Alive
 * fails after it, since the sink may cancel or start another fetch.
 */
#include "FtpControl.h"

namespace {

const UINT_PTR kIdleTimer = 1;
const char kAnonymousPassword[] = "brindale@";

}  // namespace

CFtpControl::CFtpControl(IFtpControlEvents* sink)
    : CSocketControl(sink, "BrindaleFtpControl", "FtpControl"), sink_(sink) {}

CFtpControl::~CFtpControl() = default;

std::string CFtpControl::ProtocolStateString() const {
  switch (protocolState_) {
    case FTPCTL_PROTOCOL_AUTHORIZATION: return "Authorization";
    case FTPCTL_PROTOCOL_TRANSACTION: return "Transaction";
    default: return "Base";
  }
}

bool CFtpControl::GetFile(const char* url, const char*, const char* outputFile) {
  if (!CanStart()) return false;
  FtpUrl u;
  if (!ParseFtpUrl(url ? url : "", u, lastError_)) return false;
  // The proxy is used only in user-at-host mode with a host and a port in 1..65535; in any other
  // case the control connects straight to the server.
  bool viaProxy = proxy_.Use() == FTPCTL_PROXY_USER_AT_HOST && !proxy_.Host().empty() &&
                  proxy_.Port() >= 1 && proxy_.Port() <= 65535;
  std::string user = u.user.empty() ? "anonymous" : u.user;
  // Without a user in the address the login is "anonymous" with the fixed password; a named user
  // keeps the address's own password, empty if none is given.
  if (u.user.empty()) u.password = kAnonymousPassword;
  std::string connectHost = u.host;
  uint16_t connectPort = u.port;
  if (viaProxy) {
    // Through the proxy the target goes into the login name: user "anonymous", host h and port
    // 2121 give "anonymous@h:2121", while port 21 is left out.
    user += "@" + u.host + (u.port != 21 ? ":" + std::to_string(u.port) : std::string());
    connectHost = proxy_.Host();
    connectPort = static_cast<uint16_t>(proxy_.Port());
  }
  // The file is made before BeginOperation, so a failure here returns false with no event; with no
  // file name the data is counted but dropped.
  if (outputFile && *outputFile && !CreateOutput(outputFile)) return false;

  unsigned gen = BeginOperation();
  url_ = u;
  loginUser_ = user;
  step_ = kGreeting;
  reader_.reset(new FtpReplyReader());
  pending_.clear();
  // -1 means no size known; it is set from the SIZE reply or from the announcement that starts the
  // transfer.
  announced_ = -1;
  received_ = 0;
  begun_ = dataClosed_ = replyDone_ = false;
  doc_ = CFtpDocOutput();

  Touch();
  sink_->OnBusy(TRUE);
  // The Busy handler may cancel or start another fetch; the lookup then belongs to that fetch, not
  // this one.
  if (Alive(gen)) ResolveAndConnect(connectHost, connectPort);
  return true;
}

void CFtpControl::OnSocket(Channel channel, WORD event, WORD error) {
  if (channel == kMain) OnControlSocket(event, error);
  else OnDataSocket(event, error);
}

void CFtpControl::OnControlSocket(WORD event, WORD error) {
  unsigned gen = generation_;
  switch (event) {
    case FD_CONNECT:
      if (error) {
        Fail(FTPCTL_ERR_CONNECT, ErrorText("Cannot connect", error));
        return;
      }
      Touch();
      SetState(FTPCTL_STATE_CONNECTED);
      if (Alive(gen)) SetProtocolState(FTPCTL_PROTOCOL_AUTHORIZATION);
      break;
    case FD_WRITE:
      // An empty command only flushes what an earlier send left pending.
      Send(std::string());
      break;
    case FD_READ:
      ReadControl();
      break;
    case FD_CLOSE:
      ReadControl();  // what is still buffered
      // Only a fetch still running fails here; one that the buffered replies just completed is no
      // longer alive.
      if (Alive(gen)) Fail(FTPCTL_ERR_CONNECTION_LOST, "The server closed the connection");
      break;
  }
}

void CFtpControl::ReadControl() {
  unsigned gen = generation_;
  char buf[4096];
  // At most kReadsPerMessage reads per notification, so one busy connection cannot hold the
  // message loop; WinSock posts another FD_READ while data remains.
  for (int i = 0; i < kReadsPerMessage && Alive(gen); ++i) {
    int n = recv(Socket(kMain), buf, sizeof buf, 0);
    // An orderly close is handled by the FD_CLOSE that follows.
    if (n == 0) return;
    if (n < 0) {
      int err = WSAGetLastError();
      if (err == WSAEWOULDBLOCK) return;
      Fail(FTPCTL_ERR_CONNECTION_LOST, LostText("Connection lost", err));
      return;
    }
    if (!reader_->Feed(buf, static_cast<size_t>(n))) {
      Fail(FTPCTL_ERR_BAD_REPLY, reader_->Error());
      return;
    }
    // One read may complete several replies; each is handled in turn until one of them ends the
    // fetch.
    FtpReply reply;
    while (Alive(gen) && reader_->Next(reply)) OnReply(reply);
  }
}

// Only a reply that moves the fetch on restarts the idle time-out: a
// server that keeps sending preliminary replies, or the end of the
// transfer again and again, is as silent as one that sends nothing.
void CFtpControl::OnReply(const FtpReply& reply) {
  // kind 1 is preliminary, 2 completion, 3 intermediate, 4 and 5 refusal.
  const int kind = reply.code / 100;
  if (kind == 1) {  // preliminary: only the start of the transfer matters
    if (step_ == kRetrieve) {
      Touch();
      // A size from SIZE wins; the preliminary reply's own announcement counts only when SIZE gave
      // none.
      if (announced_ < 0) announced_ = ParseAnnouncedSize(reply.text);
      step_ = kTransfer;
      Begin();
    }
    return;
  }
  // A second completion reply after the transfer's end is ignored and does not restart the idle
  // time-out.
  const bool endAgain = (step_ == kRetrieve || step_ == kTransfer) && replyDone_ && kind == 2;
  if (endAgain) return;  // the transfer's end was told already
  Touch();
  // A 227 is rejected at every other step, even at those that would take any 2xx reply.
  if (reply.code == 227 && step_ != kPassive)
    return Fail(FTPCTL_ERR_BAD_REPLY, "Bad reply: 227 outside the passive step");
  unsigned gen = generation_;
  // Shared by USER (230: no password needed) and PASS (230 or 202).
  auto loggedIn = [&] {
    SetProtocolState(FTPCTL_PROTOCOL_TRANSACTION);
    if (!Alive(gen)) return;
    step_ = kType;
    Send("TYPE I");
  };
  switch (step_) {
    case kGreeting:
      if (reply.code != 220) return Refused(reply);
      step_ = kUser;
      Send("USER " + loginUser_);
      break;
    case kUser:
      if (reply.code == 230) return loggedIn();
      if (reply.code != 331) return Refused(reply);
      step_ = kPass;
      Send("PASS " + url_.password);
      break;
    case kPass:
      if (reply.code != 230 && reply.code != 202) return Refused(reply);
      loggedIn();
      break;
    case kType:
      if (kind != 2) return Refused(reply);
      step_ = kSize;
      Send("SIZE " + url_.path);
      break;
    case kSize:
      // A server without SIZE (or one that refuses it) leaves the size to
      // the transfer's own announcement; a missing file is refused below.
      if (reply.code == 213) announced_ = ParseSizeReply(reply.text);
      // The code of the SIZE reply is not checked: PASV follows whatever the answer.
      step_ = kPassive;
      Send("PASV");
      break;
    case kPassive: {
      if (reply.code != 227) return Refused(reply);
      // A port of 0 means the reply's address could not be read.
      uint16_t port = ParsePassivePort(reply.text);
      if (!port) return Fail(FTPCTL_ERR_BAD_REPLY, "Bad reply: " + reply.text.substr(0, 80));
      step_ = kDataConnect;
      OpenData(port);
      break;
    }
    case kDataConnect:  // nothing is asked while the data connection opens
      if (kind != 2) return Refused(reply);
      return Fail(FTPCTL_ERR_BAD_REPLY,
                  "Bad reply: " + std::to_string(reply.code) + " before the retrieval");
    case kRetrieve:
    case kTransfer:
      if (kind != 2) return Refused(reply);
      // Begin here raises the begin stage when neither data nor a preliminary reply did, for
      // example for an empty file.
      Begin();
      if (!Alive(gen)) return;
      // Completion needs both this reply and the close of the data connection, in either order.
      replyDone_ = true;
      TryComplete();
      break;
    default:
      break;
  }
}

void CFtpControl::Send(const std::string& command) {
  // pending_ keeps the unsent tail: when 10 of 14 bytes go out, the other 4 wait for the next
  // FD_WRITE.
  if (!command.empty()) pending_ += command + "\r\n";
  while (!pending_.empty() && Socket(kMain) != INVALID_SOCKET) {
    int n = send(Socket(kMain), pending_.data(), static_cast<int>(pending_.size()), 0);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;  // FD_WRITE goes on
      Fail(FTPCTL_ERR_CONNECTION_LOST, ErrorText("Cannot send a command", WSAGetLastError()));
      return;
    }
    pending_.erase(0, static_cast<size_t>(n));
  }
}

// The data connection goes to the address of the control connection: a
// passive reply's own address is not followed elsewhere.
void CFtpControl::OpenData(uint16_t port) {
  if (OpenSocket(kData, FD_CONNECT | FD_READ | FD_CLOSE))
    StartConnect(kData, PeerAddress(), port, "Cannot open the data connection");
}

void CFtpControl::OnDataSocket(WORD event, WORD error) {
  unsigned gen = generation_;
  switch (event) {
    case FD_CONNECT:
      if (error) {
        Fail(FTPCTL_ERR_CONNECT, ErrorText("Cannot open the data connection", error));
        return;
      }
      Touch();
      // RETR goes out only once the data connection is up, so no data can be lost before the
      // socket exists.
      step_ = kRetrieve;
      Send("RETR " + url_.path);
      break;
    case FD_READ:
      ReadData(false);
      break;
    case FD_CLOSE:
      ReadData(true);
      if (!Alive(gen)) return;
      if (error) {
        Fail(FTPCTL_ERR_CONNECTION_LOST, LostText("Data connection lost", error));
        return;
      }
      // A clean close of the data connection is one half of completion; the final reply is the
      // other.
      dataClosed_ = true;
      TryComplete();
      break;
  }
}

// toEnd: the server closed the connection; read up to its end.
void CFtpControl::ReadData(bool toEnd) {
  unsigned gen = generation_;
  int64_t before = received_;
  // toEnd lifts the read limit so that all data buffered before the close is taken now.
  for (int i = 0; (toEnd || i < kReadsPerMessage) && Alive(gen); ++i) {
    int n = recv(Socket(kData), RecvBuffer(), static_cast<int>(kRecvBlock), 0);
    if (n == 0) break;
    if (n < 0) {
      int err = WSAGetLastError();
      if (err == WSAEWOULDBLOCK) break;
      Fail(FTPCTL_ERR_CONNECTION_LOST, LostText("Data connection lost", err));
      return;
    }
    Touch();
    // Checked before writing, so the file never grows past the announced size: with 1000 announced
    // and 900 received, a block of 200 fails without being written.
    if (announced_ >= 0 && received_ + n > announced_) {
      LongTransfer(received_ + n);
      return;
    }
    if (HasOutput() && !WriteOutput(RecvBuffer(), static_cast<size_t>(n))) {
      Fail(FTPCTL_ERR_FILE, "Cannot write the output file");
      return;
    }
    received_ += n;
  }
  // DocOutput is raised only when bytes arrived, and Begin goes first so the begin stage always
  // comes before the data stage.
  if (!Alive(gen) || received_ == before) return;
  Begin();
  if (!Alive(gen)) return;
  doc_.received_ = Clamp32(received_);
  FireDocOutput(FTPCTL_DOC_DATA);
}

void CFtpControl::Begin() {
  if (begun_) return;
  begun_ = true;
  // Total 0 tells the sink that the size is unknown (or zero).
  doc_.total_ = announced_ > 0 ? Clamp32(announced_) : 0;
  FireDocOutput(FTPCTL_DOC_BEGIN);
}

void CFtpControl::LongTransfer(int64_t received) {
  Fail(FTPCTL_ERR_LONG, "Transfer longer than its size: " + std::to_string(received) + " of " +
                            std::to_string(announced_) + " bytes");
}

void CFtpControl::TryComplete() {
  if (!dataClosed_ || !replyDone_ || !busy_) return;
  // With 1000 bytes announced and the data connection closed after 900, the fetch fails as short.
  if (announced_ >= 0 && received_ < announced_) {
    Fail(FTPCTL_ERR_SHORT, "Transfer ended short: " + std::to_string(received_) + " of " +
                               std::to_string(announced_) + " bytes");
    return;
  }
  unsigned gen = generation_;
  doc_.received_ = Clamp32(received_);
  // Without an announced size the total becomes the count received.
  doc_.total_ = Clamp32(announced_ >= 0 ? announced_ : received_);
  FireDocOutput(FTPCTL_DOC_DATA);
  if (!Alive(gen)) return;
  FireDocOutput(FTPCTL_DOC_END);
  if (!Alive(gen)) return;
  step_ = kDone;
  send(Socket(kMain), "QUIT\r\n", 6, 0);  // a courtesy: the connection closes now
  End(0, std::string());
}

void CFtpControl::Refused(const FtpReply& reply) {
  Fail(FTPCTL_ERR_REFUSED, std::to_string(reply.code) + " " + reply.text.substr(0, 200));
}

void CFtpControl::Release() {
  // Runs inside End before the events: the timer stops and kDone makes any later reply fall
  // through the switch without effect.
  KillTimer(wnd_, kIdleTimer);
  step_ = kDone;
  pending_.clear();
}

void CFtpControl::Ended() { sink_->OnBusy(FALSE); }

void CFtpControl::FireDocOutput(int32_t stage) {
  doc_.stage_ = stage;
  sink_->OnDocOutput(doc_);
}

void CFtpControl::Touch() {
  // An idle time-out of 0 turns the timer off; SetTimer on the same id restarts the countdown.
  if (idleMs_) SetTimer(wnd_, kIdleTimer, idleMs_, nullptr);
}

void CFtpControl::OnTimer(UINT_PTR id) {
  // busy_ guards against a timer message queued before the fetch ended.
  if (id == kIdleTimer && busy_) Fail(FTPCTL_ERR_TIMEOUT, "The server did not answer in time");
}
