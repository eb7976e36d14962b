// The connection test started from Halvorn.exe's options against the local
// web server: success, a failed check, and the keys it wrote put back when
// the options are cancelled.
#include <gtest/gtest.h>

#include "HalvornRun.h"

namespace {

// Returns 0 when the variable is unset or not a number, because atoi gives 0 then, and each test's
// ASSERT_GT turns that into a failure asking for the server script.
int ServerPort() {
  const char* p = std::getenv("BRINDALE_HTTP_PORT");
  return p ? std::atoi(p) : 0;
}

std::string Key(const std::string& file, const char* section, const char* key) {
  char buf[512] = {};
  GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, file.c_str());
  return buf;
}

}  // namespace

// Each variant gets a freshly written TezParam.inx and its own process, so nothing from the first
// round reaches the second except files in the install folder.
TEST(OptionsConnection, TestFromTheConnectionPage) {
  ASSERT_GT(ServerPort(), 0) << "run under with_server.sh";
  Install in(AllFiles());
  WriteSettings(in, 0);
  // FALSE lets the copy replace a TezHttpGet.dll already in the install folder.
  CopyFileA((BinDir() + "TezHttpGet.dll").c_str(), in.Path("TezHttpGet.dll").c_str(), FALSE);
  CreateDirectoryA(in.Path("temp").c_str(), nullptr);
  std::string base = "http://127.0.0.1:" + std::to_string(ServerPort());
  for (const char* variant : {"good", "badsum"}) {
    // useDialer=2 is the stored connection kind that leaves the test button disabled, and
    // httpPort=80 is stored so the cancel can be seen putting it back.
    WriteText(in.Path("TezParam.inx"),
              "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\ntempWavFolder=temp\\\r\n"
              "[Links]\r\nhttpTestUrl=" + base + "/testinifile/" + variant + "\r\n"
              "[Dialer]\r\nuseDialer=2\r\n[Proxies]\r\nuseProxy=0\r\nhttpPort=80\r\n");
    ControlPeer peer;
    HANDLE process = StartHalvorn(in);
    ASSERT_NE(process, nullptr);
    ProcessGuard guard(process);
    HWND main = WaitForStartedMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(OpenOptionsPages(main));
    ASSERT_TRUE(SelectOptionsPage(main, 2));
    // Stored without a connection; the test runs with a direct one.
    EXPECT_FALSE(IsWindowEnabled(FindControlByName(main, "btnTestConnection")));
    // SendMessageA returns only after the click is handled, so the enabled state read next already
    // reflects the direct connection.
    SendMessageA(FindControlByName(main, "radioDirectConnection"), BM_CLICK, 0, 0);
    ASSERT_TRUE(IsWindowEnabled(FindControlByName(main, "btnTestConnection")));
    // Posted rather than sent: the click ends in a modal message box, and a send would block this
    // thread until that box closed, while this thread has to read and dismiss it.
    PostMessageA(FindControlByName(main, "btnTestConnection"), BM_CLICK, 0, 0);
    std::string text;
    HWND box = WaitForMessageBox(text, 30000);
    ASSERT_NE(box, nullptr) << variant;
    EXPECT_EQ(text, std::string(variant) == "good" ? "Test succeeded." : "Test failed.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    // Once the box is gone, the code after it runs on the program's thread; waiting here keeps the
    // key reads below from racing it.
    ASSERT_TRUE(ThreadCaughtUp(main));  // the test's end after its box
    // The keys the test wrote go back when the options are cancelled.
    std::string param = in.Path("TezParam.inx");
    // These are the values the test itself wrote: an empty ftpHost and useDialer 0 for the direct
    // connection.
    EXPECT_EQ(Key(param, "Proxies", "ftpHost"), "");
    EXPECT_EQ(Key(param, "Dialer", "useDialer"), "0");
    // Sent, so the keys have been put back by the time the reads below run.
    SendMessageA(FindControlByName(main, "btnOptionsCancel"), BM_CLICK, 0, 0);
    EXPECT_EQ(Key(param, "Dialer", "useDialer"), "2");
    EXPECT_EQ(Key(param, "Proxies", "httpPort"), "80");
    EXPECT_EQ(Key(param, "Proxies", "ftpPort"), "21");   // absent before: its default
    PostMessageA(main, WM_CLOSE, 0, 0);
    // An exit code of 0 is required after WM_CLOSE, so a crash during shutdown fails the round.
    EXPECT_EQ(WaitExit(process), 0u);
  }
}

// One process serves both rounds while the URL is rewritten on disk between them, so a test that
// reused an address read earlier would report the wrong result in the second round.
TEST(OptionsConnection, EachTestFetchesTheAddressTheOptionsHoldThen) {
  ASSERT_GT(ServerPort(), 0) << "run under with_server.sh";
  Install in(AllFiles());
  WriteSettings(in, 0);
  CopyFileA((BinDir() + "TezHttpGet.dll").c_str(), in.Path("TezHttpGet.dll").c_str(), FALSE);
  CreateDirectoryA(in.Path("temp").c_str(), nullptr);
  std::string base = "http://127.0.0.1:" + std::to_string(ServerPort()),
              param = in.Path("TezParam.inx");
  WriteText(param,
            "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\ntempWavFolder=temp\\\r\n"
            "[Links]\r\nhttpTestUrl=" +
                base + "/testinifile/good\r\n[Dialer]\r\nuseDialer=0\r\n");
  ControlPeer peer;
  HANDLE process = StartHalvorn(in);
  ASSERT_NE(process, nullptr);
  ProcessGuard guard(process);
  HWND main = WaitForStartedMainWindow();
  ASSERT_NE(main, nullptr);
  for (const char* variant : {"good", "badsum"}) {
    SCOPED_TRACE(variant);
    // Written before the options are opened again, so the page sees the new address only if it
    // reads it then.
    WritePrivateProfileStringA("Links", "httpTestUrl", (base + "/testinifile/" + variant).c_str(),
                               param.c_str());
    ASSERT_TRUE(OpenOptionsPages(main));
    ASSERT_TRUE(SelectOptionsPage(main, 2));
    PostMessageA(FindControlByName(main, "btnTestConnection"), BM_CLICK, 0, 0);
    std::string text;
    HWND box = WaitForMessageBox(text, 30000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text, std::string(variant) == "good" ? "Test succeeded." : "Test failed.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    // Cancel returns to the main view; waiting for ViewChannels keeps the next OpenOptionsPages
    // from starting while the options are still closing.
    SendMessageA(FindControlByName(main, "btnOptionsCancel"), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] {
      HWND channels = FindControlByName(main, "ViewChannels");
      return channels && IsWindowVisible(channels);
    }));
  }
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(process), 0u);
}

TEST(OptionsConnection, DialUpPanelIsGreyedWhileATestDialsAndCancelSaysSo) {
  ASSERT_GT(ServerPort(), 0) << "run under with_server.sh";
  Install in(AllFiles());
  WriteSettings(in, 0);
  for (const char* f : {"TezHttpGet.dll", "TezRasDialer.dll"})
    CopyFileA((BinDir() + f).c_str(), in.Path(f).c_str(), FALSE);
  WriteText(in.Path("TezRasDialer.inx"), "[Entries]\r\nnames=Office\r\n");
  CreateDirectoryA(in.Path("temp").c_str(), nullptr);
  std::string base = "http://127.0.0.1:" + std::to_string(ServerPort());
  WriteText(in.Path("TezParam.inx"),
            "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\ntempWavFolder=temp\\\r\n"
            "[Links]\r\nhttpTestUrl=" + base + "/slow/200000?ms=100&k=500\r\n"
            "[Dialer]\r\nuseDialer=1\r\ndialerName=Office\r\nuser=me\r\n");
  ControlPeer peer;
  HANDLE process = StartHalvorn(in);
  ASSERT_NE(process, nullptr);
  ProcessGuard guard(process);
  HWND main = WaitForStartedMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(OpenOptionsPages(main));
  ASSERT_TRUE(SelectOptionsPage(main, 2));
  auto control = [&](const char* name) { return FindControlByName(main, name); };
  auto text = [&](const char* name) {
    char t[128] = {};
    SendMessageA(control(name), WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t));
    return std::string(t);
  };
  // The inside of the user box, away from its border and text.
  auto userBoxColour = [&] {
    RECT r = WindowRect(control("editOptionsUserName"));
    return ScreenPixel(r.right - 6, (r.top + r.bottom) / 2);
  };
  ASSERT_EQ(SendMessageA(control("radioDialUp"), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Both password boxes are given the same value before the test starts.
  SetWindowTextA(control("editOptionsPassword"), "pw");
  SendMessageA(control("editOptionsPassword2"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("pw"));
  const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
  // Waiting for the enabled colour first means a later change to the face colour can only come
  // from the test.
  ASSERT_TRUE(PumpUntil([&] { return userBoxColour() == window; }, 30000));
  PostMessageA(control("btnTestConnection"), BM_CLICK, 0, 0);
  // Dialled and fetching slowly: the dial-up panel shows as off.
  ASSERT_TRUE(PumpUntil([&] { return text("btnTestConnection") == "&Cancel"; }, 30000));
  EXPECT_TRUE(PumpUntil([&] { return userBoxColour() == face; }, 30000))
      << std::hex << userBoxColour();
  EXPECT_FALSE(IsWindowEnabled(control("editOptionsUserName")));
  // Cancelled: the status says so (with a message when the fetch's stop
  // comes before the hang-up).
  PostMessageA(control("btnTestConnection"), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return text("panelDialerStatus") == "Test Cancelled"; }, 30000))
      << text("panelDialerStatus");
  std::string said;
  // The box is optional, so it gets only a short wait; a missing box passes as long as the status
  // already read "Test Cancelled".
  if (HWND box = WaitForMessageBox(said, 1000)) {
    EXPECT_EQ(said, "Test Cancelled");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
  }
  // After the cancel the panel must be drawn enabled again and the button must read "&Test" again.
  EXPECT_TRUE(PumpUntil([&] { return userBoxColour() == window; }, 30000))
      << std::hex << userBoxColour();
  EXPECT_EQ(text("btnTestConnection"), "&Test");
  SendMessageA(control("btnOptionsCancel"), BM_CLICK, 0, 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(process), 0u);
}

namespace {

// Halvorn.exe started with the options' connection page shown.
struct ConnectionPage {
  // Members are built in order of declaration, so the install exists before the constructor body
  // writes into it.
  Install in{AllFiles()};
  ControlPeer peer;
  HANDLE process = nullptr;
  HWND main = nullptr;
  // settings: TezParam.inx after its folders.
  explicit ConnectionPage(const std::string& settings) {
    WriteSettings(in, 0);
    for (const char* f : {"TezHttpGet.dll", "TezRasDialer.dll"})
      CopyFileA((BinDir() + f).c_str(), in.Path(f).c_str(), FALSE);
    CreateDirectoryA(in.Path("temp").c_str(), nullptr);
    WriteText(in.Path("TezParam.inx"),
              "[Folders]\r\ndataFolder=data\\\r\nwavFolder=wavs\\\r\ntempWavFolder=temp\\\r\n" +
                  settings);
    process = StartHalvorn(in);
    if (process) main = WaitForStartedMainWindow();
  }
  // With a null main no WM_CLOSE is posted, yet the exit code is still expected to be 0.
  ~ConnectionPage() {
    if (!process) return;
    ProcessGuard guard(process);
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(process), 0u);
  }
  // Short-circuits: the page is selected only when the options opened.
  bool Open() { return main && OpenOptionsPages(main) && SelectOptionsPage(main, 2); }
  HWND C(const char* name) { return FindControlByName(main, name); }
  std::string Text(const char* name) {
    char t[256] = {};
    SendMessageA(C(name), WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t));
    return t;
  }
  // Clicks the centre of the client area through the mouse, unlike the BM_CLICK messages in the
  // earlier tests.
  void Press(const char* name) {
    RECT r = {};
    GetClientRect(C(name), &r);
    ClickControlAt(C(name), r.right / 2, r.bottom / 2);
  }
  // A test started with the mouse; the text of the message box that ends it.
  std::string Test() {
    Press("btnTestConnection");
    std::string text;
    HWND box = WaitForMessageBox(text, 30000);
    if (!box) return "<no box: " + Text("panelDialerStatus") + ">";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PumpUntil([&] { return !IsWindow(box); }, 30000);
    ThreadCaughtUp(main);
    return text;
  }
  std::string Param(const char* section, const char* key) {
    return Key(in.Path("TezParam.inx"), section, key);
  }
};

}  // namespace

TEST(OptionsConnection, ADialUpTestFetchesWithoutTheProxyAndWithWhatThePageShows) {
  ASSERT_GT(ServerPort(), 0) << "run under with_server.sh";
  std::string base = "http://127.0.0.1:" + std::to_string(ServerPort());
  // The direct connection's proxy is one that refuses every connection;
  // the dial-up entry's password "pw" is stored scrambled.
  const std::string scrambled = {static_cast<char>('p' ^ 0x9E), static_cast<char>('w' ^ 0x9E)};
  ConnectionPage page("[Links]\r\nhttpTestUrl=" + base + "/testinifile/good\r\n"
                      "[Dialer]\r\nuseDialer=0\r\ndialerName=Office\r\nuser=me\r\npwd=" +
                      scrambled + "\r\n"
                      "[Proxies]\r\nuseProxy=1\r\nhttpHost=127.0.0.1\r\nhttpPort=1\r\n");
  // Written after the constructor started the process; entry 1 in this list is Home, as the check
  // on dialerName later confirms.
  WriteText(page.in.Path("TezRasDialer.inx"), "[Entries]\r\nnames=Office,Home\r\n");
  ASSERT_TRUE(page.Open());
  // Ticked because the stored settings have useProxy=1.
  ASSERT_EQ(SendMessageA(page.C("chkAdvancedProxy"), BM_GETCHECK, 0, 0), BST_CHECKED);
  page.Press("radioDialUp");
  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(page.C("cmbConnectionToUse")); }, 30000));
  // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand to run the program's
  // handling of a new selection.
  auto choose = [&](int entry) {
    HWND list = page.C("cmbConnectionToUse");
    SendMessageA(list, CB_SETCURSEL, entry, 0);
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  };
  EXPECT_EQ(page.Text("editOptionsUserName"), "me");
  // Dialled and fetched without the proxy, which the test writes off.
  EXPECT_EQ(page.Test(), "Test succeeded.");
  // A successful dial-up test leaves the proxy written off and keeps the entry and its scrambled
  // password.
  EXPECT_EQ(page.Param("Proxies", "useProxy"), "0");
  EXPECT_EQ(page.Param("Proxies", "httpHost"), "");
  EXPECT_EQ(page.Param("Dialer", "dialerName"), "Office");
  EXPECT_EQ(page.Param("Dialer", "pwd"), scrambled);
  // Another entry, whose password is not known: the boxes are emptied and
  // the test writes them so, not the first entry's password.
  choose(1);
  SendMessageA(page.C("editOptionsUserName"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("you"));
  // Pressed directly instead of calling page.Test(), because a "Blank Password" question comes
  // before the result box.
  page.Press("btnTestConnection");
  HWND question = nullptr;
  // #32770 is the window class of standard dialogs and message boxes; the caption tells this
  // question apart from the result box.
  ASSERT_TRUE(PumpUntil([&] {
    return (question = FindWindowA("#32770", "Blank Password")) && IsWindowVisible(question);
  }, 30000));
  // Yes goes on with the empty password, which the checks below expect to be stored as "".
  PostMessageA(question, WM_COMMAND, IDYES, 0);
  std::string text;
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr) << page.Text("panelDialerStatus");
  EXPECT_EQ(text, "Test succeeded.");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }, 30000));
  EXPECT_EQ(page.Param("Dialer", "dialerName"), "Home");
  EXPECT_EQ(page.Param("Dialer", "user"), "you");
  EXPECT_EQ(page.Param("Dialer", "pwd"), "");
}

TEST(OptionsConnection, ATestKeepsItsReportsWhileARunStartsAndEnds) {
  ASSERT_GT(ServerPort(), 0) << "run under with_server.sh";
  std::string base = "http://127.0.0.1:" + std::to_string(ServerPort());
  // The file comes late enough for a run to start, or to end and let go
  // of its mail (3 s after its end), while the test waits for it.
  ConnectionPage page("[Links]\r\nhttpTestUrl=" + base + "/testinifile/good?ms=8000\r\n"
                      "[Dialer]\r\nuseDialer=0\r\n");
  ASSERT_TRUE(page.Open());
  // Posted to the main window while the fetch is delayed, so the recorder's report arrives in the
  // middle of the test.
  const UINT kRecorderState = 0x4D6;
  struct Round {
    const char* name;
    WPARAM state;  // reported while the test waits for the file
  } rounds[] = {{"a run starts", 0x03}, {"the run ends", 0x04}};
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.name);
    page.Press("btnTestConnection");
    ASSERT_TRUE(PumpUntil([&] { return page.Text("btnTestConnection") == "&Cancel"; }, 30000));
    // Sent only once the button reads "&Cancel", so the state arrives while the test waits for its
    // file.
    PostMessageA(page.main, kRecorderState, r.state, 0);
    std::string text;
    // 40 s rather than 30 s leaves room for the delayed file on top of the dial and fetch.
    HWND box = WaitForMessageBox(text, 40000);
    ASSERT_NE(box, nullptr) << page.Text("panelDialerStatus");
    EXPECT_EQ(text, "Test succeeded.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }, 30000));
    // Lets the program finish the first round's test before the next press.
    ASSERT_TRUE(ThreadCaughtUp(page.main));
  }
}
