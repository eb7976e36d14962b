// The FTP client control against the real local FTP server.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FtpControl.h"
#include "FtpTestSupport.h"

namespace {

// Records every event as a short text and can act inside the handlers.
class Events : public IFtpControlEvents {
 public:
  // Each event as text, in order. OnDocOutput records one entry per run of equal stages, so the
  // list does not depend on how many chunks arrive.
  std::vector<std::string> events;
  std::vector<short> errors;
  std::string lastErrorText;
  // Entries into the closed state; Fetch waits on this.
  int closed = 0;
  // The last byte counts reported by document output.
  int32_t received = 0, total = 0;
  // Runs inside the handler on each data-stage output, to act in the middle of a transfer.
  std::function<void()> onData;

  // Records the number and description; the BOOL out parameter is left as the control passed it.
  void OnError(short number, std::string& description, long, const std::string&,
               const std::string&, long, BOOL*) override {
    errors.push_back(number);
    lastErrorText = description;
    events.push_back("error");
  }
  void OnStateChanged(short state) override {
    if (state == FTPCTL_STATE_CLOSED) ++closed;
    events.push_back("state " + std::to_string(state));
  }
  void OnProtocolStateChanged(short state) override {
    events.push_back("protocol " + std::to_string(state));
  }
  void OnBusy(BOOL busy) override { events.push_back(busy ? "busy" : "idle"); }
  void OnDocOutput(CFtpDocOutput& doc) override {
    if (events.empty() || events.back() != "doc " + std::to_string(doc.Stage()))
      events.push_back("doc " + std::to_string(doc.Stage()));
    received = doc.BytesTransferred();
    total = doc.BytesTotal();
    if (doc.Stage() == FTPCTL_DOC_DATA && onData) onData();
  }
  int Count(const std::string& e) const {
    int n = 0;
    for (const auto& x : events) n += x == e;
    return n;
  }
  std::string Joined() const {
    std::string s;
    for (const auto& e : events) s += (s.empty() ? "" : ", ") + e;
    return s;
  }
};

// ev is declared before ctl, so it is built before ctl gets its address and destroyed after it.
struct FtpControl : ::testing::Test {
  Events ev;
  CFtpControl ctl{&ev};
  // A zero port means no server was started, and every test stops there.
  void SetUp() override { ASSERT_NE(0, FtpServerPort()) << "run under with_ftp_server.sh"; }
  bool Fetch(const std::string& url, const char* out = "out.bin") {
    // Resets the same object ctl reports to, and deletes any old output so a stale file cannot
    // pass the comparison.
    ev = Events();
    DeleteFileA(out);
    // A fetch refused at the start returns false without waiting; otherwise the pump runs until a
    // close, for at most 60 seconds.
    if (!ctl.GetFile(url.c_str(), nullptr, out)) return false;
    EXPECT_TRUE(PumpUntil([&] { return ev.closed > 0; }, 60000)) << url << ": " << ev.Joined();
    return true;
  }
};

TEST_F(FtpControl, FetchesAFileWithItsEventsInOrder) {
  const std::string bytes = FtpFixture(700000);
  WriteBytes("whole.bin", bytes);
  const struct {
    const char* what;
    std::string url;
  } cases[] = {
      {"anonymous", FtpUrlOf("/whole.bin")},
      {"named user", FtpUrlOf("/whole.bin", "user:secret")},
      {"passive reply with blanks", FtpUrlOf("/whole.bin", "spaced:secret")},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Fetch(c.url)) << c.what << ": " << ctl.LastError();
    EXPECT_EQ(bytes, ReadFileText("out.bin")) << c.what;
    EXPECT_EQ(700000, ev.received) << c.what;
    EXPECT_EQ(700000, ev.total) << c.what;
    EXPECT_TRUE(ev.errors.empty()) << c.what << ": " << ev.lastErrorText;
    EXPECT_EQ("busy, state 1, state 2, state 3, state 4, protocol 1, protocol 2, doc 1, doc 3, "
              "doc 4, protocol 0, state 5, state 6, idle",
              ev.Joined())
        << c.what;
    EXPECT_FALSE(ctl.Busy());
  }
}

TEST_F(FtpControl, EveryRefusalAndBrokenTransferRaisesTheErrorOnce) {
  const std::string bytes = FtpFixture(200000);
  for (const char* name : {"refuse425-a.bin", "refuse426-a.bin", "short-a.bin", "reset-a.bin",
                           "stall-a.bin", "long-a.bin", "trickle-a.bin", "plain-a.bin"})
    WriteBytes(name, bytes);
  // A 2-second idle timeout, so the stalled and trickling cases end by timeout quickly.
  ctl.SetIdleTimeout(2000);
  const struct {
    const char* what;
    std::string url;
    short error;
    const char* text;  // the start of the description
    short orError;     // a reset may surface as the end of a short transfer
  } cases[] = {
      {"missing file", FtpUrlOf("/none.bin"), FTPCTL_ERR_REFUSED, "550 ", 0},
      {"login refused", FtpUrlOf("/whole.bin", "user:wrong"), FTPCTL_ERR_REFUSED, "530 ", 0},
      {"no data connection", FtpUrlOf("/refuse425-a.bin"), FTPCTL_ERR_REFUSED, "425 ", 0},
      {"transfer aborted", FtpUrlOf("/refuse426-a.bin"), FTPCTL_ERR_REFUSED, "426 ", 0},
      {"shorter than its size", FtpUrlOf("/short-a.bin"), FTPCTL_ERR_SHORT,
       "Transfer ended short: 100000 of 200000 bytes", 0},
      {"longer than its size", FtpUrlOf("/long-a.bin"), FTPCTL_ERR_LONG,
       "Transfer longer than its size: ", 0},
      {"reset mid-file", FtpUrlOf("/reset-a.bin"), FTPCTL_ERR_CONNECTION_LOST, "",
       FTPCTL_ERR_SHORT},
      {"stalled", FtpUrlOf("/stall-a.bin"), FTPCTL_ERR_TIMEOUT, "", 0},
      {"passive reply repeated", FtpUrlOf("/plain-a.bin", "repeat227:secret"),
       FTPCTL_ERR_BAD_REPLY, "Bad reply: 227 outside the passive step", 0},
      {"preliminary replies only", FtpUrlOf("/trickle-a.bin"), FTPCTL_ERR_TIMEOUT, "", 0},
      {"nobody listening", "ftp://127.0.0.1:1/a.bin", FTPCTL_ERR_CONNECT, "", 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Fetch(c.url)) << c.what << ": " << ctl.LastError();
    ASSERT_EQ(1u, ev.errors.size()) << c.what << ": " << ev.Joined();
    EXPECT_TRUE(c.error == ev.errors[0] || (c.orError && c.orError == ev.errors[0]))
        << c.what << ": " << ev.errors[0] << " " << ev.lastErrorText;
    // find returning 0 means the description starts with text; an empty text matches any
    // description.
    EXPECT_EQ(0u, ev.lastErrorText.find(c.text)) << c.what << ": " << ev.lastErrorText;
    // The error comes before the end of the fetch, which is reported once.
    const size_t n = ev.events.size();
    ASSERT_GE(n, 4u) << c.what;
    // The events end in "protocol 0, [state 5,] state 6, idle". When events[n-3] is "state 5",
    // protocol 0 sits one earlier: with n = 10 that is index 6 instead of 7.
    EXPECT_EQ("protocol 0", ev.events[n - 3 - (ev.events[n - 3] == "state 5")]) << ev.Joined();
    EXPECT_EQ("state 6", ev.events[n - 2]) << c.what;
    EXPECT_EQ(1, ev.Count("state 6")) << c.what;
    // A failed fetch never reaches the doc 4 stage.
    EXPECT_EQ(0, ev.Count("doc 4")) << c.what;
    EXPECT_FALSE(ctl.Busy()) << c.what;
  }
}

TEST_F(FtpControl, CancelEndsAStalledFetchAtOnceWithoutError) {
  WriteBytes("stall-b.bin", FtpFixture(100000));
  ev = Events();
  // Cancels from inside the data handler, in the middle of the stalled transfer.
  ev.onData = [&] { ctl.Cancel(); };
  ASSERT_TRUE(ctl.GetFile(FtpUrlOf("/stall-b.bin").c_str(), nullptr, "out.bin"));
  ASSERT_TRUE(PumpUntil([&] { return ev.closed > 0; }, 30000)) << ev.Joined();
  EXPECT_TRUE(ev.errors.empty());
  EXPECT_EQ("idle", ev.events.back());
  // A second Cancel while idle. After QueueQuiet, closed must still be 1.
  ctl.Cancel();  // idle: nothing more
  QueueQuiet();
  EXPECT_EQ(1, ev.closed);
}

TEST_F(FtpControl, AProxyLogsInWithTheHostInTheUserName) {
  CreateDirectoryA("proxy", nullptr);
  const std::string bytes = FtpFixture(5000);
  WriteBytes("proxy\\far.bin", bytes);
  // The control connects to the proxy's host and port, the local server, and puts the URL's host
  // into the user name. The file is written under proxy, where the test expects the server to
  // serve this login from.
  ctl.Proxy().SetUse(FTPCTL_PROXY_USER_AT_HOST);
  ctl.Proxy().SetHost("127.0.0.1");
  ctl.Proxy().SetPort(FtpServerPort());
  ASSERT_TRUE(Fetch("ftp://far.example/far.bin")) << ctl.LastError();
  EXPECT_TRUE(ev.errors.empty()) << ev.lastErrorText;
  EXPECT_EQ(bytes, ReadFileText("out.bin"));
}

// Without an output file a fetch runs and drops what it receives.
TEST_F(FtpControl, WithoutAnOutputFileTheFileIsFetchedAndDropped) {
  WriteBytes("whole.bin", FtpFixture(5000));
  // Both a null and an empty name mean no output file.
  for (const char* out : {static_cast<const char*>(nullptr), ""}) {
    ev = Events();
    ASSERT_TRUE(ctl.GetFile(FtpUrlOf("/whole.bin").c_str(), nullptr, out)) << ctl.LastError();
    ASSERT_TRUE(PumpUntil([&] { return ev.closed > 0; })) << ev.Joined();
    EXPECT_TRUE(ev.errors.empty()) << ev.lastErrorText;
    EXPECT_EQ(5000, ev.received);
    EXPECT_EQ(1, ev.Count("doc 4"));
  }
}

TEST_F(FtpControl, AFetchThatCannotStartRaisesNoEvent) {
  WriteBytes("whole.bin", "x");
  // A non-FTP scheme, a URL without a file, and an empty URL are each refused at once with a
  // LastError text and no event.
  for (const char* url : {"http://127.0.0.1/whole.bin", "ftp://127.0.0.1/", ""}) {
    EXPECT_FALSE(Fetch(url)) << url;
    EXPECT_FALSE(ctl.LastError().empty()) << url;
  }
  QueueQuiet();
  EXPECT_TRUE(ev.events.empty()) << ev.Joined();

  ASSERT_TRUE(ctl.GetFile(FtpUrlOf("/whole.bin").c_str(), nullptr, "out.bin"));
  // A second fetch while one runs is refused with the busy text.
  EXPECT_FALSE(ctl.GetFile(FtpUrlOf("/whole.bin").c_str(), nullptr, "out2.bin"));
  EXPECT_EQ("The control is busy", ctl.LastError());
  ctl.Cancel();
  // Cancel ends the running fetch before it returns, so closed is already 1.
  EXPECT_EQ(1, ev.closed);
}

}  // namespace
