/*
 * Shows the player's message boxes, or, while they are off through SetUserMessagesEnabled or
 * BRINDALE_NO_MESSAGE_BOXES, keeps their texts instead: at most 16, each as "caption: text" cut to
 * 2048 characters, until TakeUserMessages joins and clears them. CloseUserMessages posts a close
 * to each dialog-class window of a thread.
 */
#include "UserMessage.h"

#include <string.h>

#include <deque>
#include <mutex>

namespace {
// What is kept of texts shown while the boxes are off.
const size_t kKeptMessages = 16;
const size_t kKeptLength = 2048;

std::mutex guard;
std::deque<std::string> kept;
bool enabled = true;

BOOL CALLBACK CloseBox(HWND window, LPARAM) {
  char name[16];
  if (GetClassNameA(window, name, sizeof name) && strcmp(name, "#32770") == 0)
    PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}
}  // namespace

void ShowUserMessage(HWND owner, const char* text, const char* caption, UINT flags) {
  bool show;
  {
    std::lock_guard<std::mutex> lock(guard);
    char value[8];
    // The variable is read on each call, under the guard, so a host can switch boxes off at any
    // time.
    show = enabled && GetEnvironmentVariableA("BRINDALE_NO_MESSAGE_BOXES", value, sizeof value) == 0;
    if (!show) {
      if (kept.size() == kKeptMessages) kept.pop_front();
      kept.push_back((std::string(caption) + ": " + text).substr(0, kKeptLength));
    }
  }
  // The box is shown after the guard is let go, so a box waiting for the user blocks no other
  // caller.
  if (show) MessageBoxA(owner, text, caption, flags);
}

void SetUserMessagesEnabled(bool on) {
  std::lock_guard<std::mutex> lock(guard);
  enabled = on;
}

std::string TakeUserMessages() {
  std::lock_guard<std::mutex> lock(guard);
  std::string text;
  for (const std::string& line : kept) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  kept.clear();
  return text;
}

void CloseUserMessages(DWORD thread) { EnumThreadWindows(thread, CloseBox, 0); }
