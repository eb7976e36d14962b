// The controller Pellomar with the update check and the update list wired
// in: started without "/GETDIR" it works through its update list; the
// automatic check and the user's check (asked for by the main program)
// reach the local update service, and an accepted upgrade starts the
// updater, unless the controller's exit has begun. Each program is a
// process of its own.
#include "../net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "ControllerSupport.h"
#include "UpdateTestSupport.h"

namespace {

constexpr UINT kUserUpdateCheck = 1436;
constexpr UINT kShowOffer = 1431;  // the check's own, as a reply with an offer posts it
const char kListKey[] = "Software\\BrindaleUpdateStartTest";

std::string ServiceUrl(const std::string& request) {
  const char* port = std::getenv("BRINDALE_HTTP_PORT");
  return std::string("127.0.0.1:") + (port ? port : "0") + "/isapi/TezBGUpdate.dll?" + request;
}

void SetValue(HKEY root, const char* key, const char* name, const char* value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(k);
}

void DeleteValue(HKEY root, const char* key, const char* name) {
  HKEY k;
  if (RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
  RegDeleteValueA(k, name);
  RegCloseKey(k);
}

// Waits for the controller's offer and presses one of its buttons.
bool AnswerOffer(DWORD controller, const char* button) {
  HWND offer = nullptr;
  for (int i = 0; i < 600 && !offer; ++i) {
    offer = FindProcessWindow(controller, "TfrmUpgradeAvailable", "  Brindale Update");
    if (!offer) Sleep(50);
  }
  if (!offer) {
    ADD_FAILURE() << "waited 30 s for the controller's upgrade offer";
    return false;
  }
  return PressToClose(offer, button);
}

// The update service on a port of its own, as the test lets it answer:
// a check gets an offer, a preparation succeeds; the replies to the kind
// of request held ("Check" or "Prepare") wait until released.
class HeldService {
 public:
  explicit HeldService(const std::string& held)
      : held_(held), peer_(2, [this](SOCKET s, int) { Serve(s); }) {}
  ~HeldService() { Release(); }
  std::string Url(const std::string& request) const {
    return "127.0.0.1:" + peer_.Port() + "/isapi/TezBGUpdate.dll?" + request;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // How many requests of that kind have come.
  int Requests(const std::string& kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find("?" + kind) != std::string::npos;
    return n;
  }
  bool WaitForRequest(const std::string& kind) const {
    const DWORD start = GetTickCount();
    while (Requests(kind) == 0) {
      if (GetTickCount() - start > 30000) return false;
      Sleep(50);
    }
    return true;
  }

 private:
  void Serve(SOCKET s) {
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && recv(s, &c, 1, 0) == 1) head += c;
    const std::string line = head.substr(0, head.find("\r\n"));
    const bool check = line.find("?Check") != std::string::npos;
    std::unique_lock<std::mutex> lock(mutex_);
    lines_.push_back(line);
    if (held_ == (check ? "Check" : "Prepare"))
      changed_.wait_for(lock, std::chrono::seconds(120), [this] { return released_; });
    lock.unlock();
    const std::string body = check ? "RESULT=OK<BR>NAME=Brindale Media Manager<BR>UPGRADE=2.5.1<BR>"
                                     "SIZE=2097152<BR>DESCRIPTION=Faster recording<BR>"
                                   : "RESULT=OK<BR>SUCCESS<BR>";
    TcpPeer::SendAll(s, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
    closesocket(s);
  }

  const std::string held_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::vector<std::string> lines_;
  TcpPeer peer_;  // last: its thread ends before the rest goes
};

// The controller's programs, with the updater and without the Recorder.
std::vector<std::string> UpdatePrograms() {
  std::vector<std::string> programs = kNoRecorder;
  programs.push_back("TezUpdate.exe");
  return programs;
}

// The check asks the service given, with a time-out of that many ms.
void UseService(ControllerFolder& f, const HeldService& service, const char* timeOut) {
  f.SetParam("Update", "httpTimeOutDelay", timeOut);
  f.SetParam("Links", "autoUpdateCheckUrl", service.Url("Check&SN=%s&Ver=%s"));
  f.SetParam("Update", "autoUpdatePrepareUrl", service.Url("Prepare&SN=%s"));
}

class ControllerUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetValue(HKEY_LOCAL_MACHINE, "Software\\Brindale", "SerialNumber", "upgrade");
    SetValue(HKEY_CURRENT_USER, kListKey, "Version", "5.0");
  }
  void TearDown() override {
    DeleteValue(HKEY_LOCAL_MACHINE, "Software\\Brindale", "SerialNumber");
    RegDeleteKeyA(HKEY_CURRENT_USER, kListKey);
  }
};

}  // namespace

TEST_F(ControllerUpdateTest, UpdateListAtStartThenAutomaticAndUserChecks) {
  ControllerFolder folder("update_start", UpdatePrograms());
  folder.SetParam("Update", "autoUpdateActive", "1");
  folder.SetParam("Update", "autoUpdateStartupDelay", "500");
  folder.SetParam("Update", "httpTimeOutDelay", "8000");
  folder.SetParam("Links", "autoUpdateCheckUrl", ServiceUrl("Check&SN=%s&Ver=%s"));
  folder.SetParam("Update", "autoUpdatePrepareUrl", ServiceUrl("Prepare&SN=%s"));
  folder.Write("TezUpdateList.inx",
               std::string("[Entry List]\r\nnumberEntries=2\r\n[entry1]\r\n"
                           "updateRegistryRootKeyName=HKCU\r\nupdateRegistryKeyName=") +
                   kListKey +
                   "\r\nupdateRegistryValue=Version\r\nupdateRegistryCompareValue=4.9\r\n"
                   "updateCommandLine=TezUpdate.exe listentry1\r\ntimeout=20000\r\n"
                   "[entry2]\r\nupdateRegistryRootKeyName=HKCU\r\nupdateRegistryKeyName=" +
                   kListKey +
                   "\r\nupdateRegistryValue=Version\r\nupdateRegistryCompareValue=5.1\r\n"
                   "updateCommandLine=TezUpdate.exe listentry2\r\n");
  ASSERT_TRUE(folder.StartPeer());
  HANDLE controller = folder.Start("Pellomar.exe");
  ASSERT_TRUE(controller);
  ASSERT_TRUE(WaitForWindow("Brindale Control", true, 30000));
  DWORD pid = GetProcessId(controller);

  // The list runs at start; the automatic check then offers the upgrade.
  EXPECT_TRUE(folder.WaitForLine("TezUpdate.ran", "TezUpdate.exe listentry1", 30000));
  ASSERT_TRUE(AnswerOffer(pid, "Update"));
  EXPECT_EQ(folder.Key("TezUpdateList.inx", "entry1", "active"), "0");
  EXPECT_EQ(folder.FindLine("TezUpdate.ran", "TezUpdate.exe listentry2"), -1);
  ASSERT_TRUE(folder.WaitForLine("TezUpdate.ran", "\"", 30000));
  EXPECT_EQ(folder.Key("TezParam.inx", "Update", "autoUpdateActive"), "1");

  // The main program's menu asks for a check: the progress window, the
  // offer again, skipped this time.
  folder.Post(kUserUpdateCheck);
  ASSERT_TRUE(AnswerOffer(pid, "Skip"));
  EXPECT_EQ(folder.CountLines("TezUpdate.ran", "\""), 1);
  // The progress window is gone with the offer.
  EXPECT_FALSE(FindProcessWindow(pid, "TfrmUserUpdate"));
  EXPECT_TRUE(folder.CloseController());
}

// Once the exit has begun, the check starts nothing: what comes during the
// exit's wait (the device program holds it 10 s), a reply, the main
// program's request for a check or an offer already on its way, neither
// shows a window of the check, asks the service nor starts the updater.
TEST_F(ControllerUpdateTest, ExitStartsNoUpdater) {
  const struct {
    const char* folder;
    const char* held;     // the automatic check's request whose reply comes during the exit
    bool acceptedBefore;  // its offer accepted before the exit
    UINT asked;           // or the message that comes during the exit
  } cases[] = {{"update_exit_prepare", "Prepare", true, 0},
               {"update_exit_check", "Check", false, 0},
               {"update_exit_user", "", false, kUserUpdateCheck},
               {"update_exit_offer", "", false, kShowOffer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    HeldService service(c.held);
    ControllerFolder f(c.folder, UpdatePrograms());
    if (!c.asked) {
      f.SetParam("Update", "autoUpdateActive", "1");
      f.SetParam("Update", "autoUpdateStartupDelay", "500");
    }
    UseService(f, service, "60000");
    f.Write("Caddrel.inx", "[Device]\r\nignoreClose=1\r\n");
    ASSERT_TRUE(f.StartPeer());
    HANDLE controller = f.Start("Pellomar.exe", "/GETDIR");
    ASSERT_NE(controller, nullptr);
    const DWORD pid = GetProcessId(controller);
    ASSERT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
    if (c.acceptedBefore) {
      ASSERT_TRUE(AnswerOffer(pid, "Update"));
      ASSERT_TRUE(service.WaitForRequest("Prepare")) << "waited 30 s for the preparation";
    } else if (!c.asked) {
      ASSERT_TRUE(service.WaitForRequest("Check")) << "waited 30 s for the check";
    }
    f.Post(WM_CLOSE);
    ASSERT_TRUE(f.WaitForLine("Caddrel.log", "CLOSE IGNORED", 30000));
    if (c.asked)
      f.Post(c.asked);
    else
      service.Release();
    // Until the controller has ended, a window of the check that shows is
    // noted, and an offer accepted.
    bool shown = false, accepted = false;
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(controller, 100) == WAIT_TIMEOUT && GetTickCount() - start < 60000) {
      shown = shown || FindProcessWindow(pid, "TfrmUserUpdate");
      HWND offer = accepted ? nullptr : FindProcessWindow(pid, "TfrmUpgradeAvailable");
      if (offer && BringToFront(offer)) shown = accepted = ClickButton(offer, "Update");
    }
    EXPECT_EQ(WaitForSingleObject(controller, 0), WAIT_OBJECT_0) << "the controller did not end";
    EXPECT_FALSE(shown) << "a window of the check showed during the exit";
    EXPECT_EQ(service.Requests("Check"), c.asked ? 0 : 1);
    EXPECT_EQ(service.Requests("Prepare"), c.acceptedBefore ? 1 : 0);
    EXPECT_FALSE(ProgramRunning("TezUpdate.exe"));
    EXPECT_FALSE(PathExists(f.File("TezUpdate.ran"))) << "the updater ran";
  }
}

// A trace line that the check's time-out cannot write is told once, after
// the time-out's handler: its notice first, then the trace's error box.
TEST_F(ControllerUpdateTest, HeldTraceInTheCheckIsToldAfterItsStep) {
  HeldService service("Check");  // never answered
  ControllerFolder f("update_heldtrace", UpdatePrograms());
  UseService(f, service, "8000");
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  DWORD pid = 0;
  GetWindowThreadProcessId(f.Controller(), &pid);
  f.Post(kUserUpdateCheck);
  ASSERT_TRUE(service.WaitForRequest("Check")) << "waited 30 s for the check";
  ASSERT_TRUE(f.WaitForTrace("Update request posted", 30000));
  HANDLE lock = LockTrace(f);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  HWND notice = nullptr, box = nullptr;
  const DWORD start = GetTickCount();
  while (!notice && !box && GetTickCount() - start < 60000) {
    Sleep(50);
    notice = FindProcessWindow(pid, "#32770", "Brindale Update");
    box = ErrorBox(pid);
  }
  ASSERT_NE(notice, nullptr) << (box ? "the trace's error box came first" : "waited 60 s");
  // The progress window waits for the notice's answer; the trace's box
  // waits for the end of the handler.
  EXPECT_NE(FindProcessWindow(pid, "TfrmUserUpdate"), nullptr);
  EXPECT_EQ(ErrorBox(pid), nullptr);
  ASSERT_TRUE(PressToClose(notice, "OK"));
  std::vector<HWND> answered;
  box = WaitForErrorBox(pid, answered, 30000);
  ASSERT_NE(box, nullptr) << "waited 30 s for the trace's error box";
  EXPECT_EQ(FindProcessWindow(pid, "TfrmUserUpdate"), nullptr);
  ASSERT_NO_FATAL_FAILURE(AnswerTraceError(box, &answered));
  ASSERT_TRUE(f.Send(WM_NULL));
  EXPECT_EQ(ErrorBox(pid, answered), nullptr);
  CloseHandle(lock);
}
