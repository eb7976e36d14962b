// TezFtpGet.dll and TezLog.dll loaded by a small host: mail through the
// deliver hook, items in real item files, the local FTP and web servers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DataItem.h"
#include "FtpTestSupport.h"
#include "IniManager.h"
#include "MailMessage.h"
#include "MailSlot.h"
#include "TezLogOperatorApi.h"

namespace {

std::vector<MailMessage> g_mail;

void TEZAPI Hook(const MailMessage* m) { g_mail.push_back(*m); }

int CountEvents(int32_t event) {
  int n = 0;
  for (const MailMessage& m : g_mail) n += m.message == TEZ_MSG_EVENT && m.lParam[0] == event;
  return n;
}

std::vector<std::string> Errors() {
  std::vector<std::string> out;
  for (const MailMessage& m : g_mail)
    if (m.message == TEZ_MSG_ERROR) out.push_back(m.Text());
  return out;
}

bool WaitStops(int n, DWORD guard = 30000) {
  return PumpUntil([n] { return CountEvents(TEZ_EVENT_STOP) >= n; }, guard);
}

CIniManager& Ini() {
  static CIniManager ini("TezIniManager.dll", 1);
  return ini;
}

void WriteIni(const std::string& file, const std::string& text) {
  WriteBytes(file, text);
  Ini().ReloadFile(InCurrentDirectory(file.c_str()).c_str());
}

int CountFiles(const std::string& pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return n;
}

void ClearTempFolder() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("tmp\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do DeleteFileA(("tmp\\" + std::string(found.cFileName)).c_str());
  while (FindNextFileA(search, &found));
  FindClose(search);
}

// The text of the status pane of this process's dialog with this caption.
std::string PaneText(const char* caption, int pane) {
  HWND dialog = OwnDialog(caption);
  if (!dialog) return "";
  std::string text(65536, '\0');
  text.resize(GetDlgItemTextA(dialog, pane, &text[0], int(text.size())));
  return text;
}

struct Plugin {
  explicit Plugin(const char* file) : module(LoadLibraryA(file)) {}
  template <typename T>
  T Entry(const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  HMODULE module;
  TezItemOperator_Initialize3_t init3 = Entry<TezItemOperator_Initialize3_t>("TezItemOperator_Initialize3");
  TezItemOperator_Close_t close = Entry<TezItemOperator_Close_t>("TezItemOperator_Close");
  TezItemOperator_Operate_t operate = Entry<TezItemOperator_Operate_t>("TezItemOperator_Operate");
  TezItemOperator_Stop_t stop = Entry<TezItemOperator_Stop_t>("TezItemOperator_Stop");
  TezItemOperator_GetVersion_t version = Entry<TezItemOperator_GetVersion_t>("TezItemOperator_GetVersion");
  TezItemOperator_GetOutputType_t outputType = Entry<TezItemOperator_GetOutputType_t>("TezItemOperator_GetOutputType");
  TezLogOperator_LogItem_t logItem = Entry<TezLogOperator_LogItem_t>("TezLogOperator_LogItem");
  TezLogOperator_SendLog_t sendLog = Entry<TezLogOperator_SendLog_t>("TezLogOperator_SendLog");
};

class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, FtpServerPort()) << "run under with_ftp_server.sh";
    ASSERT_NE(0, TestServerPort()) << "run under with_server.sh";
    ASSERT_TRUE(Ini().GetDllLoadState());
    CreateDirectoryA("tmp", nullptr);
    ClearTempFolder();
    g_mail.clear();
    host = CreateWindowExA(0, "STATIC", "plug-in test host", 0, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    ftp.close();
    log.close();
    DestroyWindow(host);
    QueueQuiet();
  }
  // A fresh item whose link is given (more: further keys, one a line).
  void MakeItem(CDataItem& item, const std::string& link, const std::string& more = "") {
    WriteIni("Items.inx", "[1]\r\nlink=" + link + "\r\nrecStatus=0\r\n" + more);
    item.Init(1, 1, "News", "Items.inx", "TezParam.inx", "tmp\\", 0, nullptr, nullptr, nullptr,
              "wav", 1, nullptr);
    ASSERT_EQ(1, item.Load());
  }
  std::string Key(const char* key) { return Ini().GetString("Items.inx", "1", key); }

  // The log plug-in started afresh: its receiver at path on the web server
  // ("": none), these keys of [DragDrop], this TezItemOperators.inx. No
  // document or archive of an earlier test is left, and the receiver stores
  // into a file of this test's own (received), out of reach of an earlier
  // test's receiver still at work.
  bool StartLog(const std::string& path, const std::string& dragDrop,
                const std::string& operators = "") {
    received = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    received += ".received";
    std::string url;
    if (!path.empty()) {
      url = "http://127.0.0.1:" + std::to_string(TestServerPort()) + path +
            (path.find('?') == std::string::npos ? "?" : "&") + "to=" + received;
    }
    WriteIni("TezParam.inx", "[Recorder]\r\nlogUrl=" + url + "\r\n[DragDrop]\r\n" + dragDrop);
    WriteIni("TezItemOperators.inx", operators);
    DeleteFileA("TezP1.inx");
    DeleteFileA("TezP2.inx");
    DeleteFileA(received.c_str());
    return log.init3(host, nullptr, Hook, 0, 0, nullptr) == 1;
  }

  static Plugin ftp, log;
  HWND host = nullptr;
  std::string received;  // the log receiver's file
};
Plugin PluginHost::ftp("TezFtpGet.dll");
Plugin PluginHost::log("TezLog.dll");

using FtpGet = PluginHost;
using LogPlugin = PluginHost;

TEST_F(FtpGet, FetchesAnItemIntoAPlayableTempFile) {
  EXPECT_EQ(0, ftp.version());
  ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr));
  EXPECT_EQ(280498, ftp.version());
  const char* type = "wav";
  EXPECT_EQ(type, ftp.outputType(type));

  const std::string bytes = FtpFixture(300000);
  WriteBytes("item.bin", bytes);
  CDataItem item;
  MakeItem(item, "FTP://127.0.0.1:" + std::to_string(FtpServerPort()) + "/item.bin");
  ftp.operate(&item);
  ASSERT_TRUE(WaitStops(1));
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(TEZ_EVENT_START, g_mail.front().lParam[0]);
  EXPECT_EQ(TEZ_EVENT_STOP, g_mail.back().lParam[0]);
  EXPECT_EQ("1", Key("numberPlayableTempFiles"));
  EXPECT_EQ("300000", Key("lengthBytes"));
  std::string file;
  ASSERT_EQ(1, item.GetFirstFile(file, 0));
  EXPECT_EQ(bytes, ReadFileText(file));
  TimerPeriodPassed(kFetchEndWaitMs);
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
}

TEST_F(FtpGet, TheShownDialogsGetButtonMailsProgressAndItsStop) {
  WriteIni("FtpIndex.inx", "[TezFtpGet.dll]\r\nshowDialog=1\r\n");
  ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "FtpIndex.inx"));
  HWND dialog = OwnDialog("Brindale Ftp Get");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  const std::string bytes = FtpFixture(20000);
  WriteBytes("button.bin", bytes);
  DeleteFileA("button-out.bin");
  SetDlgItemTextA(dialog, 1002, FtpUrlOf("/button.bin").c_str());
  SetDlgItemTextA(dialog, 1005, "button-out.bin");
  SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([] { return ReadFileText("button-out.bin").size() == 20000; }));
  QueueQuiet();  // the transfer's end is taken: the wait for the end runs
  TimerPeriodPassed(kFetchEndWaitMs);
  EXPECT_EQ(bytes, ReadFileText("button-out.bin"));
  EXPECT_NE(std::string::npos, PaneText("Brindale Ftp Get", 1003).find("Received 20000 out of 20000 bytes."));
  // A complete file of the dialog's own goes to no item: progress at most.
  for (const MailMessage& m : g_mail) EXPECT_EQ(TEZ_MSG_STATUS, m.message);

  // A stalled fetch of the button mails its progress, and the stop button
  // its end.
  g_mail.clear();
  WriteBytes("stall-button.bin", FtpFixture(200000));
  SetDlgItemTextA(dialog, 1002, FtpUrlOf("/stall-button.bin").c_str());
  SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([] { return !g_mail.empty(); }));
  EXPECT_EQ(TEZ_MSG_STATUS, g_mail[0].message);
  EXPECT_EQ("Downloading", g_mail[0].Text());
  EXPECT_EQ(1, g_mail[0].lParam[0]);
  EXPECT_GT(g_mail[0].lParam[1], 0);
  EXPECT_EQ(200000, g_mail[0].lParam[2]);
  SendDlgItemMessageA(dialog, 1004, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitStops(1));
  QueueQuiet();
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
  EXPECT_EQ(0, CountEvents(TEZ_EVENT_START));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FtpGet, RefusedLinksMarkTheItemAndStopAtOnce) {
  ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr));
  const struct {
    std::string link;
    const char* hint;
    const char* pane;
    int accepted;  // a fetch that cannot start is accepted first
  } cases[] = {
      {"http://127.0.0.1/x.wav", "Non ftp URL", "Non FTP link. Request Ignored", 0},
      {"ftps://127.0.0.1/x.wav", "Non ftp URL", "Non FTP link. Request Ignored", 0},
      {"", "Bad URL", "Bad link. Request Ignored", 0},
      {"ftp://127.0.0.1:99999/x.wav", "Bad URL: bad port", "Error: Bad URL: bad port", 1},
  };
  for (const auto& c : cases) {
    g_mail.clear();
    CDataItem item;
    MakeItem(item, c.link);
    ftp.operate(&item);
    ASSERT_TRUE(WaitStops(1)) << c.link;
    QueueQuiet();
    EXPECT_EQ(c.accepted, CountEvents(TEZ_EVENT_START)) << c.link;
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP)) << c.link;
    ASSERT_EQ(1u, Errors().size()) << c.link;
    EXPECT_EQ("", Errors()[0]) << c.link;
    EXPECT_EQ("6", Key("recStatus")) << c.link;
    EXPECT_EQ(c.hint, Key("errorHint")) << c.link;
    EXPECT_EQ(0, CountFiles("tmp\\*.tzx")) << c.link;
    EXPECT_NE(std::string::npos, PaneText("Brindale Ftp Get", 1003).find(c.pane)) << c.link;
  }
}

TEST_F(FtpGet, AStopAtAnyMomentEndsWithOneStopMail) {
  ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr));
  WriteBytes("stall-item.bin", FtpFixture(200000));
  WriteBytes("item.bin", FtpFixture(1000));
  const std::string port = std::to_string(FtpServerPort());
  const struct {
    const char* what;
    const char* file;
    std::function<bool()> moment;  // pumps until the moment of the stop
    bool kept;
  } cases[] = {
      {"before the start", "/stall-item.bin", [] { return true; }, false},
      {"during a stalled transfer", "/stall-item.bin",
       [] {
         return PumpUntil([] {
           for (const MailMessage& m : g_mail)
             if (m.message == TEZ_MSG_STATUS) return true;
           return false;
         });
       },
       false},
      {"while the end waits", "/item.bin",
       [this] {
         return PumpUntil([this] { return Key("lengthBytes") == "1000"; }) &&
                CountEvents(TEZ_EVENT_STOP) == 0;
       },
       true},
  };
  for (const auto& c : cases) {
    g_mail.clear();
    ClearTempFolder();
    CDataItem item;
    MakeItem(item, "ftp://127.0.0.1:" + port + c.file);
    ftp.operate(&item);
    ASSERT_TRUE(c.moment()) << c.what;
    EXPECT_EQ(1, ftp.stop());
    ASSERT_TRUE(WaitStops(1)) << c.what;
    TimerPeriodPassed(kFetchEndWaitMs);
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP)) << c.what;
    EXPECT_TRUE(Errors().empty()) << c.what;
    EXPECT_EQ(c.kept ? 1 : 0, CountFiles("tmp\\*.tzx")) << c.what;
    EXPECT_EQ(c.kept ? "0" : "1", Key("recStatus")) << c.what;
    item.ClearTempFiles(1);
  }
}

// A server that holds the item with preliminary replies alone, or with the
// transfer's end told again and again while its data never ends, ends it
// in error after the library's idle time-out; data that only trickles
// falls under the rate floor; a fetch past the size ceiling, or one that
// would leave less free space than is kept for recording, ends as an item
// error too. The bounds are the library's settings, short here.
TEST_F(FtpGet, SilenceATrickleOrABoundEndsTheItemInErrorWithOneStop) {
  WriteBytes("trickle-item.bin", FtpFixture(1000));
  WriteBytes("again226-item.bin", FtpFixture(1000));
  WriteBytes("dribble-item.bin", FtpFixture(100000));
  WriteBytes("item.bin", FtpFixture(300000));
  const struct {
    const char* what;
    const char* file;
    const char* index;  // the library's settings beyond idleTimeout=1000
    const char* param;  // TezParam.inx
    const char* hint;
  } cases[] = {
      {"preliminary replies only", "/trickle-item.bin", "", "",
       "FTP error: The server did not answer in time"},
      {"the end told again and again", "/again226-item.bin", "", "",
       "FTP error: The server did not answer in time"},
      {"a byte every 0.3 s", "/dribble-item.bin", "rateWindow=3000\r\n", "",
       "Download too slow: less than 1024 bytes in 3 seconds."},
      {"past the size ceiling", "/item.bin", "maxFetchBytes=100000\r\n", "",
       "Download too large: over 100000 bytes."},
      {"disk at the kept space", "/item.bin", "",
       "[Notifications]\r\nminRecSpace=2000000000\r\n", "Not enough disk space."},
  };
  for (const auto& c : cases) {
    WriteIni("FtpIndex.inx", std::string("[TezFtpGet.dll]\r\nidleTimeout=1000\r\n") + c.index);
    WriteIni("TezParam.inx", c.param);
    ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "FtpIndex.inx"));
    g_mail.clear();
    ClearTempFolder();
    CDataItem item;
    MakeItem(item, FtpUrlOf(c.file));
    ftp.operate(&item);
    ASSERT_TRUE(WaitStops(1)) << c.what;
    TimerPeriodPassed(kFetchEndWaitMs);
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP)) << c.what;
    ASSERT_EQ(1u, Errors().size()) << c.what;
    EXPECT_EQ("6", Key("recStatus")) << c.what;
    EXPECT_EQ(c.hint, Key("errorHint")) << c.what;
    EXPECT_EQ(0, CountFiles("tmp\\*.tzx")) << c.what;
    ftp.close();
  }
  WriteIni("TezParam.inx", "");
}

// A server's refusal reaches the item's hint without its control
// characters and cut short; the item's log line stays one line of fifteen
// fields.
TEST_F(FtpGet, ARefusalTextIsMadeFitForTheHintAndTheLogLine) {
  ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr));
  WriteBytes("refusecr-item.bin", "x");
  CDataItem item;
  MakeItem(item, FtpUrlOf("/refusecr-item.bin"));
  ftp.operate(&item);
  ASSERT_TRUE(WaitStops(1));
  const std::string hint = Key("errorHint");
  EXPECT_EQ(0u, hint.find("FTP error: 550 No,such, filezzz")) << hint;
  EXPECT_EQ(200u, hint.size());

  WriteIni("TezItemOperators.inx", "");
  DeleteFileA("TezP1.inx");
  ASSERT_EQ(1, log.init3(host, nullptr, Hook, 0, 0, nullptr));
  log.logItem(&item, "FileDisk");
  ASSERT_TRUE(WaitStops(2));
  const std::string line = ReadFileText("TezP1.inx");
  EXPECT_EQ(line.size() - 2, line.find("\r\n")) << line;
  EXPECT_EQ(14, std::count(line.begin(), line.end(), ',')) << line;
  EXPECT_NE(std::string::npos, line.find(",1,FTP error: 550 No%2Csuch%2C filezzz")) << line;
}

// The lines a status pane takes from the moment it is watched to its end.
std::vector<std::string> g_paneLines;
WNDPROC g_paneProc = nullptr;

LRESULT CALLBACK PaneWatch(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == EM_REPLACESEL && lp) g_paneLines.push_back(reinterpret_cast<const char*>(lp));
  return CallWindowProcA(g_paneProc, pane, msg, wp, lp);
}

void WatchPane(const char* caption, int id) {
  g_paneLines.clear();
  HWND pane = GetDlgItem(OwnDialog(caption), id);
  ASSERT_TRUE(pane);
  g_paneProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaneWatch)));
}

bool PaneShowed(const std::string& text) {
  for (const std::string& line : g_paneLines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// An item taken right after the "Get" button's fetch ended, while that
// fetch's end still waits, gets its own whole file and its one stop.
TEST_F(FtpGet, AnItemAfterTheButtonsFetchGetsItsOwnWholeFile) {
  WriteIni("FtpIndex.inx", "[TezFtpGet.dll]\r\nshowDialog=1\r\n");
  ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "FtpIndex.inx"));
  HWND dialog = OwnDialog("Brindale Ftp Get");
  ASSERT_TRUE(dialog && IsWindowVisible(dialog));
  WriteBytes("button.bin", FtpFixture(1000));
  DeleteFileA("button-out.bin");
  SetDlgItemTextA(dialog, 1002, FtpUrlOf("/button.bin").c_str());
  SetDlgItemTextA(dialog, 1005, "button-out.bin");
  SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([] { return ReadFileText("button-out.bin").size() == 1000; }));
  QueueQuiet();  // the button's fetch waits for its end

  const std::string bytes = FtpFixture(400000);  // sent in about 4 s
  WriteBytes("slow-item.bin", bytes);
  g_mail.clear();
  CDataItem item;
  MakeItem(item, FtpUrlOf("/slow-item.bin"));
  ftp.operate(&item);
  ASSERT_TRUE(WaitStops(1));
  // As it stands when its stop comes.
  EXPECT_EQ("400000", Key("lengthBytes"));
  EXPECT_EQ("1", Key("numberPlayableTempFiles"));
  std::string file;
  ASSERT_EQ(1, item.GetFirstFile(file, 0));
  EXPECT_EQ(bytes, ReadFileText(file));
  TimerPeriodPassed(kFetchEndWaitMs);
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_START));
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
  EXPECT_TRUE(Errors().empty());
}

// Closing runs the clean-up's fetch of an address that never resolves;
// the fetch in work ends with its one stop, its item as it was before the
// fetch or, when the file was complete, as fetched.
TEST_F(FtpGet, ClosingRunsTheCleanUpFetchAndLeavesTheItemAsItWasOrAsFetched) {
  WriteBytes("stall-close.bin", FtpFixture(200000));
  WriteBytes("item.bin", FtpFixture(1000));
  const struct {
    const char* what;
    const char* file;
    bool complete;
  } cases[] = {
      {"during a stalled transfer", "/stall-close.bin", false},
      {"while the end waits", "/item.bin", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(1, ftp.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr));
    WatchPane("Brindale Ftp Get", 1003);
    g_mail.clear();
    ClearTempFolder();
    CDataItem item;
    MakeItem(item, FtpUrlOf(c.file), "startDownload=5\r\nfinishDownload=6\r\nlengthBytes=7\r\n");
    ftp.operate(&item);
    if (c.complete) {
      ASSERT_TRUE(PumpUntil([this] { return Key("lengthBytes") == "1000"; }));
    } else {
      ASSERT_TRUE(PumpUntil([] {
        for (const MailMessage& m : g_mail)
          if (m.message == TEZ_MSG_STATUS) return true;
        return false;
      }));
    }
    ftp.close();
    QueueQuiet();
    EXPECT_TRUE(PaneShowed("Host not found: brindale-cleanup.invalid"));
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ("0", Key("recStatus"));
    EXPECT_EQ("", Key("errorHint"));
    EXPECT_EQ(c.complete ? 1 : 0, CountFiles("tmp\\*.tzx"));
    EXPECT_EQ(c.complete ? "1" : "", Key("numberPlayableTempFiles"));
    EXPECT_EQ(c.complete ? "1000" : "7", Key("lengthBytes"));
    item.ClearTempFiles(1);
  }
}

TEST_F(LogPlugin, LinesAreSentThenArchivedWithTheirLineEnds) {
  std::string big(100001, 'x');
  WriteBytes("TezLog.log", big);
  ASSERT_TRUE(StartLog("/log/200", "tezID=lis7\r\n", "[TezLog.dll]\r\nlogFile=1\r\n"));
  EXPECT_EQ(20798, log.version());
  EXPECT_LT(ReadFileText("TezLog.log").size(), 100000u) << "the oversized copy was deleted";
  EXPECT_NE(std::string::npos, PaneText("Brindale Log", 1001).find("Timeout value : 10000"));

  log.sendLog();  // nothing logged yet
  ASSERT_TRUE(WaitStops(1));
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_START));
  EXPECT_NE(std::string::npos, PaneText("Brindale Log", 1001).find("Empty log file"));

  CDataItem a, b;
  MakeItem(a, "ftp://host/a.wav");
  log.logItem(&a, "FileDisk");
  ASSERT_TRUE(WaitStops(2));
  MakeItem(b, "ftp://host/b.wav");
  log.logItem(&b, "FileDisk");
  ASSERT_TRUE(WaitStops(3));
  const std::string document = ReadFileText("TezP1.inx");
  EXPECT_EQ(0u, document.find("lis7,0,"));
  EXPECT_NE(std::string::npos, document.find(",ftp://host/b.wav,"));

  log.sendLog();
  ASSERT_TRUE(WaitStops(4));
  QueueQuiet();
  EXPECT_EQ(4, CountEvents(TEZ_EVENT_START));
  EXPECT_EQ(4, CountEvents(TEZ_EVENT_STOP));
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(PathExists("TezP1.inx"));
  EXPECT_EQ(document, ReadFileText(received));
  const std::string archive = ReadFileText("TezP2.inx");
  EXPECT_EQ(archive.size() - document.size(), archive.find(document)) << archive;
  EXPECT_EQ(0u, archive.find("\r\n\r\n "));
  EXPECT_NE(std::string::npos, archive.find(" : The following log was sent to server\r\nlis7,"));
  const std::string paneCopy = ReadFileText("TezLog.log");
  EXPECT_NE(std::string::npos, paneCopy.find(" : Finished sending log")) << paneCopy;
  // The clean-up's fetch of an address that never resolves leaves the
  // control idle.
  log.close();
  EXPECT_NE(std::string::npos, ReadFileText("TezLog.log").find(
                                   "Host not found: brindale-cleanup.invalid"));
}

TEST_F(LogPlugin, LinesLoggedDuringASendWaitForTheNextOne) {
  ASSERT_TRUE(StartLog("/log/200?ms=1500", "tezID=lis7\r\n"));
  CDataItem a, b, c;
  MakeItem(a, "ftp://host/a.wav");
  log.logItem(&a, "FileDisk");
  ASSERT_TRUE(WaitStops(1));
  const std::string first = ReadFileText("TezP1.inx");
  // The receiver answers late: the next line is written while it holds on.
  log.sendLog();
  MakeItem(b, "ftp://host/b.wav");
  log.logItem(&b, "FileDisk");
  ASSERT_TRUE(WaitStops(3));
  QueueQuiet();
  // The later line stays, alone.
  const std::string later = ReadFileText("TezP1.inx");
  ASSERT_NE(std::string::npos, later.find(",ftp://host/b.wav,"));
  EXPECT_EQ(std::string::npos, later.find(",ftp://host/a.wav,"));
  EXPECT_EQ(first, ReadFileText(received));
  std::string archive = ReadFileText("TezP2.inx");
  EXPECT_NE(std::string::npos, archive.find(first));
  EXPECT_EQ(std::string::npos, archive.find(",ftp://host/b.wav,"));

  MakeItem(c, "ftp://host/c.wav");
  log.logItem(&c, "FileDisk");
  ASSERT_TRUE(WaitStops(4));
  const std::string next = ReadFileText("TezP1.inx");
  log.sendLog();
  ASSERT_TRUE(WaitStops(5));
  QueueQuiet();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(first + next, ReadFileText(received)) << "each line sent once";
  EXPECT_FALSE(PathExists("TezP1.inx"));
  archive = ReadFileText("TezP2.inx");
  EXPECT_EQ(archive.find(first), archive.rfind(first));
  EXPECT_EQ(archive.find(later), archive.rfind(later));
  EXPECT_EQ(archive.size() - next.size(), archive.rfind(next));
}

// The time-outs of a send measure the receiver's silence: a receiver that
// takes a document steadily, but for longer than the time-outs allow, gets
// it. The time-out stays well above any pause a busy machine makes between
// two pieces; the receiver's pace alone makes the send last three of them.
TEST_F(LogPlugin, ASendThatKeepsMovingOutlastsItsTimeOut) {
  const DWORD timeout = 5000;  // ms; twice that while the answer is awaited
  const size_t rate = 200000;  // bytes a second, 10,000 every 50 ms
  ASSERT_TRUE(StartLog("/log/slowread?rate=" + std::to_string(rate),
                       "timeout=" + std::to_string(timeout) + "\r\n"));
  std::string document;
  while (document.size() < 3 * rate * (timeout / 1000))
    document += "lis7,0,0,http://host/a.wav,1,2,3\r\n";
  WriteBytes("TezP1.inx", document);
  const DWORD start = GetTickCount();
  log.sendLog();
  ASSERT_TRUE(WaitStops(1, 3 * timeout + 30000));
  EXPECT_GT(GetTickCount() - start, 2 * timeout) << "the send outlasted both time-outs";
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_FALSE(PathExists("TezP1.inx"));
  EXPECT_TRUE(document == ReadFileText(received));
}

// A second send asked for while one is under way follows it: the document
// goes out and into the archive once, and each send mails its one stop.
TEST_F(LogPlugin, ASecondSendDuringASendFollowsIt) {
  ASSERT_TRUE(StartLog("/log/200?ms=1500", "tezID=lis7\r\n"));
  CDataItem a;
  MakeItem(a, "ftp://host/a.wav");
  log.logItem(&a, "FileDisk");
  ASSERT_TRUE(WaitStops(1));
  const std::string document = ReadFileText("TezP1.inx");
  g_mail.clear();
  log.sendLog();
  log.sendLog();
  ASSERT_TRUE(WaitStops(2)) << CountEvents(TEZ_EVENT_STOP) << " stops";
  QueueQuiet();
  EXPECT_EQ(2, CountEvents(TEZ_EVENT_START));
  EXPECT_EQ(2, CountEvents(TEZ_EVENT_STOP));
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(document, ReadFileText(received));
  EXPECT_FALSE(PathExists("TezP1.inx"));
  const std::string archive = ReadFileText("TezP2.inx");
  ASSERT_NE(std::string::npos, archive.find(document));
  EXPECT_EQ(archive.find(document), archive.rfind(document));
}

TEST_F(LogPlugin, AStopOrAFailureAtAnyMomentEndsTheSendWithOneStopMail) {
  const struct {
    const char* what;
    const char* path;
    const char* stopOn;  // stop once the log pane shows this ("": at once; null: no stop)
    bool error;
  } cases[] = {
      {"stop before the send starts", "/log/silent", "", false},
      {"stop while the receiver is silent", "/log/silent", "Protocol State Changed: Request sent",
       false},
      {"receiver silent past the time-out", "/log/silent", nullptr, true},
      {"receiver error", "/log/500", nullptr, true},
      {"no receiver address", "", nullptr, true},
      // Never silent: a short rate window, set below, ends the one, the
      // answer's bound the other.
      {"receiver trickling its answer", "/log/trickle", nullptr, true},
      {"receiver answering without end", "/log/endless", nullptr, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(StartLog(c.path, "timeout=500\r\n", "[TezLog.dll]\r\nrateWindow=3000\r\n"))
        << c.what;
    WriteBytes("TezP1.inx", "a line\r\n");
    g_mail.clear();
    log.sendLog();
    if (c.stopOn && *c.stopOn) {
      ASSERT_TRUE(PumpUntil([&] {
        return PaneText("Brindale Log", 1001).find(c.stopOn) != std::string::npos;
      })) << c.what;
    }
    if (c.stopOn) {
      EXPECT_EQ(1, log.stop());
    }
    ASSERT_TRUE(WaitStops(1)) << c.what;
    // Neither a queued event nor a time-out left running (the longest is
    // twice the time-out) ends it again.
    QueueQuiet();
    TimerPeriodPassed(2 * 500);
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP)) << c.what;
    EXPECT_EQ(c.error ? 1u : 0u, Errors().size()) << c.what;
    if (c.error) {
      EXPECT_EQ("Error sending log file", Errors()[0]) << c.what;
    }
    EXPECT_EQ("a line\r\n", ReadFileText("TezP1.inx")) << c.what << ": the log is kept";
    EXPECT_FALSE(PathExists("TezP2.inx")) << c.what;
    log.close();
  }
  // A stop with no send in work mails nothing.
  ASSERT_EQ(1, log.init3(host, nullptr, Hook, 0, 0, nullptr));
  g_mail.clear();
  EXPECT_EQ(1, log.stop());
  QueueQuiet();
  EXPECT_TRUE(g_mail.empty());
}

}  // namespace

namespace {

TEST_F(LogPlugin, WithoutAMailslotNameTheMailGoesToTheRecorders) {
  CMailSlot recorder;
  ASSERT_EQ(1, recorder.Initialize("\\\\.\\mailslot\\Brindale_Recorder_Mailslot",
                                   TEZ_MAIL_ITEM_OPERATOR, 0, host));
  WriteIni("TezItemOperators.inx", "");
  DeleteFileA("TezP1.inx");
  ASSERT_EQ(1, log.init3(host, "", nullptr, 0, 1, nullptr));
  log.sendLog();  // nothing to send: a start and a stop
  std::vector<int32_t> events;
  PumpUntil([&] {
    MailMessage m;
    while (recorder.GetMail(&m))
      if (m.message == TEZ_MSG_EVENT) events.push_back(m.lParam[0]);
    return events.size() >= 2;
  });
  EXPECT_EQ((std::vector<int32_t>{TEZ_EVENT_START, TEZ_EVENT_STOP}), events);
}

// Mail goes to the target of the latest Initialize, also when the dialog
// of the first stays (the FTP plug-in takes the same way through the frame).
TEST_F(LogPlugin, ASecondInitializeSendsMailTheNewWay) {
  WriteIni("TezItemOperators.inx", "");
  DeleteFileA("TezP1.inx");
  // First nowhere (no mailslot, no hook), then to the hook.
  ASSERT_EQ(1, log.init3(host, "\\\\.\\mailslot\\unused", nullptr, 0, 0, nullptr));
  ASSERT_EQ(1, log.init3(host, nullptr, Hook, 0, 0, nullptr));
  log.sendLog();  // nothing to send: a start and a stop
  ASSERT_TRUE(WaitStops(1));
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_START));
}

}  // namespace

namespace {

TEST_F(LogPlugin, AFileErrorIsShownAndMailedAndTheLogItemStillEnds) {
  WriteIni("TezItemOperators.inx", "");
  DeleteFileA("TezP1.inx");
  ASSERT_TRUE(CreateDirectoryA("TezP1.inx", nullptr));  // the document cannot be opened
  ASSERT_EQ(1, log.init3(host, nullptr, Hook, 0, 0, nullptr));
  CDataItem item;
  MakeItem(item, "ftp://host/a.wav");
  log.logItem(&item, "FileDisk");
  ASSERT_TRUE(WaitStops(1));
  RemoveDirectoryA("TezP1.inx");
  QueueQuiet();
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
  ASSERT_EQ(1u, Errors().size());
  EXPECT_EQ(0u, Errors()[0].find("Error opening log file : ")) << Errors()[0];
}

}  // namespace
