// TezHttpGet.dll loaded by a small host: mail through the deliver hook,
// items in real item files, fetches from the local test server.
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "../http/HttpTestSupport.h"
#include "DataItem.h"
#include "IniManager.h"
#include "MailMessage.h"
#include "MailSlot.h"
#include "MappedMail.h"
#include "TezItemOperatorApi.h"

namespace {

// One message the deliver hook was handed, copied, with the tick count when it came, so the
// spacing of progress mails can be checked.
struct Mail {
  MailMessage m;
  DWORD tick;
};
// Everything the hook received since the last clear; tests clear it before each fetch so counts
// and orders cover that fetch alone.
std::vector<Mail> g_mail;

// Deliver hook handed to init3; it keeps a copy of each message rather than the pointer.
void TEZAPI Hook(const MailMessage* m) { g_mail.push_back({*m, GetTickCount()}); }

// Counts event mails whose first parameter is the given event; each comparison adds as 0 or 1.
int CountEvents(int32_t event) {
  int n = 0;
  for (const Mail& x : g_mail) n += x.m.message == TEZ_MSG_EVENT && x.m.lParam[0] == event;
  return n;
}

// Texts of the error mails, in the order they came.
std::vector<std::string> Errors() {
  std::vector<std::string> out;
  for (const Mail& x : g_mail)
    if (x.m.message == TEZ_MSG_ERROR) out.push_back(x.m.text);
  return out;
}

// Progress mails, each kept with its arrival tick.
std::vector<Mail> Statuses() {
  std::vector<Mail> out;
  for (const Mail& x : g_mail)
    if (x.m.message == TEZ_MSG_STATUS) out.push_back(x);
  return out;
}

// Replaces the file with exactly this text (CREATE_ALWAYS) to lay down item and settings files
// before a reload. The call prefixed with :: inside is the system's WriteFile, not this one.
void WriteFile(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(f);
}

// Files in the item's temp folder.
std::vector<std::string> TempFiles() {
  // Bare names, not paths, of the plain files in tmp, the temp folder handed to each item when it
  // is made.
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA("tmp\\*", &fd);
  // With no folder or no match, the list stays empty.
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return out;
}

// Empties tmp so that the files seen afterwards belong to the next fetch.
void ClearTempFolder() {
  for (const std::string& f : TempFiles()) DeleteFileA(("tmp\\" + f).c_str());
}

// The caption of the plug-in's status dialog.
const char kDialogCaption[] = "Brindale Http Get";

// Loads the library and looks up its exports as it is built. Members are initialised in
// declaration order, so module is set before any Entry call uses it. An export that is not found
// comes back as a null pointer.
struct Plugin {
  HMODULE module = LoadLibraryA("TezHttpGet.dll");
  template <typename T>
  T Entry(const char* name) {
    // GetProcAddress gives a generic function pointer, cast through void* to the export's own
    // type.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  TezItemOperator_Initialize3_t init3 =
      Entry<TezItemOperator_Initialize3_t>("TezItemOperator_Initialize3");
  TezItemOperator_Close_t close = Entry<TezItemOperator_Close_t>("TezItemOperator_Close");
  TezItemOperator_Operate_t operate = Entry<TezItemOperator_Operate_t>("TezItemOperator_Operate");
  TezItemOperator_Stop_t stop = Entry<TezItemOperator_Stop_t>("TezItemOperator_Stop");
  TezItemOperator_GetVersion_t version =
      Entry<TezItemOperator_GetVersion_t>("TezItemOperator_GetVersion");
  TezItemOperator_GetState_t state = Entry<TezItemOperator_GetState_t>("TezItemOperator_GetState");
  TezItemOperator_GetOutputType_t outputType =
      Entry<TezItemOperator_GetOutputType_t>("TezItemOperator_GetOutputType");
  TezItemOperator_GetLink_t getLink = Entry<TezItemOperator_GetLink_t>("TezItemOperator_GetLink");
};

// One instance serves the whole run, so the library stays loaded from test to test; each test ends
// its use with close in TearDown.
Plugin& ThePlugin() {
  static Plugin p;
  return p;
}

// One shared settings manager; after a test rewrites an .inx file, it reloads that file so later
// reads go by the new contents.
CIniManager& Ini() {
  static CIniManager ini("TezIniManager.dll", 1);
  return ini;
}

class HttpGet : public ::testing::Test {
 protected:
  // Needs the server's port from the environment. Each test starts with an empty tmp folder, no
  // mail, and a new hidden STATIC window that serves as the host handed to init3.
  void SetUp() override {
    ASSERT_NE(0, TestServerPort()) << "run under with_server.sh";
    ASSERT_TRUE(Ini().GetDllLoadState());
    ASSERT_NE(nullptr, p.module);
    CreateDirectoryA("tmp", nullptr);
    ClearTempFolder();
    g_mail.clear();
    host = CreateWindowExA(0, "STATIC", "HttpGet test host", 0, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(host);
  }
  // Closes the library before its host window goes, then handles what is still queued so nothing
  // from this test reaches the next.
  void TearDown() override {
    p.close();
    DestroyWindow(host);
    QueueQuiet();
  }
  // Initialises with mail through Hook and no index file.
  void Init() { ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr)); }

  // A fresh item whose link is given (more: further keys, one a line).
  void MakeItem(CDataItem& item, const std::string& link, const std::string& more = "") {
    // The item lives in section [1] of Items.inx with recStatus 0. more is appended as it is, so
    // its lines need their own CRLF.
    WriteFile("Items.inx", "[1]\r\nlink=" + link + "\r\nrecStatus=0\r\n" + more);
    Ini().ReloadFile("Items.inx");
    item.Init(1, 1, "News", "Items.inx", "TezParam.inx", "tmp\\", 0, nullptr, nullptr, nullptr,
              "mp3", 1, nullptr);
    // Load must succeed before the item is handed to the plug-in.
    ASSERT_EQ(1, item.Load());
  }
  // Reads back what the plug-in wrote into the item's section, such as lengthBytes, recStatus and
  // errorHint.
  std::string Key(const char* key) { return Ini().GetString("Items.inx", "1", key); }
  // True once any stop has come. PumpUntil returns done() at the guard, so false means none came
  // in time.
  bool WaitStop(DWORD guard = 20000) {
    return PumpUntil([] { return CountEvents(TEZ_EVENT_STOP) > 0; }, guard);
  }

  Plugin& p = ThePlugin();
  HWND host = nullptr;
};

// Before any initialisation, every export answers 0 or null, and init3 without a host window is
// refused.
TEST_F(HttpGet, ExportsAnswerOnlyWhenInitialisedAndShowDialogIsRead) {
  EXPECT_EQ(0, p.version());
  EXPECT_EQ(0, p.stop());
  EXPECT_EQ(nullptr, p.outputType("wav"));
  EXPECT_EQ(0, p.init3(nullptr, "x", Hook, 0, 0, nullptr));
  EXPECT_EQ(0, p.state());

  // With no index file, and with showDialog=2, the dialog is made but hidden; only showDialog=1
  // shows it.
  struct Case { const char* index; const char* value; bool shown; } cases[] = {
      {nullptr, nullptr, false}, {"Other.inx", "1", true}, {"Other.inx", "2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index ? c.index : "(default)");
    WriteFile("Other.inx",
              c.value ? std::string("[TezHttpGet.dll]\r\nshowDialog=") + c.value + "\r\n" : "");
    Ini().ReloadFile((InCurrentDirectory("Other.inx")).c_str());
    ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, c.index));
    HWND dialog = OwnDialog(kDialogCaption);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(c.shown, IsWindowVisible(dialog) != FALSE);
    // The version is only given once initialised.
    EXPECT_EQ(280498, p.version());
    EXPECT_EQ(1, p.state());
    const char* wav = "wav";
    // Pointers are compared: the type asked for is handed back as the very same string.
    EXPECT_EQ(wav, p.outputType(wav));
    p.close();
    // Close returns the library to its uninitialised state and removes its dialog.
    EXPECT_EQ(0, p.state());
    EXPECT_FALSE(OwnDialog(kDialogCaption));
  }
}

// The shown dialog lives in the host's plain message loop: Enter and
// Escape typed in it only hide it, as its OK and Cancel do; the library
// still takes and answers its work.
TEST_F(HttpGet, EnterAndEscapeInTheShownDialogHideIt) {
  WriteFile("Other.inx", "[TezHttpGet.dll]\r\nshowDialog=1\r\n");
  Ini().ReloadFile((InCurrentDirectory("Other.inx")).c_str());
  for (WORD key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
    ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "Other.inx"));
    HWND dialog = OwnDialog(kDialogCaption);
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));
    // Control 1002 is the edit field the keys are typed into.
    HWND edit = GetDlgItem(dialog, 1002);
    // Making the dialog foreground may not take at once, so it is retried while messages are
    // pumped until both the window and the focus are right.
    ASSERT_TRUE(PumpUntil([&] {
      if (GetForegroundWindow() != dialog) SetForegroundWindow(dialog);
      if (GetFocus() != edit) SetFocus(edit);
      return GetForegroundWindow() == dialog && GetFocus() == edit;
    }, 30000));
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // A key down and a key up go through the real input path, so the dialog's own keyboard
    // handling is what is tested.
    SendInput(2, in, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(dialog); }, 30000));
    // Hidden, not destroyed: the same window is still this process's dialog.
    EXPECT_EQ(dialog, OwnDialog(kDialogCaption));

    // With its dialog hidden, the library still fetches an item fully.
    g_mail.clear();
    CDataItem item;
    MakeItem(item, "URL:" + TestUrl("/ok/1000"));
    p.operate(&item);
    ASSERT_TRUE(WaitStop());
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ("1000", Key("lengthBytes"));
    p.close();
    EXPECT_FALSE(OwnDialog(kDialogCaption));
  }
}

TEST_F(HttpGet, FetchesAnItemIntoAPlayableTempFileWithThrottledProgress) {
  Init();
  CDataItem item;
  // The query asks for k bytes every ms milliseconds: 30000 / 1500 gives 20 pieces over about 2 s.
  MakeItem(item, "URL:" + TestUrl("/slow/30000?ms=100&k=1500"));
  p.operate(&item);
  ASSERT_TRUE(WaitStop());
  EXPECT_TRUE(Errors().empty());
  // Exactly one start, the first mail of all, and the stop comes last.
  ASSERT_EQ(1, CountEvents(TEZ_EVENT_START));
  EXPECT_EQ(TEZ_EVENT_START, g_mail.front().m.lParam[0]);
  EXPECT_EQ(TEZ_EVENT_STOP, g_mail.back().m.lParam[0]);

  std::vector<Mail> progress = Statuses();
  ASSERT_GE(progress.size(), 2u);
  // Every progress mail has the same text, first parameter 1 and the total 30000 as the third. The
  // bytes so far never drop, and two mails are at least 450 ms apart, so a 2 s fetch yields only a
  // handful.
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_STREQ("Downloading", progress[i].m.text);
    EXPECT_EQ(1, progress[i].m.lParam[0]);
    EXPECT_EQ(30000, progress[i].m.lParam[2]);
    if (i) {
      EXPECT_GE(progress[i].tick - progress[i - 1].tick, 450u);
      EXPECT_GE(progress[i].m.lParam[1], progress[i - 1].m.lParam[1]);
    }
  }

  std::vector<std::string> files = TempFiles();
  ASSERT_EQ(1u, files.size());
  // The temp file's name starts with "tez" and ends in ".tzx".
  EXPECT_EQ(0u, files[0].find("tez"));
  EXPECT_EQ(".tzx", files[0].substr(files[0].size() - 4));
  EXPECT_EQ(ServerBody(30000), ReadFileText("tmp\\" + files[0]));
  // The item counts its one file as both a temp file and a playable one, and its length is the
  // full body.
  EXPECT_EQ("1", Key("numberTempFiles"));
  EXPECT_EQ("1", Key("numberPlayableTempFiles"));
  EXPECT_EQ("30000", Key("lengthBytes"));
  // 6 is the failure mark the error tests expect.
  EXPECT_NE("6", Key("recStatus"));
  std::string first;
  // The item's first file is the fetched temp file.
  ASSERT_EQ(1, item.GetFirstFile(first, 0));  // the chain goes on with the file
  EXPECT_NE(std::string::npos, first.find(files[0]));

  // After the end wait has passed, no second stop has come.
  TimerPeriodPassed(kFetchEndWaitMs);
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
}

// accepted says whether the fetch starts at all: a link refused before any request (ftp, empty)
// still sends one stop but no start. Each error text also becomes the item's errorHint.
TEST_F(HttpGet, EveryFailureMarksTheItemMailsItsOwnErrorAndStopsOnce) {
  Init();
  std::string port = std::to_string(TestServerPort());
  struct Case { std::string link; std::string error; bool accepted; } cases[] = {
      {TestUrl("/status/404"), "Http error [404]: Link not found", true},
      {TestUrl("/status/403"), "Http error [403]: Forbidden request", true},
      {TestUrl("/status/500"), "Http error [500]: Internal web server error", true},
      {TestUrl("/status/402"), "Http Get error [402]: Client error", true},
      {TestUrl("/status/503"), "Http Get error [503]: Server error", true},
      {TestUrl("/status/303"), "Http Get error [303]: Unexpected reply", true},
      {TestUrl("/status/304"), "Http error [304]: Not modified", true},
      {TestUrl("/status/301"), "Http error [301]: Redirection without a location", true},
      {TestUrl("/reset/50000"), "Failed to download item.", true},
      {"http://127.0.0.1:1/x.mp3", "Failed to download item.", true},
      {TestUrl("/loop/a"), "Http error [302]: Too many redirections", true},
      {TestUrl("/self"), "Http error [302]: Redirection to the same URL", true},
      {TestUrl("/redirect/302?to=ftp://127.0.0.1/x.mp3"),
       "Http error [302]: Redirection to a non-HTTP link", true},
      {"http://127.0.0.1:70000/x.mp3", "Bad URL: bad port", true},
      {"ftp://127.0.0.1/x.mp3", "Non http URL", false},
      {"", "Bad URL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    g_mail.clear();
    CDataItem item;
    MakeItem(item, c.link);
    p.operate(&item);
    ASSERT_TRUE(WaitStop());
    // Lets any late mail come in before the counts, so a second stop or error would be seen.
    QueueQuiet();
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    EXPECT_EQ(c.accepted ? 1 : 0, CountEvents(TEZ_EVENT_START));
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ(c.error, Errors()[0]);
    // 6 marks the item as failed.
    EXPECT_EQ("6", Key("recStatus"));
    EXPECT_EQ(c.error, Key("errorHint"));
    // A failure leaves no temp file behind.
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(Key("numberTempFiles") == "" || Key("numberTempFiles") == "0");
  }
}

TEST_F(HttpGet, FollowsRelativeAndAbsoluteRedirectsIntoTheSameFile) {
  Init();
  std::string port = std::to_string(TestServerPort());
  // The second path is a 301 to localhost whose 302 points at ../ok/700. Against /redirect/302
  // that resolves to /ok/700, the same body as the plain relative case.
  for (std::string path :
       {std::string("/redirect/302?to=/ok/700"),
        "/redirect/301?to=http://localhost:" + port + "/redirect/302?to=../ok/700"}) {
    SCOPED_TRACE(path);
    g_mail.clear();
    // Cleared per case so the one file seen belongs to this case.
    ClearTempFolder();
    CDataItem item;
    MakeItem(item, TestUrl(path));
    p.operate(&item);
    ASSERT_TRUE(WaitStop());
    // The text after << is built only when the check fails, that is when an error exists, so
    // Errors()[0] is in range.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    std::vector<std::string> files = TempFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(ServerBody(700), ReadFileText("tmp\\" + files[0]));
  }
}

TEST_F(HttpGet, StopMidTransferLeavesNoFileAndStopAfterCompletionKeepsIt) {
  Init();
  CDataItem item;
  // 200 pieces of 1000 bytes 100 ms apart take about 20 s, so a stop after the first progress
  // lands mid-transfer.
  MakeItem(item, TestUrl("/slow/200000?ms=100&k=1000"));
  p.operate(&item);
  ASSERT_TRUE(PumpUntil([] { return !Statuses().empty(); }));
  EXPECT_EQ(1, p.stop());
  ASSERT_TRUE(WaitStop());
  QueueQuiet();
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
  EXPECT_TRUE(Errors().empty());
  // 7 marks the item as stopped; the partial file is removed and no error is mailed.
  EXPECT_EQ("7", Key("recStatus"));
  EXPECT_TRUE(TempFiles().empty());

  // Completed, waiting for its end: a stop keeps the file and stops once.
  g_mail.clear();
  CDataItem done;
  MakeItem(done, TestUrl("/ok/5000"));
  p.operate(&done);
  // lengthBytes 5000 appears once the file is complete, so the stop comes while the end waits.
  ASSERT_TRUE(PumpUntil([&] { return Key("lengthBytes") == "5000"; }));
  p.stop();
  ASSERT_TRUE(WaitStop());
  TimerPeriodPassed(kFetchEndWaitMs);
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
  ASSERT_EQ(1u, TempFiles().size());
  EXPECT_EQ("1", Key("numberPlayableTempFiles"));
  // A stop after completion keeps the file and does not mark the item as stopped.
  EXPECT_NE("7", Key("recStatus"));
}

TEST_F(HttpGet, SendsHostAndTheSitesOwnCookiesThroughTheProxy) {
  ASSERT_TRUE(InternetSetCookieA("http://127.0.0.1/", "c", "1"));
  Init();
  std::string port = std::to_string(TestServerPort());
  struct Case { std::string path; std::string want; } cases[] = {
      {"/cookie", "c=1"},
      {"/redirect/302?to=http://localhost:" + port + "/cookie", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    g_mail.clear();
    p.getLink(TestUrl(c.path).c_str(), "got.txt");
    ASSERT_TRUE(WaitStop());
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(c.want, ReadFileText("got.txt"));
  }
  p.close();

  // Proxy settings that name the test server itself. The request for far.example goes to it, and
  // its /echo body shows the request line with the full address and a HOST header with the port.
  WriteFile("TezParam.inx",
            "[Proxies]\r\nuseProxy=1\r\nhttpHost=127.0.0.1\r\nhttpPort=" + port + "\r\n");
  Ini().ReloadFile(InCurrentDirectory("TezParam.inx").c_str());
  Init();
  g_mail.clear();
  p.getLink("http://far.example:8080/echo", "got.txt");
  ASSERT_TRUE(WaitStop());
  std::string echo = ReadFileText("got.txt");
  EXPECT_EQ(0u, echo.find("GET http://far.example:8080/echo HTTP/1.0\n")) << echo;
  EXPECT_NE(std::string::npos, echo.find("HOST: far.example:8080\n")) << echo;
  // Removing the settings and reloading keeps later tests off the proxy.
  DeleteFileA("TezParam.inx");
  Ini().ReloadFile(InCurrentDirectory("TezParam.inx").c_str());
}

// A server that stays silent (from the start, or after part of the body)
// ends the fetch after the library's idle time-out; one that keeps sending,
// however slowly, does not. That one's time-out stays well above any pause a
// busy machine makes between two pieces, and its trickle lasts more than
// twice as long.
TEST_F(HttpGet, SilenceEndsTheFetchAsFailedWithOneStop) {
  // HttpIndex.inx is rewritten after init3 and before each fetch, so each fetch goes by its own
  // case's idleTimeout.
  ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "HttpIndex.inx"));
  struct Case { const char* path; DWORD idle; bool fails; } cases[] = {
      {"/silent", 1000, true},
      {"/slow/100000?ms=60000&k=1000", 1000, true},  // 1000 bytes, then silence
      {"/slow/24000?ms=500&k=1000", 5000, false},     // 12 s, never silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile("HttpIndex.inx",
              "[TezHttpGet.dll]\r\nidleTimeout=" + std::to_string(c.idle) + "\r\n");
    Ini().ReloadFile(InCurrentDirectory("HttpIndex.inx").c_str());
    g_mail.clear();
    ClearTempFolder();
    CDataItem item;
    MakeItem(item, TestUrl(c.path));
    const DWORD start = GetTickCount();
    p.operate(&item);
    // The steady case gets its 12 s of transfer plus a 30 s guard.
    ASSERT_TRUE(WaitStop(c.fails ? 20000 : 12000 + 30000));
    if (!c.fails) {
      // The steady fetch must outlast 2 * 5000 ms, so it clearly ran past its idle time-out
      // without being ended.
      EXPECT_GT(GetTickCount() - start, 2 * c.idle) << "outlasted its time-out";
    }
    TimerPeriodPassed(kFetchEndWaitMs);
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    if (c.fails) {
      ASSERT_EQ(1u, Errors().size());
      // Silence fails with the generic download hint, on the item as well as in the mail.
      EXPECT_EQ("Failed to download item.", Errors()[0]);
      EXPECT_EQ("6", Key("recStatus"));
      EXPECT_EQ("Failed to download item.", Key("errorHint"));
      EXPECT_TRUE(TempFiles().empty());
    } else {
      EXPECT_TRUE(Errors().empty());
      EXPECT_EQ("24000", Key("lengthBytes"));
    }
  }
}

// A server that never falls silent still ends the fetch: one that keeps
// sending a little (in the body, the header or the trailer) falls under the
// rate floor, an endless stream meets the ceilings, endless trailer lines
// meet the trailer's bound. Each ends as an item error with its hint and
// one stop; a slow but steady body is fetched whole. The bounds are the
// library's settings, short here; the server goes on far longer than the
// wait.
TEST_F(HttpGet, AFetchThatNeverEndsByItselfEndsAsAnItemError) {
  ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "HttpIndex.inx"));
  // The rate floor's hint; rateWindow=3000 goes with its 3 seconds.
  const std::string slow = "Download too slow: less than 1024 bytes in 3 seconds.";
  // One byte every 300 ms gives about 10 bytes in 3 s, under 1024. /trailers with ms=0 and no
  // settings meets the trailer bound, which only has the generic hint. 16384 bytes a second runs
  // past maxFetchTime=3000. 16384 bytes every 50 ms passes 200000 in the thirteenth piece (12 *
  // 16384 = 196608). The last case sends 10000 bytes a second, far above the floor.
  struct Case { const char* path; const char* settings; std::string hint; } cases[] = {
      {"/slow/100000?ms=300&k=1", "rateWindow=3000", slow},
      {"/growheader?ms=300", "rateWindow=3000", slow},
      {"/trailers?ms=300", "rateWindow=3000", slow},
      {"/trailers?ms=0", "", "Failed to download item."},
      {"/endless?ms=1000&k=16384", "maxFetchTime=3000", "Download took too long: over 3 seconds."},
      {"/endless?ms=50&k=16384", "maxFetchBytes=200000", "Download too large: over 200000 bytes."},
      {"/slow/30000?ms=100&k=1000", "rateWindow=3000", ""},  // 10 KB a second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile("HttpIndex.inx", std::string("[TezHttpGet.dll]\r\n") + c.settings + "\r\n");
    Ini().ReloadFile(InCurrentDirectory("HttpIndex.inx").c_str());
    g_mail.clear();
    ClearTempFolder();
    CDataItem item;
    MakeItem(item, TestUrl(c.path));
    p.operate(&item);
    ASSERT_TRUE(WaitStop(30000));
    TimerPeriodPassed(kFetchEndWaitMs);
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    // The steady case is fetched whole and checked no further.
    if (c.hint.empty()) {
      EXPECT_TRUE(Errors().empty()) << Errors()[0];
      EXPECT_EQ("30000", Key("lengthBytes"));
      continue;
    }
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ(c.hint, Errors()[0]);
    EXPECT_EQ("6", Key("recStatus"));
    EXPECT_EQ(c.hint, Key("errorHint"));
    // Each bound ends as an item error that removes the partial file.
    EXPECT_TRUE(TempFiles().empty());
  }
}

// The host that a request connects to is the one its HOST header names and
// whose cookies it carries: a link (or a redirection) that an item would
// read as naming another host is refused; a host followed at once by a
// query or a fragment, or without a path, is the one host named.
TEST_F(HttpGet, OnlyTheConnectedHostIsNamedAndGetsItsCookies) {
  // A cookie for victim.example that must never be sent, and a host name that must never show up
  // in a HOST header.
  ASSERT_TRUE(InternetSetCookieA("http://victim.example/", "v", "1"));
  Init();
  const std::string port = std::to_string(TestServerPort());
  const std::string base = "http://127.0.0.1:" + port;
  const std::string twoHosts = "Bad URL: the link names two hosts";
  const std::string notFound = "Http error [404]: Link not found";
  const std::string local = "127.0.0.1:" + port;
  // request: the request line expected, with host the header that follows.
  struct Case { std::string link, error, request, host; } cases[] = {
      {"http://x@victim.example@" + local + "/x", twoHosts, "", ""},
      {TestUrl("/redirect/302?to=http://x@victim.example@" + local + "/x"), twoHosts, "", ""},
      {base + "?@victim.example/x", notFound, "GET /?@victim.example/x HTTP/1.0", local},
      {base + "#@victim.example/x", notFound, "GET / HTTP/1.0", local},
      {base, notFound, "GET / HTTP/1.0", "127.0.0.1:" + port},
      {base + "?id=5", notFound, "GET /?id=5 HTTP/1.0", "127.0.0.1:" + port},
      {TestUrl("/redirect/302?to=http://localhost:" + port), notFound, "GET / HTTP/1.0",
       "localhost:" + port},
  };
  // Reads, through a separate getLink of /seen, the heads of the requests the server has seen.
  // Mail is cleared before and after so that this fetch's mail stays out of the case's counts.
  auto seen = [&] {
    g_mail.clear();
    p.getLink(TestUrl("/seen").c_str(), "seen.txt");
    EXPECT_TRUE(PumpUntil([] { return CountEvents(TEZ_EVENT_STOP) > 0; }));
    g_mail.clear();
    return ReadFileText("seen.txt");
  };
  // Hosts without a port, followed at once by a query or a fragment, are
  // reached through the test server as a proxy: the request line names the
  // whole address.
  const std::string farHost = "far.example:80";
  const Case viaProxy[] = {
      {"http://far.example?next=/a", notFound, "GET http://far.example/?next=/a HTTP/1.0",
       farHost},
      {"http://far.example#/frag", notFound, "GET http://far.example/ HTTP/1.0", farHost},
      {TestUrl("/redirect/302?to=http://far.example?next=/a"), notFound,
       "GET http://far.example/?next=/a HTTP/1.0", farHost},
  };
  // Runs one case: the fetch ends in its expected error and hint, and the heads the server saw
  // carry neither victim.example's cookie nor its name as a host. For a case with a request line,
  // that request's head, up to the next empty line, must carry the expected HOST header.
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.link);
    CDataItem item;
    MakeItem(item, c.link);
    p.operate(&item);
    ASSERT_TRUE(WaitStop());
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ(c.error, Errors()[0]);
    // The same text is kept as the item's hint.
    EXPECT_EQ(c.error, Key("errorHint"));
    const std::string heads = seen();
    EXPECT_EQ(std::string::npos, heads.find("v=1")) << heads;
    EXPECT_EQ(std::string::npos, heads.find("victim.example:")) << heads;
    // Links refused before any request have no head to look at.
    if (c.request.empty()) return;
    // The heads of the requests are parted by empty lines.
    const size_t at = heads.find(c.request + "\n");
    ASSERT_NE(std::string::npos, at) << heads;
    const size_t end = heads.find("\n\n", at);
    // With no empty line after it, the head runs to the end. Otherwise it keeps the first newline
    // of the pair, so its last header line still ends in "\n".
    const std::string head = end == std::string::npos ? heads.substr(at)
                                                      : heads.substr(at, end - at + 1);
    EXPECT_NE(std::string::npos, head.find("\nHOST: " + c.host + "\n")) << heads;
  };
  // Called once before the cases.
  seen();
  for (const Case& c : cases) check(c);
  // The proxy settings are in place for the Init that follows close and are gone again right after
  // it. Later tests therefore go direct, while the three cases below still go through the proxy.
  WriteFile("TezParam.inx",
            "[Proxies]\r\nuseProxy=1\r\nhttpHost=127.0.0.1\r\nhttpPort=" + port + "\r\n");
  Ini().ReloadFile(InCurrentDirectory("TezParam.inx").c_str());
  p.close();
  Init();
  DeleteFileA("TezParam.inx");
  Ini().ReloadFile(InCurrentDirectory("TezParam.inx").c_str());
  for (const Case& c : viaProxy) check(c);
}

// A fetch leaves the free space kept for recording: an endless body stops
// as an item error instead of filling the disk.
TEST_F(HttpGet, AFetchStopsAtTheFreeSpaceKeptForRecording) {
  // Keeps 2000000000 bytes of free space for recording. The expected error shows the endless body
  // of 65536 bytes every 50 ms stopping there.
  WriteFile("TezParam.inx", "[Notifications]\r\nminRecSpace=2000000000\r\n");
  Ini().ReloadFile(InCurrentDirectory("TezParam.inx").c_str());
  Init();
  CDataItem item;
  MakeItem(item, TestUrl("/endless?ms=50&k=65536"));
  p.operate(&item);
  EXPECT_TRUE(WaitStop());
  // The setting is removed once the fetch has stopped, so later tests are not held to it.
  DeleteFileA("TezParam.inx");
  Ini().ReloadFile(InCurrentDirectory("TezParam.inx").c_str());
  TimerPeriodPassed(kFetchEndWaitMs);
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
  ASSERT_EQ(1u, Errors().size());
  EXPECT_EQ("Not enough disk space.", Errors()[0]);
  EXPECT_EQ("6", Key("recStatus"));
  EXPECT_EQ("Not enough disk space.", Key("errorHint"));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(HttpGet, GetLinkRefusesBadLinksAndRemovesAFailedFile) {
  Init();
  // Refused links send an error and a stop, but no start.
  struct Case { const char* url; const char* error; } cases[] = {
      {"", "Bad or empty link"}, {"ftp://127.0.0.1/x", "Non http link"}};
  for (const Case& c : cases) {
    g_mail.clear();
    p.getLink(c.url, "got.txt");
    ASSERT_TRUE(WaitStop());
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ(c.error, Errors()[0]);
    EXPECT_EQ(0, CountEvents(TEZ_EVENT_START));
  }
  g_mail.clear();
  // An older file of the same name is removed as well when the fetch fails.
  WriteFile("got.txt", "old");
  p.getLink(TestUrl("/status/404").c_str(), "got.txt");
  ASSERT_TRUE(WaitStop());
  ASSERT_EQ(1u, Errors().size());
  EXPECT_EQ("Http error [404]: Link not found", Errors()[0]);
  // Nothing of the failed fetch is left at the target path.
  EXPECT_FALSE(PathExists("got.txt"));
}

TEST_F(HttpGet, MailsReachTheHostsMailslotAndASwitchedParentsHook) {
  const char* name = "\\\\.\\mailslot\\brindale_httpget_test";
  // The test's own mailslot server; init3 with no hook and a fifth argument of 1 sends mail there.
  CMailSlot server;
  ASSERT_EQ(1, server.Initialize(name, TEZ_MAIL_RECORDER, 0, host));
  ASSERT_EQ(1, p.init3(host, name, nullptr, 0, 1, nullptr));
  p.getLink(TestUrl("/ok/10").c_str(), "got.txt");
  std::vector<MailMessage> got;
  // Drains all waiting mail on each pump and ends once the last mail is a stop.
  auto stopped = [&] {
    MailMessage m;
    while (server.GetMail(&m)) got.push_back(m);
    return !got.empty() && got.back().message == TEZ_MSG_EVENT &&
           got.back().lParam[0] == TEZ_EVENT_STOP;
  };
  ASSERT_TRUE(PumpUntil(stopped));
  ASSERT_GE(got.size(), 2u);  // START, perhaps progress, STOP
  EXPECT_EQ(TEZ_MAIL_ITEM_OPERATOR, got[0].category);
  EXPECT_EQ(TEZ_EVENT_START, got[0].lParam[0]);

  // A new host-link record: the old one comes back, mail goes the new way.
  auto switchParent = reinterpret_cast<TezItemPlayer_SwitchParent_t>(
      reinterpret_cast<void*>(GetProcAddress(p.module, "TezItemPlayer_SwitchParent")));
  // The new record carries Hook. old is filled with the record it replaces.
  CTezDllInitParams next(host, name, Hook, 0, 0, "TezItemOperators.inx"), old;
  ASSERT_EQ(1, switchParent(&next, &old));
  // The replaced record still shows the mailslot setting and no hook.
  EXPECT_EQ(1, old.m_useMailslot);
  EXPECT_EQ(nullptr, old.m_hook);
  p.getLink(TestUrl("/ok/10").c_str(), "got.txt");
  ASSERT_TRUE(WaitStop());
  // After the switch, mail reaches the hook instead.
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_START));
}

TEST_F(HttpGet, ASecondInitializeSendsMailTheNewWay) {
  // First nowhere (no mailslot, no hook), then to the hook: the dialog stays.
  ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", nullptr, 0, 0, nullptr));
  // The dialog made by the first initialisation; the second keeps that same window.
  HWND dialog = FindWindowA(nullptr, kDialogCaption);
  Init();
  EXPECT_EQ(dialog, FindWindowA(nullptr, kDialogCaption));
  p.getLink(TestUrl("/ok/10").c_str(), "again.txt");
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(1, CountEvents(TEZ_EVENT_START));
}

TEST_F(HttpGet, ConnectionTestMailGoesOnlyToTheMappedQueue) {
  const char* name = "halvorn";
  CMappedMail queue("");
  ASSERT_EQ(1, queue.GetDllLoadState());
  MailMessage mail;
  int scratch = 0;
  // Mail left in the queue by an earlier run is drained first, so only this run's mail is counted.
  while (queue.GetMail(name, &mail, &scratch)) {  // left by an earlier run
  }
  ASSERT_EQ(1, queue.CreateNewMail(name, host, 1724));
  auto init2 = reinterpret_cast<TezItemOperator_Initialize2_t>(
      reinterpret_cast<void*>(GetProcAddress(p.module, "TezItemOperator_Initialize2")));
  // init2 with a fourth argument of 1 sends the mail to the mapped queue, and nothing reaches the
  // hook.
  ASSERT_EQ(1, init2(host, name, nullptr, 1, 0));
  p.getLink(TestUrl("/ok/10").c_str(), "conn.txt");
  std::vector<MailMessage> got;
  ASSERT_TRUE(PumpUntil([&] {
    while (queue.GetMail(name, &mail, &scratch)) got.push_back(mail);
    return !got.empty() && got.back().message == TEZ_MSG_EVENT &&
           got.back().lParam[0] == TEZ_EVENT_STOP;
  }));
  EXPECT_EQ(TEZ_EVENT_START, got.front().lParam[0]);
  EXPECT_EQ(TEZ_MAIL_ITEM_OPERATOR, got.front().category);
  EXPECT_EQ(ServerBody(10), ReadFileText("conn.txt"));
  EXPECT_TRUE(g_mail.empty());
  // Ends the queue made for this test.
  queue.CloseMail(name);
}

// A fetch of about 5 s, longer than the wait for a fetch's end.
std::string SlowBody() { return ServerBody(50000); }
// 50 pieces of 1000 bytes 100 ms apart take about 5 s.
std::string SlowUrl() { return TestUrl("/slow/50000?ms=100&k=1000"); }

// Each fetch ends on its own: an item taken right after the "Get" button's
// fetch, and a "Get" click during an item's transfer, leave the item its
// whole file and its one stop.
TEST_F(HttpGet, TheGetButtonsFetchNeverEndsAnItemsFetch) {
  // Control 1002 takes the link, 1005 the file name, and 1000 is the button that starts the fetch.
  WriteFile("Other.inx", "[TezHttpGet.dll]\r\nshowDialog=1\r\n");
  Ini().ReloadFile((InCurrentDirectory("Other.inx")).c_str());
  ASSERT_EQ(1, p.init3(host, "\\\\.\\mailslot\\unused", Hook, 0, 0, "Other.inx"));
  HWND dialog = OwnDialog(kDialogCaption);
  ASSERT_TRUE(dialog && IsWindowVisible(dialog));
  for (bool clickDuringItem : {false, true}) {
    SCOPED_TRACE(clickDuringItem ? "click during the item's transfer"
                                 : "item right after the button's fetch");
    ClearTempFolder();
    if (!clickDuringItem) {
      DeleteFileA("button.txt");
      SetDlgItemTextA(dialog, 1002, TestUrl("/ok/100").c_str());
      SetDlgItemTextA(dialog, 1005, "button.txt");
      SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);
      // Polls the file until it holds the whole body.
      ASSERT_TRUE(PumpUntil([] { return ReadFileText("button.txt") == ServerBody(100); }));
      QueueQuiet();  // the button's fetch waits for its end
    }
    g_mail.clear();
    CDataItem item;
    MakeItem(item, SlowUrl());
    p.operate(&item);
    if (clickDuringItem) {
      ASSERT_TRUE(PumpUntil([] { return !Statuses().empty(); }));
      SendDlgItemMessageA(dialog, 1000, BM_CLICK, 0, 0);  // its fields show the item's fetch
    }
    ASSERT_TRUE(WaitStop(30000));
    // As it stands when its stop comes.
    EXPECT_EQ("50000", Key("lengthBytes"));
    std::vector<std::string> files = TempFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(SlowBody(), ReadFileText("tmp\\" + files[0]));
    EXPECT_EQ("1", Key("numberPlayableTempFiles"));
    // After the end wait there is still one start and one stop: the button's fetch adds none to
    // the item's counts.
    TimerPeriodPassed(kFetchEndWaitMs);
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_START));
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_NE("6", Key("recStatus"));
  }
}

// A second GetLink, while the first one's end waits or before the first
// has started, ends the first as its own, then fetches its own file whole.
TEST_F(HttpGet, ASecondGetLinkEndsTheFirstAsItsOwn) {
  Init();
  struct Case {
    const char* what;
    std::string firstUrl;
    bool firstEnds;  // the first is taken to its end before the second comes
    // Whether first.txt must still exist afterwards.
    bool firstKept;
  } cases[] = {
      {"while the first one's end waits", TestUrl("/ok/100"), true, true},
      {"before the first has started", SlowUrl(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_mail.clear();
    // Deleted first, so its presence afterwards belongs to this case.
    DeleteFileA("first.txt");
    p.getLink(c.firstUrl.c_str(), "first.txt");
    if (c.firstEnds) {
      ASSERT_TRUE(PumpUntil([] { return ReadFileText("first.txt") == ServerBody(100); }));
      QueueQuiet();
    }
    p.getLink(SlowUrl().c_str(), "second.txt");
    // Waits for two stops: the first fetch's own and the second's.
    ASSERT_TRUE(PumpUntil([] { return CountEvents(TEZ_EVENT_STOP) >= 2; }, 30000))
        << CountEvents(TEZ_EVENT_STOP) << " stops";
    EXPECT_EQ(SlowBody(), ReadFileText("second.txt"));
    // A first fetch ended before it started leaves no file.
    EXPECT_EQ(c.firstKept, PathExists("first.txt"));
    if (c.firstKept) {
      EXPECT_EQ(ServerBody(100), ReadFileText("first.txt"));
    }
    TimerPeriodPassed(kFetchEndWaitMs);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    std::vector<int32_t> events;
    for (const Mail& x : g_mail)
      if (x.m.message == TEZ_MSG_EVENT) events.push_back(x.m.lParam[0]);
    // Each fetch has its own start and stop, in turn, never interleaved.
    EXPECT_EQ((std::vector<int32_t>{TEZ_EVENT_START, TEZ_EVENT_STOP, TEZ_EVENT_START,
                                    TEZ_EVENT_STOP}),
              events);
  }
}

// Closing during a fetch: an item whose transfer runs is left as it was
// before the fetch, one whose file is complete keeps it; either way the
// fetch ends with its one stop and no error.
TEST_F(HttpGet, ClosingLeavesTheItemAsItWasOrAsFetched) {
  struct Case {
    const char* what;
    std::string link;
    bool complete;
  } cases[] = {
      {"during the transfer", TestUrl("/slow/200000?ms=100&k=1000"), false},
      {"while the end waits", TestUrl("/ok/5000"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Initialised per case, since each case ends with close.
    Init();
    g_mail.clear();
    ClearTempFolder();
    CDataItem item;
    // Earlier values of these keys, so "left as it was" can be checked.
    MakeItem(item, c.link, "startDownload=5\r\nfinishDownload=6\r\nlengthBytes=7\r\n");
    p.operate(&item);
    if (c.complete)
      ASSERT_TRUE(PumpUntil([this] { return Key("lengthBytes") == "5000"; }));
    else
      ASSERT_TRUE(PumpUntil([] { return !Statuses().empty(); }));
    // Closing mid-fetch still mails the one stop, without an error.
    p.close();
    QueueQuiet();
    EXPECT_EQ(1, CountEvents(TEZ_EVENT_STOP));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    // recStatus stays 0 and no errorHint is written either way.
    EXPECT_EQ("0", Key("recStatus"));
    EXPECT_EQ("", Key("errorHint"));
    // Only the complete fetch keeps its file and its new length; the cut one leaves lengthBytes at
    // the earlier 7.
    EXPECT_EQ(c.complete ? 1u : 0u, TempFiles().size());
    EXPECT_EQ(c.complete ? "1" : "", Key("numberPlayableTempFiles"));
    EXPECT_EQ(c.complete ? "5000" : "7", Key("lengthBytes"));
    if (!c.complete) {
      EXPECT_EQ("5", Key("startDownload"));
      EXPECT_EQ("6", Key("finishDownload"));
    }
  }
}

// A second init3 without a host fails and leaves state 0. The dialog from the first stays until
// close removes it.
TEST_F(HttpGet, CloseEndsTheDialogLeftByAFailedSecondInitialize) {
  Init();
  ASSERT_TRUE(OwnDialog(kDialogCaption));
  EXPECT_EQ(0, p.init3(nullptr, "\\\\.\\mailslot\\unused", Hook, 0, 0, nullptr));
  EXPECT_EQ(0, p.state());
  p.close();
  EXPECT_FALSE(OwnDialog(kDialogCaption));
}

// Sets the registry so that Netscape's cookie file, this one, is asked
// first; puts the values back at the end.
class NetscapeCookieFile {
 public:
  // Saves the default value of HKEY_CLASSES_ROOT\.htm and replaces it with the class name given
  // here. It then points the Cookie File value at the file's full path.
  explicit NetscapeCookieFile(const std::string& file) {
    hadHtm_ = Read(HKEY_CLASSES_ROOT, ".htm", htm_);
    Write(HKEY_CLASSES_ROOT, ".htm", nullptr, "Netscape.Markup");
    char full[MAX_PATH];
    GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    Write(HKEY_CURRENT_USER, kCookiesKey, "Cookie File", full);
  }
  // Puts .htm's default value back, or deletes it if there was none, and removes the whole cookies
  // key that the constructor made.
  ~NetscapeCookieFile() {
    if (hadHtm_) Write(HKEY_CLASSES_ROOT, ".htm", nullptr, htm_);
    else RegDeleteKeyValueA(HKEY_CLASSES_ROOT, ".htm", nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, kCookiesKey);
  }

 private:
  static constexpr const char* kCookiesKey = "Software\\Netscape\\Netscape Navigator\\Cookies";
  static bool Read(HKEY root, const char* key, std::string& out) {
    // The byte beyond the 1024 given as size keeps a terminator. A missing or longer value makes
    // Read fail, and the destructor then deletes the value instead of restoring it.
    char buf[1025] = {};
    DWORD size = 1024;
    if (RegGetValueA(root, key, nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
      return false;
    out = buf;
    return true;
  }
  static void Write(HKEY root, const char* key, const char* name, const std::string& value) {
    HKEY k;
    if (RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot write the registry key " << key;
      return;
    }
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  }
  // Whether .htm had a default value to put back.
  bool hadHtm_ = false;
  std::string htm_;
};

// From either browser's store.
TEST_F(HttpGet, ACookieWithAControlCharacterIsLeftOutAndTheFetchGoesOn) {
  // Internet Explorer's, on a path of its own (other tests' cookies of the
  // site may come along).
  ASSERT_TRUE(InternetSetCookieA("http://127.0.0.1/cookie/ie", "bad", "x\ry; path=/cookie/ie"));
  // Both cookies in the system's store are on path /cookie/ie. The one whose value holds a
  // carriage return must be left out, while good=2 is still sent.
  ASSERT_TRUE(InternetSetCookieA("http://127.0.0.1/cookie/ie", "good", "2; path=/cookie/ie"));
  Init();
  p.getLink(TestUrl("/cookie/ie/x").c_str(), "got.txt");
  ASSERT_TRUE(WaitStop());
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  const std::string sent = ReadFileText("got.txt");
  EXPECT_NE(std::string::npos, sent.find("good=2")) << sent;
  EXPECT_EQ(std::string::npos, sent.find("bad")) << sent;
  p.close();

  // A cookie file of tab-separated fields, its bad value holding a carriage return.
  WriteFile("ns-cookies.txt",
            "127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tx\ry\n"
            "127.0.0.1\tFALSE\t/\tFALSE\t0\tgood\t1\n");
  NetscapeCookieFile browser("ns-cookies.txt");
  Init();
  g_mail.clear();
  p.getLink(TestUrl("/cookie").c_str(), "got.txt");
  ASSERT_TRUE(WaitStop());
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  // The whole body is good=1: with these registry values the file's cookie is what gets sent, and
  // its bad cookie is left out.
  EXPECT_EQ("good=1", ReadFileText("got.txt"));
}

}  // namespace
