/*
 * Drives a Recorder.exe started by hand in a run folder: the constructor marks the folder and
 * starts the program, Post sends window messages to its window, Quit asks it to end and waits, and
 * MailRecorder writes to its mailslot the way a peer sender would.
 */
#include "RecorderByHand.h"

#include "MailSlot.h"

OpenedRecorder::OpenedRecorder(const RunFolder& run) {
  run.Write("openrecorder", "");
  m_process = StartRecorder(run.Path(), &m_window);
}

OpenedRecorder::~OpenedRecorder() {
  if (!m_process) return;
  TerminateProcess(m_process, 1);
  CloseHandle(m_process);
}

void OpenedRecorder::Post(UINT message, WPARAM wParam) const {
  PostMessageA(m_window, message, wParam, 0);
}

bool OpenedRecorder::Quit() {
  Post(5806);
  if (WaitForSingleObject(m_process, 60000) != WAIT_OBJECT_0) return false;
  CloseHandle(m_process);
  // Clearing the handle stops the destructor from terminating a process that already ended.
  m_process = nullptr;
  return true;
}

bool MailRecorder(int category, int message, int value, const char* text) {
  CMailSlot client;
  if (!client.Initialize("\\\\.\\mailslot\\Brindale_Recorder_Mailslot", category, 1, nullptr))
    return false;
  client.SendMail(message, value, text);
  return true;
}
