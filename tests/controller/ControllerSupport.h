// A folder laid out as an installed system (the programs linked in beside
// the settings and data) in which the controller runs with the real
// Recorder, the device program stand-in, the main-program stand-in and the
// local web server; the programs' logs read back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RecorderRunSupport.h"

constexpr UINT kStartSession = 1228;
constexpr UINT kStopSession = 1237;
constexpr UINT kRecorderReport = 5669;
constexpr UINT kRecorderCommand = 5769;
constexpr UINT kTrayNotify = 45120;
constexpr UINT kCalled = 1230;  // passed on to the main program as it comes
// The main-program stand-in's log: "MSG <message> <wParam> <lParam>" for each
// message from the controller, in the order they came.
constexpr char kPeer[] = "HalvornPeer.log";
// Everything the controller needs but the Recorder: each start fails.
extern const std::vector<std::string> kNoRecorder;

class ControllerFolder : public RunFolder {
 public:
  // programs: the programs and libraries linked in; by default all a run
  // needs.
  explicit ControllerFolder(const std::string& name);
  explicit ControllerFolder(const std::string& name, const std::vector<std::string>& programs);
  ~ControllerFolder();

  // An item fetched over HTTP from this folder's site\ (a wave file of a
  // constant value), or a link to a file that is not there.
  std::string HttpItem(const std::string& file, int value, double seconds);
  std::string MissingHttpItem(const std::string& file);

  // Puts the built program `from` into the folder under the name `to`.
  void LinkAs(const std::string& from, const std::string& to);
  // Starts a program of the folder there; null when it cannot start.
  HANDLE Start(const std::string& program, const std::string& args = "");
  // The main-program stand-in, then the controller with "/GETDIR"; false
  // when the controller shows no window.
  bool StartPeer();
  bool StartController();
  HWND Controller() const { return FindWindowA(nullptr, "Brindale Control"); }
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Sends the message to the controller; true once it has handled it.
  bool Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Closes the controller as the system would and waits for its end.
  bool CloseController();
  // Waits until the controller has handled what it was sent and posted
  // before, and the main program has what it was told meanwhile: a message
  // sent is taken once the handler under way returns (or waits for
  // messages), then one that the controller passes on to the main program
  // goes through its queue after the posted ones and reaches the stand-in
  // after what went there before.
  bool Handled(DWORD ms = 60000) const;

  std::vector<std::string> Lines(const std::string& log) const;
  // Waits until the log holds a line that starts with prefix.
  bool WaitForLine(const std::string& log, const std::string& prefix, DWORD ms) const;
  // Index of the first line at or after from that starts with prefix; -1.
  int FindLine(const std::string& log, const std::string& prefix, int from = 0) const;
  int CountLines(const std::string& log, const std::string& prefix) const;
  // The lines from index from up to (not with) index to that start with
  // prefix.
  std::vector<std::string> LinesBetween(const std::string& log, const std::string& prefix,
                                        int from, int to) const;
  // Lines of the controller's trace that hold the text; waits until more
  // than `seen` do.
  int CountTraces(const std::string& text) const;
  bool WaitForTrace(const std::string& text, DWORD ms, int seen = 0) const;

 private:
  void Link(const std::vector<std::string>& programs);
  std::string m_name;
  std::vector<HANDLE> m_started;
};

// Waits for a top-level window of that caption to come (or go).
bool WaitForWindow(const char* caption, bool present, DWORD ms);
// Waits until a top-level window of that caption shows: it, or null.
HWND WaitForShown(const char* caption, DWORD ms);
// A window captioned "Recorder" of this process, of a class of that name
// handled by proc: to the controller, a Recorder that is running.
HWND CreateRecorderStandIn(const char* className, WNDPROC proc = DefWindowProcA);
// Ends the process that owns the window, if any.
void EndWindowProcess(const char* caption);
// Whether a process of that program file runs.
bool ProgramRunning(const char* exe);

// The controller's trace file held as another program might hold it:
// without sharing it.
HANDLE LockTrace(const ControllerFolder& f);
// The controller's error box, other than those answered: a window of its
// process captioned with the application's title, holding an OK button. A
// box takes messages before it shows, and one answered goes only when the
// boxes opened while it was up have gone.
HWND ErrorBox(DWORD controller, const std::vector<HWND>& answered = {});
// Waits until an error box not yet answered shows.
HWND WaitForErrorBox(DWORD controller, const std::vector<HWND>& answered, DWORD ms);
// Answers one of the trace's error boxes: it tells the I/O error.
void AnswerTraceError(HWND box, std::vector<HWND>* answered);
