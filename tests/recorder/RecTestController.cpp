// A controller for the Recorder tests: a window captioned "Brindale
// Control" with the controller's mailslot. It starts Recorder.exe (from
// its own folder, in the current directory), registers itself, starts a
// run, writes every report it gets to a log file, and kills the Recorder
// when the run has ended.
//   RecTestController <log file> [stop-on-play=N] [skip-on-play=N] [kill-on-play=N]
//                     [start-twice] [bad-pointer] [stop-on-media-status]
//                     [kill-on-error-text] [stray-steps] [predisconnect-on-play=N]
//                     [exit-on-play=N] [terminate-on-play=N] [commands-at-window]
//                     [start-stop-at-window]
// start-twice sends a second start, by mail, once the run has started;
// stop-on-media-status sends the stop when the first media status report
// comes; kill-on-error-text kills on an error report with a text only (not
// on the first error); stray-steps posts run steps out of turn once the run
// has started; predisconnect-on-play mails the dialer's external
// pre-disconnect to the Recorder; exit-on-play ends this controller without
// a word; terminate-on-play posts the terminate message (as the controller
// does when a stop takes too long); commands-at-window posts Set window,
// Start, Stop and Kill as soon as the Recorder's window exists, while it is
// still starting; start-stop-at-window posts Set window, Start and Stop
// then, and the Kill once the Stop's echo has come.
// (the command is sent when item N of the run starts playing)
// Log lines: "W <code> <value>" for window reports, "M <code> <v0> ... <v5>
// |<text>" for mail, "EXIT <code>" when the Recorder has ended.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MailSlot.h"

namespace {

const UINT kReport = 5669;
const UINT kCommand = 5769;
FILE* g_log = nullptr;
HWND g_window = nullptr;
HWND g_recorder = nullptr;
CMailSlot* g_slot = nullptr;
int g_onPlay[3] = {0, 0, 0};  // item numbers for stop, skip, kill
int g_preDisconnectOnPlay = 0;
int g_exitOnPlay = 0;
int g_terminateOnPlay = 0;
bool g_killOnStopEcho = false;
bool g_startTwice = false;
bool g_sawStart = false;
bool g_killed = false;
bool g_stopOnMediaStatus = false;
bool g_killOnErrorText = false;
bool g_straySteps = false;
// A record the controller sends itself once the Recorder has ended.
const int kLastMailMark = 0x7E57;
bool g_lastMailTaken = false;

void Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(g_log, format, args);
  va_end(args);
  fputc('\n', g_log);
  fflush(g_log);
}

void Command(int command, LPARAM argument = 0) {
  if (g_recorder) PostMessageA(g_recorder, kCommand, command, argument);
}

void Kill() {
  if (g_killed) return;
  g_killed = true;
  Command(3);
}

void OnReport(int code, LPARAM value) {
  Line("W %d %ld", code, long(value));
  if (code == 1 && value == 2) {
    if (g_startTwice && !g_sawStart) {
      CMailSlot client;
      if (client.Initialize("\\\\.\\mailslot\\Brindale_Recorder_Mailslot", TEZ_MAIL_CONTROLLER,
                            1, nullptr))
        client.SendMail(1, 0);
    }
    g_sawStart = true;
    if (g_straySteps) {
      // Channel and item steps during the opening, and the end of a
      // hang-up that never began.
      for (UINT step : {5783u, 5787u, 5785u, 5782u, 5792u, 5805u})
        PostMessageA(g_recorder, step, 0, 0);
    }
  }
  if (code == 1 && value == 1 && g_sawStart) Kill();
  if (code == 7 && value == 2 && g_killOnStopEcho) Kill();
  if (code == 6 && !g_killOnErrorText) Kill();
  if (code == 5 && (value >> 16) == 3 && (value & 0xFFFF) == g_preDisconnectOnPlay) {
    g_preDisconnectOnPlay = 0;
    CMailSlot dialer;
    if (dialer.Initialize("\\\\.\\mailslot\\Brindale_Recorder_Mailslot", TEZ_MAIL_DIALER, 1,
                          nullptr))
      dialer.SendMail(TEZ_MSG_EVENT, 11);
  }
  if (code == 5 && (value >> 16) == 3 && (value & 0xFFFF) == g_exitOnPlay) {
    Line("CONTROLLER EXITS");
    fclose(g_log);
    ExitProcess(0);
  }
  if (code == 5 && (value >> 16) == 3 && (value & 0xFFFF) == g_terminateOnPlay) {
    g_terminateOnPlay = 0;
    PostMessageA(g_recorder, 5806, 0, 0);
  }
  if (code == 5 && (value >> 16) == 3) {
    static const int kCommands[3] = {2, 4, 3};
    for (int i = 0; i < 3; ++i)
      if (g_onPlay[i] && (value & 0xFFFF) == g_onPlay[i]) {
        g_onPlay[i] = 0;
        if (kCommands[i] == 3) g_killed = true;
        Command(kCommands[i]);
      }
  }
}

void TakeMail() {
  MailMessage mail;
  while (g_slot->GetMail(&mail)) {
    if (mail.category == TEZ_MAIL_INTERNAL && mail.message == TEZ_MSG_TEST &&
        mail.lParam[0] == kLastMailMark) {
      g_lastMailTaken = true;
      continue;
    }
    if (mail.category != TEZ_MAIL_TO_CONTROLLER || mail.message == 10) continue;
    if (mail.message == 9 && g_stopOnMediaStatus) {
      g_stopOnMediaStatus = false;
      Command(2);
    }
    if (mail.message == 6 && mail.textLength > 0 && g_killOnErrorText) Kill();
    Line("M %d %d %d %d %d %d %d |%s", mail.message, mail.lParam[0], mail.lParam[1],
         mail.lParam[2], mail.lParam[3], mail.lParam[4], mail.lParam[5], mail.Text().c_str());
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kReport) {
    OnReport(int(wParam), lParam);
    return 0;
  }
  if (message == WM_TEZ_MAIL_QUEUED) {
    TakeMail();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

FILETIME ParamWritten() {
  WIN32_FILE_ATTRIBUTE_DATA a = {};
  GetFileAttributesExA("TezParam.inx", GetFileExInfoStandard, &a);
  return a.ftLastWriteTime;
}

// The Recorder's start-up ends with its state 1 written to the settings,
// after the 0 it writes first: the file changed since `before`.
bool StartupEnded(const FILETIME& before) {
  const FILETIME now = ParamWritten();
  return CompareFileTime(&now, &before) > 0 &&
         GetPrivateProfileIntA("Recorder", "recorderState", -1, ".\\TezParam.inx") == 1;
}

std::string OwnFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_log = fopen(argv[1], "w");
  if (!g_log) return 2;
  bool badPointer = false;
  bool commandsAtWindow = false;
  bool startStopAtWindow = false;
  for (int i = 2; i < argc; ++i) {
    if (!strncmp(argv[i], "stop-on-play=", 13)) g_onPlay[0] = atoi(argv[i] + 13);
    if (!strncmp(argv[i], "skip-on-play=", 13)) g_onPlay[1] = atoi(argv[i] + 13);
    if (!strncmp(argv[i], "kill-on-play=", 13)) g_onPlay[2] = atoi(argv[i] + 13);
    if (!strcmp(argv[i], "start-twice")) g_startTwice = true;
    if (!strcmp(argv[i], "bad-pointer")) badPointer = true;
    if (!strcmp(argv[i], "stop-on-media-status")) g_stopOnMediaStatus = true;
    if (!strcmp(argv[i], "kill-on-error-text")) g_killOnErrorText = true;
    if (!strcmp(argv[i], "stray-steps")) g_straySteps = true;
    if (!strncmp(argv[i], "predisconnect-on-play=", 22)) g_preDisconnectOnPlay = atoi(argv[i] + 22);
    if (!strncmp(argv[i], "exit-on-play=", 13)) g_exitOnPlay = atoi(argv[i] + 13);
    if (!strncmp(argv[i], "terminate-on-play=", 18)) g_terminateOnPlay = atoi(argv[i] + 18);
    if (!strcmp(argv[i], "commands-at-window")) commandsAtWindow = true;
    if (!strcmp(argv[i], "start-stop-at-window")) startStopAtWindow = true;
  }
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "RecTestController";
  RegisterClassA(&windowClass);
  g_window = CreateWindowA("RecTestController", "Brindale Control", WS_OVERLAPPED, 0, 0, 10, 10,
                           nullptr, nullptr, windowClass.hInstance, nullptr);
  CMailSlot slot;
  g_slot = &slot;
  if (!g_window || !slot.Initialize("\\\\.\\mailslot\\Pellomar", 0, 0, g_window)) {
    Line("SETUP FAILED");
    return 2;
  }
  std::string exe = OwnFolder() + "Recorder.exe";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const FILETIME before = ParamWritten();
  if (!CreateProcessA(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Line("START FAILED");
    return 2;
  }
  // Looked for often: the commands at the window go while it starts.
  const DWORD windowDeadline = GetTickCount() + 60000;
  while (!(g_recorder = FindWindowA(nullptr, "Recorder")) &&
         int(windowDeadline - GetTickCount()) > 0)
    Sleep(5);
  if (!g_recorder) {
    Line("NO WINDOW");
    TerminateProcess(process.hProcess, 1);
    return 2;
  }
  if (commandsAtWindow || startStopAtWindow) {
    Command(0, reinterpret_cast<LPARAM>(g_window));
    Command(1);
    Command(2);
    if (commandsAtWindow) {
      Command(3);
      g_killed = true;
    } else {
      g_killOnStopEcho = true;
    }
  } else {
    // Commands are taken once the start-up has ended.
    for (int i = 0; i < 1500 && !StartupEnded(before); ++i) Pump(20);
    if (!StartupEnded(before)) Line("START-UP DID NOT END");
    if (badPointer) {
      for (UINT category : {5869u, 5969u, 6069u, 6169u, 6269u})
        PostMessageA(g_recorder, category, WPARAM(0x1234), 0);
    }
    Command(0, reinterpret_cast<LPARAM>(g_window));
    Command(1);
  }
  const DWORD deadline = GetTickCount() + 90000;
  while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    if (int(deadline - GetTickCount()) < 0) {
      Line("TIMEOUT");
      TerminateProcess(process.hProcess, 1);
      break;
    }
    Pump(20);
  }
  // The Recorder's last mail may still be on its way through the slot: a
  // record sent now is read after it.
  {
    CMailSlot self;
    if (self.Initialize("\\\\.\\mailslot\\Pellomar", TEZ_MAIL_INTERNAL, 1, nullptr))
      self.SendMail(TEZ_MSG_TEST, kLastMailMark);
  }
  for (int i = 0; i < 1000 && !g_lastMailTaken; ++i) Pump(20);
  if (!g_lastMailTaken) Line("LAST MAIL NOT TAKEN");
  TakeMail();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  Line("EXIT %lu", code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  fclose(g_log);
  DestroyWindow(g_window);
  return 0;
}
