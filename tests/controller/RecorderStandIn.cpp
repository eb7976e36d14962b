// Stands in for the Recorder where the controller must cope with one that
// misbehaves. Copied into a test folder as Recorder.exe, it reads
// RecorderStandIn.inx of its current directory, section [Recorder]:
//   noWindow  1: never opens its window, and stays until it is ended
//   linger    ms that it stays after its window has closed at the kill
// With a window "Recorder" it takes the controller's commands: at the start
// it reports the run started and recording; at the kill it reports the run
// finished, closes its window and ends after `linger` ms.
#include <windows.h>

namespace {

const UINT kRecorderReport = 5669;
const UINT kRecorderCommand = 5769;
const UINT_PTR kLingerTimer = 1;

HWND g_controller = nullptr;
UINT g_linger = 0;

void Report(WPARAM code, LPARAM value) {
  if (g_controller) PostMessageA(g_controller, kRecorderReport, code, value);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRecorderCommand) {
    if (wParam == 0) g_controller = reinterpret_cast<HWND>(lParam);
    if (wParam == 1) {
      Report(1, 2);
      Report(1, 3);
    }
    if (wParam == 3) {
      Report(1, 1);
      DestroyWindow(window);
    }
    return 0;
  }
  if (message == WM_DESTROY) {
    SetTimer(nullptr, kLingerTimer, g_linger > 0 ? g_linger : 1, nullptr);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char file[MAX_PATH + 32];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, file);
  if (n == 0 || n >= MAX_PATH) return 1;
  lstrcatA(file, "\\RecorderStandIn.inx");
  g_linger = GetPrivateProfileIntA("Recorder", "linger", 0, file);
  if (GetPrivateProfileIntA("Recorder", "noWindow", 0, file) != 1) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "TRecorderStandIn";
    if (!RegisterClassA(&windowClass)) return 1;
    if (!CreateWindowA("TRecorderStandIn", "Recorder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                       instance, nullptr))
      return 1;
  }
  // Without a window it waits for messages that never come, idle for its
  // starter; with one, until its linger after the window's end is over.
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
    DispatchMessageA(&msg);
  }
  return 0;
}
