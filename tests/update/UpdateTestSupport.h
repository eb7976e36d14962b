// Helpers of the update and controller tests (on top of the local server's
// helpers): windows of a process, clicks on their buttons once they are
// active, and a driver that answers the dialogs of the update check as a
// user does, from a thread of its own.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "../http/HttpTestSupport.h"

inline std::string ServerHostPort() { return "127.0.0.1:" + std::to_string(TestServerPort()); }

inline std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\'));
}

inline std::string WindowText(HWND w) {
  char text[1024] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// A visible top-level window of that process with that class (and
// caption, when given).
inline HWND FindProcessWindow(DWORD process, const std::string& cls,
                              const std::string& caption = "") {
  struct Search {
    DWORD process;
    std::string cls, caption;
    HWND found;
  } search{process, cls, caption, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char cls[256] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (pid == s->process && IsWindowVisible(w) && s->cls == cls &&
            (s->caption.empty() || WindowText(w) == s->caption)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND FindOwnWindow(const std::string& cls, const std::string& caption = "") {
  return FindProcessWindow(GetCurrentProcessId(), cls, caption);
}

// The first child of that class (and text, when given).
inline HWND FindChild(HWND parent, const std::string& cls, const std::string& text = "") {
  for (HWND c = FindWindowExA(parent, nullptr, cls.c_str(), nullptr); c;
       c = FindWindowExA(parent, c, cls.c_str(), nullptr))
    if (text.empty() || WindowText(c) == text) return c;
  return nullptr;
}

// A click on the button with that text, as the user makes it.
inline bool ClickButton(HWND window, const std::string& text) {
  HWND button = FindChild(window, "Button", text);
  if (!button) return false;
  PostMessageA(button, BM_CLICK, 0, 0);
  return true;
}

// Makes the window the active one, as a user's first click on it would
// (a button pressed in a window that is not active may lose the press to
// the activation); false when it is not within 30 s.
inline bool BringToFront(HWND window) {
  const DWORD start = GetTickCount();
  while (GetForegroundWindow() != window) {
    if (!IsWindow(window) || GetTickCount() - start > 30000) {
      ADD_FAILURE() << "waited 30 s for the window \"" << WindowText(window) << "\" to be active";
      return false;
    }
    SetForegroundWindow(window);
    Sleep(50);
  }
  return true;
}

// Clicks a button that closes its window, and waits until it has closed.
inline bool PressToClose(HWND window, const std::string& text) {
  const std::string caption = WindowText(window);
  if (!BringToFront(window)) return false;
  if (!ClickButton(window, text)) {
    ADD_FAILURE() << "no button \"" << text << "\" in the window \"" << caption << "\"";
    return false;
  }
  const DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start > 30000) {
      ADD_FAILURE() << "waited 30 s for \"" << caption << "\" to close on \"" << text << "\"";
      return false;
    }
    Sleep(50);
  }
  return true;
}

// Clicks the check box when it does not show the state wanted, and waits
// until it does.
inline bool ClickCheckTo(HWND window, const std::string& text, bool checked) {
  HWND box = FindChild(window, "Button", text);
  if (!box) {
    ADD_FAILURE() << "no check box \"" << text << "\"";
    return false;
  }
  auto shows = [&] { return (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked; };
  if (shows()) return true;
  if (!BringToFront(window)) return false;
  PostMessageA(box, BM_CLICK, 0, 0);
  const DWORD start = GetTickCount();
  while (!shows()) {
    if (GetTickCount() - start > 30000) {
      ADD_FAILURE() << "waited 30 s for the check box \"" << text << "\" to take the click";
      return false;
    }
    Sleep(50);
  }
  return true;
}

// Waits on its own thread for a window and acts on it once.
class DialogAnswer {
 public:
  DialogAnswer(std::string cls, std::string caption, std::function<void(HWND)> act)
      : thread_([this, cls, caption, act] {
          for (int i = 0; i < 600 && !stop_; ++i) {
            if (HWND w = FindOwnWindow(cls, caption)) {
              act(w);
              answered_ = true;
              return;
            }
            Sleep(50);
          }
        }) {}
  ~DialogAnswer() {
    stop_ = true;
    thread_.join();
  }
  bool Answered() const { return answered_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> answered_{false};
  std::thread thread_;
};
