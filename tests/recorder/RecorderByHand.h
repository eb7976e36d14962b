// Recorder.exe opened by hand in a run folder and driven as its user and
// its peers would: window messages and mail to its mailslot.
#pragma once

#include <windows.h>

#include "RecorderRunSupport.h"

class OpenedRecorder {
 public:
  // Marks the folder for opening by hand, starts the Recorder there and
  // waits for its window.
  explicit OpenedRecorder(const RunFolder& run);
  OpenedRecorder(const OpenedRecorder&) = delete;
  OpenedRecorder& operator=(const OpenedRecorder&) = delete;
  // Ends a Recorder that was not quit (a test that failed half-way).
  ~OpenedRecorder();

  // Whether both the process and its window came.
  bool Came() const { return m_process && m_window; }
  HWND Window() const { return m_window; }
  HANDLE Process() const { return m_process; }
  void Post(UINT message, WPARAM wParam = 0) const;
  // The controller's Start.
  void Start() const { Post(5572); }
  // Quits it; true when it ended within a minute.
  bool Quit();

 private:
  HWND m_window = nullptr;
  HANDLE m_process = nullptr;
};

// Mails the Recorder as a sender of that category in another process would;
// false when its mailslot could not be opened.
bool MailRecorder(int category, int message, int value, const char* text = nullptr);
