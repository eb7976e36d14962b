// Helpers for tests that talk to the local test server (tests/http/server.py).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

inline int TestServerPort() {
  const char* p = std::getenv("BRINDALE_HTTP_PORT");
  return p ? std::atoi(p) : 0;
}

inline std::string TestUrl(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(TestServerPort()) + path;
}

// The server's body of n bytes.
inline std::string ServerBody(size_t n) {
  static const char kPattern[] = "0123456789abcdef";
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = kPattern[i % 16];
  return s;
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Pumps this thread's messages until done() or the guard time (a hang
// guard, not a timing check) has passed. Returns done().
template <typename Done>
bool PumpUntil(Done done, DWORD guardMs = 30000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > guardMs) return done();
    MSG msg;
    // A stream of messages that never runs dry still meets the guard.
    while (GetTickCount() - start <= guardMs && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// Pumps messages for a while (to see that nothing more happens).
inline void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

namespace test_support {

inline HWND MarkerWindow() {
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrindaleTestQueueMarker";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
  }();
  return window;
}

}  // namespace test_support

// Handles this thread's messages until a marker posted behind them comes
// back with nothing else handled on its way: whatever was queued (a
// socket's event, a component's own post) and whatever handling it queued
// in turn has had its effect. A check that something does NOT happen rests
// on this. The test fails when the queue does not fall quiet in time.
inline bool QueueQuiet(DWORD guardMs = 20000) {
  const UINT kMarker = WM_APP + 0x3F00;
  HWND marker = test_support::MarkerWindow();
  const DWORD start = GetTickCount();
  for (;;) {
    PostMessageA(marker, kMarker, 0, 0);
    int others = 0;
    bool back = false;
    while (!back && GetTickCount() - start <= guardMs) {
      MSG msg;
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      } else if (msg.hwnd == marker && msg.message == kMarker) {
        back = true;
      } else {
        ++others;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (back && others == 0) return true;
    if (!back || GetTickCount() - start > guardMs) {
      ADD_FAILURE() << "this thread's messages kept coming: the queue never fell quiet";
      return false;
    }
  }
}

// How long a fetch plug-in's complete file waits for its end before the
// fetch ends by itself.
constexpr UINT kFetchEndWaitMs = 3000;

// Handles messages until a timer of this period, set now, has fired: a
// timer of this thread with the same period that kept running (one that
// should have been stopped) would have fired before it. The test fails when
// it does not fire.
inline bool TimerPeriodPassed(UINT ms) {
  static bool fired;
  fired = false;
  const UINT_PTR id =
      SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK { fired = true; });
  const bool passed = PumpUntil([] { return fired; }, ms + 20000);
  KillTimer(nullptr, id);
  if (!passed) ADD_FAILURE() << "a timer of " << ms << " ms set by the test never fired";
  return passed;
}

// This process's window with this caption (a Recorder elsewhere may have
// one of its own), or null.
inline HWND OwnDialog(const char* caption) {
  struct Find {
    const char* caption;
    HWND found;
  } find = {caption, nullptr};
  EnumWindows(
      [](HWND wnd, LPARAM lp) CALLBACK -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        char text[64] = "";
        GetWindowTextA(wnd, text, sizeof text);
        if (pid != GetCurrentProcessId() || strcmp(text, f->caption) != 0) return TRUE;
        f->found = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}
