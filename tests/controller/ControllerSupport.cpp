/*
 * Test helpers that build a run folder for the controller, start its programs, drive them through
 * window messages and poll their log files. ControllerFolder links or copies the built programs
 * into the folder and writes the settings they need. It keeps every process it starts in
 * m_started, and its destructor ends them all. A test constructs the folder, calls StartPeer and
 * StartController, then sends messages and waits on log lines or traces. Free functions poll
 * top-level windows by caption, and all waits are time-bounded polls.
 */
#include "ControllerSupport.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../update/UpdateTestSupport.h"

// A shorter program list than kRunPrograms, without Recorder.exe, for the two-argument
// constructor.
const std::vector<std::string> kNoRecorder = {"Pellomar.exe", "Caddrel.exe", "HalvornPeer.exe",
                                              "HalvornBasket.dll", "TezIniManager.dll"};

namespace {

const std::vector<std::string> kRunPrograms = {
    "Pellomar.exe",      "Recorder.exe",    "Caddrel.exe",      "HalvornPeer.exe",
    "HalvornBasket.dll", "TezIniManager.dll", "TezItems.dll",   "TezWavPlayer.dll",
    "Sonavel.dll",       "TezFileMedia.dll", "TezChannelOp.dll", "TezRasDialer.dll",
    "TezHttpGet.dll",    "RecPeerLog.dll"};

// Waits until find() gives a window that shows: it, or null after ms.
template <class Find>
HWND WaitForVisible(Find find, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = find();
    if (window && IsWindowVisible(window)) return window;
    // The unsigned subtraction stays correct across a GetTickCount wrap, and find() runs before
    // the deadline check, so a window shown at the last moment is still returned.
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

std::string Port() {
  const char* port = getenv("BRINDALE_HTTP_PORT");
  // Gives "0" when the variable is unset, so built links carry port 0.
  return port ? port : "0";
}

}  // namespace

bool WaitForWindow(const char* caption, bool present, DWORD ms) {
  const DWORD start = GetTickCount();
  // Loops until the window's existence matches present, so it returns true at once if it is
  // already in that state.
  while ((FindWindowA(nullptr, caption) != nullptr) != present) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

HWND WaitForShown(const char* caption, DWORD ms) {
  return WaitForVisible([caption] { return FindWindowA(nullptr, caption); }, ms);
}

HWND CreateRecorderStandIn(const char* className, WNDPROC proc) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  // A second registration of the same class fails, but CreateWindowA still uses the class already
  // registered, so the failure is ignored.
  RegisterClassA(&wc);
  // The 1x1 popup is captioned "Recorder", so lookups by that caption find this window.
  return CreateWindowA(className, "Recorder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                       wc.hInstance, nullptr);
}

void EndWindowProcess(const char* caption) {
  HWND window = FindWindowA(nullptr, caption);
  if (!window) return;
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  // An id of 0 means no process was resolved, so nothing is opened.
  HANDLE process = id ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id) : nullptr;
  if (!process) return;
  TerminateProcess(process, 9);
  // Waits up to five seconds so the process is normally gone before the caller goes on.
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

bool ProgramRunning(const char* exe) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  bool found = false;
  // Compares only the executable name, case-insensitively, and stops at the first match.
  for (BOOL more = Process32First(snap, &entry); more && !found; more = Process32Next(snap, &entry))
    found = _stricmp(entry.szExeFile, exe) == 0;
  CloseHandle(snap);
  return found;
}

HANDLE LockTrace(const ControllerFolder& f) {
  // Share mode 0 opens the trace exclusively, so other opens fail with a sharing violation (error
  // 32) until the caller closes the returned handle.
  return CreateFileA(f.File("pellomar.log").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Walks every top-level "Brindale Message" window and returns the first one that belongs to the
// controller process, has an OK button and is not yet in answered, or null.
HWND ErrorBox(DWORD controller, const std::vector<HWND>& answered) {
  for (HWND w = FindWindowA(nullptr, "Brindale Message"); w;
       w = FindWindowExA(nullptr, w, nullptr, "Brindale Message")) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == controller && FindWindowExA(w, nullptr, "Button", "OK") &&
        std::find(answered.begin(), answered.end(), w) == answered.end())
      return w;
  }
  return nullptr;
}

HWND WaitForErrorBox(DWORD controller, const std::vector<HWND>& answered, DWORD ms) {
  return WaitForVisible([&] { return ErrorBox(controller, answered); }, ms);
}

void AnswerTraceError(HWND box, std::vector<HWND>* answered) {
  char text[256] = {};
  // Reads the message text from the child with ID 0xFFFF.
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  EXPECT_STREQ(text, "I/O error 32");
  ASSERT_TRUE(PressToClose(box, "OK"));
  // Recording the box keeps ErrorBox from returning it again while it is still closing.
  answered->push_back(box);
  // Caps the number of answered boxes at 20, so a box that keeps coming back fails the test
  // instead of looping forever.
  ASSERT_LT(answered->size(), 20u);
}

ControllerFolder::ControllerFolder(const std::string& name) : ControllerFolder(name, kRunPrograms) {}

ControllerFolder::ControllerFolder(const std::string& name,
                                   const std::vector<std::string>& programs)
    : RunFolder(name), m_name(name) {
  // Files written under site are the ones HttpItem links point at.
  CreateDirectoryA(File("site").c_str(), nullptr);
  Link(programs);
  // Registers two item operators, each mapped to an id and its identifiers.
  Write("TezItemOperators.inx",
        "[Entry List]\r\nnumberEntries=2\r\nentry1=TezHttpGet.dll\r\nentry2=RecPeerLog.dll\r\n"
        "[TezHttpGet.dll]\r\nid=http\r\nidentifiers=http\r\n"
        "[RecPeerLog.dll]\r\nid=log\r\nidentifiers=actLog\r\n");
  // Turns off the intro, auto-opening the basket and auto-update, and sets Caddrel.exe as the disk
  // driver.
  SetParam("GlobalParams", "showIntro", "0");
  SetParam("DragDrop", "autoOpenBasketOnStart", "0");
  SetParam("AutoUpdate", "active", "0");
  SetParam("FileDisk", "driverName", "Caddrel.exe");
}

ControllerFolder::~ControllerFolder() {
  // Closes the controller normally first, then ends any window still shown by these captions, then
  // ends started processes that have not exited.
  if (Controller()) CloseController();
  for (const char* caption : {"Brindale Control", "Recorder", "BrindaleCaddrel"})
    EndWindowProcess(caption);
  for (HANDLE process : m_started) {
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process, 9);
      WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
  }
}

void ControllerFolder::Link(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) LinkAs(program, program);
}

void ControllerFolder::LinkAs(const std::string& from, const std::string& to) {
  const std::string built = BinFolder() + from, linked = File(to);
  // A hard link fails across volumes, so the build is copied instead, overwriting any existing
  // file.
  if (!CreateHardLinkA(linked.c_str(), built.c_str(), nullptr))
    CopyFileA(built.c_str(), linked.c_str(), FALSE);
}

std::string ControllerFolder::HttpItem(const std::string& file, int value, double seconds) {
  WriteWave("site\\" + file, value, seconds);
  return MissingHttpItem(file);
}

std::string ControllerFolder::MissingHttpItem(const std::string& file) {
  return "link=http://127.0.0.1:" + Port() + "/files/" + m_name + "/site/" + file +
         "\r\nrecStatus=1\r\nitemStatus=1\r\n";
}

HANDLE ControllerFolder::Start(const std::string& program, const std::string& args) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The quotes keep a path with spaces whole, and the buffer is passed writable because
  // CreateProcessA may change it; the process starts in the folder's Path().
  std::string line = "\"" + File(program) + "\"" + (args.empty() ? "" : " " + args);
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, Path().c_str(),
                      &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  // The destructor closes this handle, so callers must not close the one returned.
  m_started.push_back(process.hProcess);
  return process.hProcess;
}

bool ControllerFolder::StartPeer() {
  return Start("HalvornPeer.exe") && WaitForWindow("Brindale Media Manager", true, 60000);
}

bool ControllerFolder::StartController() {
  return Start("Pellomar.exe", "/GETDIR") && WaitForWindow("Brindale Control", true, 30000);
}

void ControllerFolder::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  PostMessageA(Controller(), message, wParam, lParam);
}

bool ControllerFolder::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  DWORD_PTR result = 0;
  HWND controller = Controller();
  // Fails when there is no controller window or it does not answer within 60 seconds.
  return controller && SendMessageTimeoutA(controller, message, wParam, lParam, SMTO_NORMAL, 60000,
                                           &result) != 0;
}

bool ControllerFolder::CloseController() {
  Post(WM_CLOSE);
  return WaitForWindow("Brindale Control", false, 90000);
}

// The blocking WM_NULL makes sure the controller has worked through earlier messages before
// kCalled is posted; success means the count of matching peer lines grew, e.g. from 3 to 4, within
// ms.
bool ControllerFolder::Handled(DWORD ms) const {
  const int before = CountLines(kPeer, "MSG 1230 ");
  if (!Send(WM_NULL)) return false;
  Post(kCalled);
  const DWORD start = GetTickCount();
  while (CountLines(kPeer, "MSG 1230 ") == before) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

std::vector<std::string> ControllerFolder::Lines(const std::string& log) const {
  std::istringstream text(Read(log));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(text, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int ControllerFolder::FindLine(const std::string& log, const std::string& prefix,
                               int from) const {
  std::vector<std::string> lines = Lines(log);
  // A negative from is treated as 0, and -1 means no line from there on starts with prefix.
  for (size_t i = from < 0 ? 0 : size_t(from); i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return int(i);
  return -1;
}

int ControllerFolder::CountLines(const std::string& log, const std::string& prefix) const {
  int n = 0;
  for (const std::string& line : Lines(log)) n += line.compare(0, prefix.size(), prefix) == 0;
  return n;
}

std::vector<std::string> ControllerFolder::LinesBetween(const std::string& log,
                                                        const std::string& prefix, int from,
                                                        int to) const {
  const std::vector<std::string> lines = Lines(log);
  std::vector<std::string> found;
  // Scans the half-open range [from, to), clamped to the lines that exist.
  for (int i = from < 0 ? 0 : from; i < to && size_t(i) < lines.size(); ++i)
    if (lines[size_t(i)].compare(0, prefix.size(), prefix) == 0) found.push_back(lines[size_t(i)]);
  return found;
}

int ControllerFolder::CountTraces(const std::string& text) const {
  int n = 0;
  // Unlike CountLines, this matches text anywhere in a line of the controller trace.
  for (const std::string& line : Lines("pellomar.log")) n += line.find(text) != std::string::npos;
  return n;
}

bool ControllerFolder::WaitForTrace(const std::string& text, DWORD ms, int seen) const {
  const DWORD start = GetTickCount();
  // Waits for more than seen matches; with seen 2 it returns once a third trace line appears.
  while (CountTraces(text) <= seen) {
    if (GetTickCount() - start > ms) return false;
    Sleep(100);
  }
  return true;
}

bool ControllerFolder::WaitForLine(const std::string& log, const std::string& prefix,
                                   DWORD ms) const {
  const DWORD start = GetTickCount();
  // Searches from the first line each poll, so a match already present returns true at once.
  while (FindLine(log, prefix) < 0) {
    if (GetTickCount() - start > ms) return false;
    Sleep(100);
  }
  return true;
}
