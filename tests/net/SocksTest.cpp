// Connections through a SOCKS proxy: the peer plays the proxy, checks
// the request bytes, answers, and then plays the far end itself.
#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "SyncSocket.h"

namespace {

// Builds a string from byte values given as numbers, so zero bytes and protocol values can sit
// beside text; each value is cast to char, keeping its low eight bits.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// The request bytes the proxy got and what the client saw.
struct SocksRun {
  std::string request;
  std::string received;
  // The two connection results start at -1 so a test can tell an event that never fired from one
  // that reported success with 0.
  int socksConnected = -1, sessionConnected = -1, socksError = 0, closed = 0;
  std::string socksErrorText;
  std::vector<int> authStates;
};

// Points the socket at the proxy peer and at far.example:4660, records the events into r, and
// pumps until the session closes; port 4660 is the 0x12, 0x34 seen in each request.
void RunThrough(TcpPeer& proxy, TAsyncSocket& s, SocksRun& r) {
  s.SetSocksServer("127.0.0.1");
  s.SetSocksPort(proxy.Port());
  s.SetAddr("far.example");
  s.SetPort("4660");
  s.OnSocksConnected = [&](TObject*, int e) { r.socksConnected = e; };
  s.OnSessionConnected = [&](TObject*, int e) {
    r.sessionConnected = e;
    // Ping goes out only after a successful session, and the peer answers pong only if it reads
    // exactly ping, so pong in received shows data crossed the tunnel both ways.
    if (e == 0) s.SendStr("ping");
  };
  s.OnSocksError = [&](TObject*, int e, const std::string& m) {
    r.socksError = e;
    r.socksErrorText = m;
  };
  s.OnSocksAuthState = [&](TObject*, int st) { r.authStates.push_back(st); };
  s.OnDataAvailable = [&](TObject*, int) { r.received += s.ReceiveStr(); };
  s.OnSessionClosed = [&](TObject*, int) { ++r.closed; };
  s.Connect();
  PumpUntil([&] { return r.closed > 0; });
}

}  // namespace

TEST(SocksSocket, Level5WithAuthentication) {
  SocksRun r;
  TcpPeer proxy(1, [&](SOCKET p, int) {
    // The greeting is the 5, 1, 2 expected below; answering with method 2 makes the client send
    // its user and password next.
    r.request = TcpPeer::ReadN(p, 3);
    TcpPeer::SendAll(p, Bytes({5, 2}));
    // 2 + 4 + 1 + 6 matches the 1, 4, "user", 6, "secret" part of the expected request: two
    // leading bytes, the four-byte name, a length byte and the six-byte password.
    r.request += TcpPeer::ReadN(p, 2 + 4 + 1 + 6);
    TcpPeer::SendAll(p, Bytes({1, 0}));
    // 5 + 11 + 2 is the connect request: five header bytes ending in the name length 11, the
    // eleven bytes of far.example, and the two port bytes.
    r.request += TcpPeer::ReadN(p, 5 + 11 + 2);
    // The answer and the far end's first bytes in one write.
    TcpPeer::SendAll(p, Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x12, 0x34}) + "hello");
    if (TcpPeer::ReadN(p, 4) == "ping") TcpPeer::SendAll(p, "pong");
    closesocket(p);
  });
  TAsyncSocket s(nullptr);
  s.SocksUsercode = "user";
  s.SocksPassword = "secret";
  s.SocksAuthentication = true;
  RunThrough(proxy, s, r);
  EXPECT_EQ(r.request, Bytes({5, 1, 2}) + Bytes({1, 4}) + "user" + Bytes({6}) + "secret" +
                           Bytes({5, 1, 0, 3, 11}) + "far.example" + Bytes({0x12, 0x34}));
  EXPECT_EQ(r.socksConnected, 0);
  EXPECT_EQ(r.sessionConnected, 0);
  EXPECT_EQ(r.received, "hellopong");
  EXPECT_EQ(r.authStates, (std::vector<int>{socksAuthStart, socksAuthSuccess}));
}

TEST(SocksSocket, Levels4And4A) {
  for (std::string level : {"4", "4a"}) {
    SocksRun r;
    TcpPeer proxy(1, [&](SOCKET p, int) {
      // Level 4 sends eight header bytes plus "me" and its terminating zero (3); level 4a adds
      // far.example and its zero, 12 more.
      r.request = TcpPeer::ReadN(p, 8 + 3 + (level == "4" ? 0 : 12));
      TcpPeer::SendAll(p, Bytes({0, 90, 0, 0, 0, 0, 0, 0}));
      if (TcpPeer::ReadN(p, 4) == "ping") TcpPeer::SendAll(p, "pong");
      closesocket(p);
    });
    TAsyncSocket s(nullptr);
    s.SetSocksLevel(level);
    s.SocksUsercode = "me";
    SocksRun* run = &r;
    if (level == "4") {
      // Level 4 needs the far end's address itself.
      s.SetSocksServer("127.0.0.1");
      s.SetSocksPort(proxy.Port());
      s.SetAddr("10.1.2.3");
      s.SetPort("4660");
      s.OnSessionConnected = [&](TObject*, int e) {
        run->sessionConnected = e;
        s.SendStr("ping");
      };
      s.OnDataAvailable = [&](TObject*, int) { run->received += s.ReceiveStr(); };
      s.OnSessionClosed = [&](TObject*, int) { ++run->closed; };
      s.Connect();
      PumpUntil([&] { return run->closed > 0; });
      EXPECT_EQ(r.request, Bytes({4, 1, 0x12, 0x34, 10, 1, 2, 3}) + "me" + Bytes({0}));
    } else {
      RunThrough(proxy, s, r);
      // Level 4a puts 0, 0, 0, 1 where the address goes and sends the name far.example after the
      // user code.
      EXPECT_EQ(r.request, Bytes({4, 1, 0x12, 0x34, 0, 0, 0, 1}) + "me" + Bytes({0}) +
                               "far.example" + Bytes({0}));
    }
    // The level reads back in upper case: 4a is stored as 4A.
    EXPECT_EQ(s.SocksLevel(), level == "4" ? "4" : "4A");
    EXPECT_EQ(r.sessionConnected, 0) << level;
    EXPECT_EQ(r.received, "pong") << level;
  }
}

TEST(SocksSocket, AFarEndThatSpeaksFirstIsRead) {
  // What came with the proxy's answer is counted as waiting and announced
  // until it is read, whether the handler takes all that waits or a little
  // at a time. The client answers only what it has read.
  for (bool byCount : {true, false}) {
    SCOPED_TRACE(byCount ? "all that waits" : "two bytes at a time");
    std::string received;
    int closed = 0;
    TcpPeer proxy(1, [&](SOCKET p, int) {
      TcpPeer::ReadN(p, 3);
      TcpPeer::SendAll(p, Bytes({5, 0}));
      TcpPeer::ReadN(p, 5 + 11 + 2);
      TcpPeer::SendAll(p, Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x12, 0x34}) + "hello");
      if (TcpPeer::ReadN(p, 4) == "ping") TcpPeer::SendAll(p, "pong");
      closesocket(p);
    });
    TAsyncSocket s(nullptr);
    s.SetSocksServer("127.0.0.1");
    s.SetSocksPort(proxy.Port());
    s.SetAddr("far.example");
    s.SetPort("4660");
    s.OnDataAvailable = [&](TObject*, int) {
      if (byCount) {
        received += s.ReceiveStr();
      } else {
        char two[2];
        // Five bytes of hello read two at a time arrive as he, ll and o, so the handler must be
        // announced three times before ping is sent.
        int n = s.Receive(two, 2);
        if (n > 0) received.append(two, static_cast<size_t>(n));
      }
      // The comparison holds only once the whole of hello is in and fails again once pong arrives,
      // so ping is sent once.
      if (received == "hello") s.SendStr("ping");
    };
    s.OnSessionClosed = [&](TObject*, int) { ++closed; };
    s.Connect();
    EXPECT_TRUE(PumpUntil([&] { return closed > 0; }));
    EXPECT_EQ(received, "hellopong");
  }
}

TEST(SocksSocket, RefusalsAreReported) {
  struct Case {
    std::string answer;
    int error;
    const char* text;
  };
  const Case cases[] = {
      {Bytes({5, 0xFF}), socksAuthMethodError, "authentification method not acceptable"},
      {Bytes({4, 0}), socksVersionError, "socks version error"},
      {Bytes({5, 0}) + Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}), socksConnectionRefused,
       "connection refused"},
      {Bytes({5, 0}) + Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0}), socksRejectedOrFailed,
       "request rejected or failed"},
      {Bytes({5, 0}) + Bytes({5, 7, 0, 1, 0, 0, 0, 0, 0, 0}), socksUnassignedError,
       "unassigned error #7"},
  };
  for (const Case& c : cases) {
    SocksRun r;
    TcpPeer proxy(1, [&](SOCKET p, int) {
      TcpPeer::ReadN(p, 3);
      // Answers longer than two bytes are a method choice followed by a connect reply: the first
      // two bytes go out, the connect request is read, then the rest; two-byte answers end the
      // exchange at the greeting.
      if (c.answer.size() > 2) {
        TcpPeer::SendAll(p, c.answer.substr(0, 2));
        TcpPeer::ReadN(p, 5 + 11 + 2);
        TcpPeer::SendAll(p, c.answer.substr(2));
      } else {
        TcpPeer::SendAll(p, c.answer);
      }
      // Keeps reading until the connection ends, so the peer does not close before the client has
      // acted on the answer.
      TcpPeer::ReadAll(p);
      closesocket(p);
    });
    TAsyncSocket s(nullptr);
    RunThrough(proxy, s, r);
    EXPECT_EQ(r.socksError, c.error) << c.text;
    EXPECT_EQ(r.socksErrorText, c.text);
    // The error code reaches both connect events as well as the error event, and the session
    // closes exactly once.
    EXPECT_EQ(r.socksConnected, c.error);
    EXPECT_EQ(r.sessionConnected, c.error);
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(s.State(), wsClosed);
  }
}

TEST(SocksSocket, SettingsChecked) {
  TAsyncSocket s(nullptr);
  // The default level is 5; a level outside 4, 4A and 5 throws, and ADD_FAILURE marks the case
  // where no exception came.
  EXPECT_EQ(s.SocksLevel(), "5");
  try {
    s.SetSocksLevel("6");
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), "Invalid socks level. Must be 4, 4A or 5.");
  }
  s.SetSocksServer("127.0.0.1");
  s.SetAddr("127.0.0.1");
  s.SetPort("7");
  // With a socks server set, Connect refuses a udp protocol and Listen is refused outright.
  s.SetProto("udp");
  try {
    s.Connect();
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), "tcp is the only protocol supported thru socks server");
  }
  try {
    s.Listen();
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), "listening is not supported thru socks server");
  }
}
