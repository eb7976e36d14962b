// The controller's start requests without a working Recorder, its single
// instance, daily schedule, device check and tray icon, with the device
// program and main-program stand-ins.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "../update/UpdateTestSupport.h"
#include "ControllerSupport.h"
#include "MailMessage.h"

namespace {

std::string Param(const ControllerFolder& f, const char* section, const char* key) {
  return f.Key("TezParam.inx", section, key);
}

TEST(ControllerStart, FailedRecorderStartIsReportedAndRunKeysFollowTheMode) {
  ControllerFolder f("nostart", kNoRecorder);
  f.SetParam("Recorder", "optionPlayOpening", "1");
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  struct Case {
    int mode, recButton;
    const char* storeRecState;
    const char* playOpening;
    const char* virtualMedia;
    const char* selected;
    const char* failedState;  // the state told to the main program: kind and state 0
    const char* hint;
  };
  const Case cases[] = {
      {0, 1, "1", "1", "0", "0", "MSG 1238 0 0", "Brindale Error Running  Recorder"},
      {100, 1, "0", "0", "1", "0", "MSG 1238 0 0", "Brindale Error Running  Player"},
      {150, 1, "0", "0", "1", "1", "MSG 1238 0 0", "Brindale Error Running  Play Item"},
      {100, 0, "1", "1", "1", "0", "MSG 1238 0 0", "Brindale Error Running  Player"},
  };
  int failures = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.recButton);
    if (c.recButton == 0) {
      f.SetParam("FileDisk", "recButAvailable", "0");
      ASSERT_TRUE(f.Send(1227)) << "the controller did not take the changed settings";
    }
    const int saves = f.CountLines(kPeer, "MSG 1276 1277 " + std::to_string(c.mode));
    const int idles = f.CountLines(kPeer, c.failedState);
    const int hints = f.CountTraces(c.hint);
    f.Post(kStartSession, WPARAM(c.mode));
    // Each start goes on after its failure: none is left waiting in state 7.
    const DWORD start = GetTickCount();
    while (f.CountLines(kPeer, "MSG 1226") == failures && GetTickCount() - start < 40000) Sleep(100);
    ASSERT_EQ(f.CountLines(kPeer, "MSG 1226"), ++failures);
    EXPECT_EQ(f.CountLines(kPeer, "MSG 1276 1277 " + std::to_string(c.mode)), saves + 1);
    // After the failure the main program hears kind and state 0 (never a
    // failed state), and the failure itself.
    EXPECT_GT(f.CountLines(kPeer, c.failedState), idles);
    for (const char* failedState : {"MSG 1238 5 ", "MSG 1238 21 ", "MSG 1238 37 "})
      EXPECT_LT(f.FindLine(kPeer, failedState), 0);
    EXPECT_EQ(Param(f, "Recorder", "storeRecState"), c.storeRecState);
    EXPECT_EQ(Param(f, "Recorder", "playOpening"), c.playOpening);
    EXPECT_EQ(Param(f, "Recorder", "useVirtualMedia"), c.virtualMedia);
    EXPECT_EQ(Param(f, "Recorder", "playSelectedItem"), c.selected);
    // The main program is told first; the trace line follows.
    EXPECT_TRUE(f.WaitForTrace(c.hint, 30000, hints)) << "waited 30 s for the trace " << c.hint;
  }
}

TEST(ControllerStart, SecondStartOpensTheBasketOfTheFirstAndEnds) {
  ControllerFolder f("single", kNoRecorder);
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
  HANDLE second = f.Start("Pellomar.exe", "/GETDIR");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WaitForSingleObject(second, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1124 1 1", 30000));  // the basket, at once
  int controllers = 0;
  for (HWND w = FindWindowA(nullptr, "Brindale Control"); w;
       w = FindWindowExA(nullptr, w, nullptr, "Brindale Control"))
    ++controllers;
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(f.CountLines("Caddrel.log", "START"), 1);
}

// The time of the controller's last schedule check as it shows it (in a
// label of its hidden window, "hh:mm:ss"), or empty.
std::string ScheduleCheckTime(HWND controller) {
  for (HWND c = FindWindowExA(controller, nullptr, nullptr, nullptr); c;
       c = FindWindowExA(controller, c, nullptr, nullptr)) {
    char text[16] = {};
    int h = 0, m = 0, sec = 0;
    if (GetWindowTextA(c, text, sizeof text) == 8 && sscanf(text, "%d:%d:%d", &h, &m, &sec) == 3)
      return text;
  }
  return "";
}

TEST(ControllerStart, ScheduleStartsARunAtTheSetMinute) {
  struct Case {
    const char* recButton;
    const char* playButton;
    const char* save;  // the start request, by mode
  };
  const Case cases[] = {{"1", "1", "MSG 1276 1277 0"}, {"0", "1", "MSG 1276 1277 100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    ControllerFolder f("schedule", kNoRecorder);
    // The time of day now, as the schedule dialog keeps it: 1 to 12 (0
    // for 12) and a PM flag. Early in a minute: the controller's check at
    // its start and its second timer check (10 s apart) must both fall in
    // that minute. The wall clock is what is waited for here.
    SYSTEMTIME now;
    GetLocalTime(&now);
    while (now.wSecond > 15) {
      Sleep(500);
      GetLocalTime(&now);
    }
    f.SetParam("AutoUpdate", "active", "1");
    f.SetParam("AutoUpdate", "hour", std::to_string(now.wHour % 12));
    f.SetParam("AutoUpdate", "min", std::to_string(now.wMinute));
    f.SetParam("AutoUpdate", "amPm", now.wHour >= 12 ? "1" : "0");
    f.SetParam("FileDisk", "recButAvailable", c.recButton);
    f.SetParam("FileDisk", "playButAvailable", c.playButton);
    // The main program leaves the start hanging: a failed start would arm
    // the schedule again for a retry within the minute.
    f.Write("HalvornPeer.inx", "[Peer]\r\nnoSave=1\r\n");
    ASSERT_TRUE(f.StartPeer());
    ASSERT_TRUE(f.StartController());
    ASSERT_TRUE(f.WaitForLine(kPeer, c.save, 30000)) << "waited 30 s for the scheduled start";
    // Once a day: the minute's further checks start nothing more. The
    // hanging start is dropped at the next tick; the one after checks the
    // schedule again.
    const std::string started = ScheduleCheckTime(f.Controller());
    std::string later = started;
    const DWORD since = GetTickCount();
    while (later == started && GetTickCount() - since < 60000) {
      Sleep(200);
      later = ScheduleCheckTime(f.Controller());
    }
    ASSERT_NE(later, started) << "waited 60 s for a schedule check after the one at " << started;
    char minute[16];
    snprintf(minute, sizeof minute, "%02d:%02d", now.wHour, now.wMinute);
    ASSERT_EQ(later.substr(0, 5), minute) << "the next schedule check came after the set minute";
    // What that check posted to itself is handled before what comes after.
    ASSERT_TRUE(f.Handled()) << "the controller did not pass on a message within 60 s";
    EXPECT_EQ(f.CountLines(kPeer, "MSG 1276"), 1);
  }
}

TEST(ControllerStart, RecordingOnADeviceThatIsNotReadyShowsTheNotice) {
  ControllerFolder f("notready", kNoRecorder);
  f.SetParam("FileDisk", "mdSetEnabled", "1");
  f.SetParam("FileDisk", "mediaComPort", "0");  // taken as port 1
  f.Write("Caddrel.inx", "[Device]\r\nneverReady=1\r\n");
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "COMMAND 510 0", 30000));
  EXPECT_GE(f.FindLine("Caddrel.log", "COMMAND 10 1"), 0);
  f.Post(kStartSession, 0);
  ASSERT_TRUE(WaitForWindow("MiniDisc is not ready for recording.", true, 30000));
  // The request is posted to the device program: it may note it after the
  // notice shows.
  const DWORD shown = GetTickCount();
  while (f.CountLines("Caddrel.log", "COMMAND 510 0") < 2 && GetTickCount() - shown < 30000)
    Sleep(100);
  EXPECT_EQ(f.CountLines("Caddrel.log", "COMMAND 510 0"), 2);
  EXPECT_LT(f.FindLine(kPeer, "MSG 1276"), 0);
  PostMessageA(FindWindowA(nullptr, "MiniDisc is not ready for recording."), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForWindow("MiniDisc is not ready for recording.", false, 5000));
  // A device that reports ready lets the next request through.
  PostMessageA(f.Controller(), 1164, 525, 0);
  f.Post(kStartSession, 0);
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1276 1277 0", 30000));
}

TEST(ControllerStart, DeviceProgramAlreadyRunningIsRegisteredWith) {
  ControllerFolder f("devrunning", kNoRecorder);
  HANDLE device = f.Start("Caddrel.exe");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(WaitForWindow("BrindaleCaddrel", true, 60000));
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  EXPECT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
  EXPECT_TRUE(f.WaitForLine("Caddrel.log", "COMMAND 10 1", 30000));
  EXPECT_EQ(f.CountLines("Caddrel.log", "START"), 1);
}

TEST(ControllerStart, SettingsChangeEndsADeviceProgramThatIgnoresItsCloseAndStartsAnother) {
  ControllerFolder f("devhang", kNoRecorder);
  f.Write("Caddrel.inx", "[Device]\r\nignoreClose=1\r\n");
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "COMMAND 10 1", 30000));
  HWND first = FindWindowA(nullptr, "BrindaleCaddrel");
  ASSERT_NE(first, nullptr);
  // As an OK in the tray's "Automatic Recording" dialog does. The old
  // program ignores its close for the 10 s the controller waits.
  f.Post(1227);
  const DWORD start = GetTickCount();
  while (f.CountLines("Caddrel.log", "START") < 2 && GetTickCount() - start < 60000) Sleep(200);
  ASSERT_EQ(f.CountLines("Caddrel.log", "START"), 2) << "waited 60 s for a new device program";
  const int restarted = f.FindLine("Caddrel.log", "START", f.FindLine("Caddrel.log", "START") + 1);
  // The old one was ended first; the controller registered with the new one.
  int at = 0;
  for (const char* line : {"UNREGISTER", "COMMAND 20 0", "CLOSE IGNORED"}) {
    at = f.FindLine("Caddrel.log", line, at);
    EXPECT_GE(at, 0) << line;
    EXPECT_LT(at, restarted) << line;
  }
  EXPECT_FALSE(IsWindow(first));
  ASSERT_TRUE(f.Handled()) << "the controller did not pass on a message within 60 s";
  EXPECT_GT(f.FindLine("Caddrel.log", "REGISTER", restarted), restarted);
  EXPECT_GT(f.FindLine("Caddrel.log", "COMMAND 10 1", restarted), restarted);
  // And it stays.
  ASSERT_TRUE(f.Handled()) << "the controller did not pass on a message within 60 s";
  HWND second = FindWindowA(nullptr, "BrindaleCaddrel");
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(f.CountLines("Caddrel.log", "START"), 2);
}

TEST(ControllerStart, ExitWhileTheIntroShowsStartsNothingMore) {
  ControllerFolder f("introexit", kNoRecorder);
  f.SetParam("GlobalParams", "showIntro", "1");
  f.SetParam("DragDrop", "autoOpenBasketOnStart", "1");
  // The device program is slow to open its window: the start waits for
  // it, and the intro shows meanwhile.
  f.Write("Caddrel.inx", "[Device]\r\nwindowDelay=5000\r\n");
  ASSERT_TRUE(f.StartPeer());
  HANDLE controller = f.Start("Pellomar.exe", "/GETDIR");
  ASSERT_NE(controller, nullptr);
  HWND intro = nullptr;
  const DWORD start = GetTickCount();
  while (!(intro = FindWindowA("TfrmIntro", nullptr)) || !IsWindowVisible(intro)) {
    ASSERT_LT(GetTickCount() - start, 60000u) << "waited 60 s for the intro";
    Sleep(50);
  }
  ASSERT_EQ(FindWindowA(nullptr, "BrindaleCaddrel"), nullptr) << "the device window came first";
  // The controller is closed (its exit steps, as the tray's exit runs them).
  PostMessageA(FindWindowA(nullptr, "Brindale Control"), WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(controller, 60000), WAIT_OBJECT_0) << "the controller did not end";
  // No basket was opened, the device program was not registered with, and
  // none is left.
  EXPECT_LT(f.FindLine(kPeer, "MSG 1124"), 0);
  EXPECT_LT(f.FindLine("Caddrel.log", "REGISTER"), 0);
  EXPECT_FALSE(ProgramRunning("Caddrel.exe"));
}

TEST(ControllerStart, BasketAskedForDuringTheExitStartsNoMainProgram) {
  for (const bool secondStart : {false, true}) {
    SCOPED_TRACE(secondStart ? "a second start" : "a posted request");
    ControllerFolder f(secondStart ? "exitbasketstart" : "exitbasket", kNoRecorder);
    // The main program, were it started: it notes its start in the log.
    f.LinkAs("HalvornPeer.exe", "Halvorn.exe");
    f.Write("Caddrel.inx", "[Device]\r\nignoreClose=1\r\n");  // the exit waits for it
    ASSERT_TRUE(f.StartPeer());
    HANDLE controller = f.Start("Pellomar.exe", "/GETDIR");
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
    f.Post(WM_CLOSE);
    // The exit has closed the main program and waits for the device
    // program, handling messages.
    ASSERT_TRUE(f.WaitForLine("Caddrel.log", "CLOSE IGNORED", 30000));
    ASSERT_TRUE(WaitForWindow("Brindale Media Manager", false, 30000));
    ASSERT_NE(f.Controller(), nullptr) << "the exit ended before the request";
    if (secondStart) {
      HANDLE second = f.Start("Pellomar.exe", "/GETDIR");
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(WaitForSingleObject(second, 30000), WAIT_OBJECT_0);
    } else {
      f.Post(1474);
    }
    EXPECT_EQ(WaitForSingleObject(controller, 60000), WAIT_OBJECT_0) << "the controller did not end";
    EXPECT_GE(f.CountTraces("View not opened: the controller exits"), 1);
    EXPECT_EQ(f.CountLines(kPeer, "START"), 1);
    EXPECT_EQ(FindWindowA(nullptr, "Brindale Media Manager"), nullptr);
    EndWindowProcess("Brindale Media Manager");
  }
}

TEST(ControllerStart, LateAnswerToADroppedStartStartsNothing) {
  ControllerFolder f("droppedstart", kNoRecorder);
  f.Write("HalvornPeer.inx", "[Peer]\r\nnoSave=1\r\n");  // the test answers for it
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  f.Post(kStartSession, 0);
  ASSERT_TRUE(f.WaitForLine(kPeer, "MSG 1276 1277 0", 30000));
  // Unanswered, the start is dropped at the next schedule tick: the main
  // program hears of the idle state.
  const int asked = f.FindLine(kPeer, "MSG 1276 1277 0");
  const DWORD start = GetTickCount();
  while (f.FindLine(kPeer, "MSG 1238 0 0", asked) < 0 && GetTickCount() - start < 30000)
    Sleep(100);
  ASSERT_GT(f.FindLine(kPeer, "MSG 1238 0 0", asked), asked) << "waited 30 s for the drop";
  // The answer comes after all: it belongs to no start.
  f.Post(1277, 0);
  ASSERT_TRUE(f.Handled()) << "the controller did not pass on a message within 60 s";
  EXPECT_LT(f.FindLine(kPeer, "MSG 1226"), 0);
  EXPECT_EQ(f.CountTraces("Recorder not started"), 0);
  // The next start takes its own answer (queued behind it, before any tick).
  f.Post(kStartSession, 0);
  f.Post(1277, 0);
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1226", 30000)) << "waited 30 s for the failed start";
  EXPECT_EQ(f.CountLines(kPeer, "MSG 1276 1277 0"), 2);
}

TEST(ControllerStart, OwnWindowIsRefusedAsTheReportWindow) {
  ControllerFolder f("ownreports", kNoRecorder);
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  f.Post(kRecorderCommand, 0, reinterpret_cast<LPARAM>(f.Controller()));
  f.Post(kRecorderReport, 1, 3);  // recording: the main program is told once
  // A report passed on to the controller itself would come round again
  // before each of these.
  ASSERT_TRUE(f.Handled() && f.Handled()) << "the controller did not pass on a message in time";
  EXPECT_EQ(f.CountLines(kPeer, "MSG 1235"), 1);
  EXPECT_GE(f.CountTraces("Report window refused"), 1);
}

// The Recorder stand-in in the Recorder's place, with that setting; the
// main-program stand-in and the controller.
bool StartWithRecorderStandIn(ControllerFolder& f, const std::string& setting) {
  f.LinkAs("RecorderStandIn.exe", "Recorder.exe");
  f.Write("RecorderStandIn.inx", "[Recorder]\r\n" + setting + "\r\n");
  return f.StartPeer() && f.StartController();
}

TEST(ControllerStart, RecorderThatShowsNoWindowIsEndedAndItsStartKeepsItsState) {
  ControllerFolder f("recordernowindow", kNoRecorder);
  ASSERT_TRUE(StartWithRecorderStandIn(f, "noWindow=1"));
  f.Post(kStartSession, 0);
  // The controller waits 14 s for the window, then ends the program.
  ASSERT_TRUE(f.WaitForLine(kPeer, "MSG 1226", 90000)) << "waited 90 s for the failed start";
  EXPECT_FALSE(ProgramRunning("Recorder.exe"));
  // The wait outlasted a schedule tick, which left the start alone: the
  // idle state is told once, at the failure.
  const int asked = f.FindLine(kPeer, "MSG 1276 1277 0"), failed = f.FindLine(kPeer, "MSG 1226");
  ASSERT_GE(asked, 0);
  EXPECT_EQ(f.LinesBetween(kPeer, "MSG 1238 0 0", asked, failed).size(), 1u);
}

TEST(ControllerStart, RunOfARecorderThatLingersAfterItsWindowEndsWell) {
  ControllerFolder f("recorderlingers", kNoRecorder);
  // Its process stays 25 s after its window: schedule ticks come meanwhile.
  ASSERT_TRUE(StartWithRecorderStandIn(f, "linger=25000"));
  f.Post(kStartSession, 100);  // play all: kind 1
  ASSERT_TRUE(f.WaitForLine(kPeer, "MSG 1238 19 0", 60000)) << "waited 60 s for the play run";
  f.Post(kStopSession);
  ASSERT_TRUE(WaitForWindow("Recorder", false, 30000));
  ASSERT_TRUE(f.WaitForLine(kPeer, "MSG 1225", 90000)) << "waited 90 s for the run's end";
  // Kind and state stayed until the process ended: the play run ended well.
  const int playing = f.FindLine(kPeer, "MSG 1238 19 0"), ended = f.FindLine(kPeer, "MSG 1225");
  ASSERT_LT(playing, ended);
  EXPECT_EQ(f.LinesBetween(kPeer, "MSG 1238 ", playing, ended),
            (std::vector<std::string>{"MSG 1238 19 0", "MSG 1238 20 0"}));
}

TEST(ControllerStart, MessagesPassedOnToTheMainProgram) {
  ControllerFolder f("tomain", kNoRecorder);
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
  const int states = f.CountLines(kPeer, "MSG 1238 ");
  f.Post(1248);  // the main program started: it is told the state
  const DWORD start = GetTickCount();
  while (f.CountLines(kPeer, "MSG 1238 ") == states && GetTickCount() - start < 30000) Sleep(100);
  EXPECT_GT(f.CountLines(kPeer, "MSG 1238 "), states);
  f.Post(1230);
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1230", 30000));
  f.Post(1236);  // a failed run to retry: state 5, passed on, views refreshed
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1236", 30000));
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1238 5 0", 30000));
  EXPECT_TRUE(f.WaitForLine(kPeer, "MSG 1247 10", 30000));
}

}  // namespace

namespace {

// Answers the trace's error boxes, from box on, while more come. With
// passedOn, after each answer the controller is to pass on a message:
// whatever traced before it has its box by then.
void AnswerTraceErrors(DWORD controller, HWND box, std::vector<HWND>* answered,
                       const ControllerFolder* passedOn = nullptr) {
  for (; box; box = ErrorBox(controller, *answered)
                        ? WaitForErrorBox(controller, *answered, 30000)
                        : nullptr) {
    ASSERT_NO_FATAL_FAILURE(AnswerTraceError(box, answered));
    if (passedOn) {
      ASSERT_TRUE(passedOn->Handled()) << "the controller did not pass on a message within 60 s";
    }
  }
}

// Answers the trace's error boxes as they come until done() holds; false
// when it does not within ms.
template <class Done>
bool AnswerTraceErrorsUntil(DWORD controller, std::vector<HWND>* answered, DWORD ms, Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    HWND box = ErrorBox(controller, *answered);
    if (box && IsWindowVisible(box)) {
      AnswerTraceError(box, answered);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    Sleep(100);
  }
  return true;
}

DWORD ProcessOf(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  return id;
}

TEST(ControllerStart, TraceFileThatCannotBeWrittenIsReportedAndTheNextStartWorks) {
  ControllerFolder f("tracelock", kNoRecorder);
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
  DWORD controller = 0;
  GetWindowThreadProcessId(f.Controller(), &controller);

  HANDLE lock = LockTrace(f);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // The start fails (no Recorder) and its trace cannot be written: the
  // start still ends as a failed one, and the error reaches the user.
  f.Post(1277, 0);
  // Each handler that traces meanwhile (the start's own cancel of the
  // update check among them) tells the same; every box is answered.
  std::vector<HWND> answered;
  ASSERT_NO_FATAL_FAILURE(
      AnswerTraceErrors(controller, WaitForErrorBox(controller, answered, 30000), &answered, &f));
  EXPECT_GE(answered.size(), 1u) << "waited 30 s for the error box";
  const DWORD answeredAll = GetTickCount();
  while (ErrorBox(controller) && GetTickCount() - answeredAll < 30000) Sleep(100);
  EXPECT_EQ(ErrorBox(controller), nullptr) << "waited 30 s for the answered boxes to go";
  EXPECT_EQ(f.CountLines(kPeer, "MSG 1226"), 1);
  CloseHandle(lock);

  // Nothing was left half done: the next start is taken, traced and
  // reported.
  ASSERT_TRUE(WaitForWindow("Brindale Control", true, 1000));
  f.Post(1277, 0);
  const DWORD start = GetTickCount();
  while (f.CountLines(kPeer, "MSG 1226") < 2 && GetTickCount() - start < 30000) Sleep(100);
  EXPECT_EQ(f.CountLines(kPeer, "MSG 1226"), 2);
  // The main program is told first; the trace line follows.
  EXPECT_TRUE(f.WaitForTrace("Brindale Error Running  Recorder", 30000))
      << "waited 30 s for the trace of the failed start";
  EXPECT_EQ(ErrorBox(controller), nullptr);
}

TEST(ControllerStart, TraceThatCannotBeWrittenWhileTheRecorderStartsLeavesTheRunGoing) {
  ControllerFolder f("tracerecorder");
  f.WriteItems({f.HttpItem("first.wav", 1000, 0.5)});
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "COMMAND 10 1", 30000));
  DWORD controller = 0;
  GetWindowThreadProcessId(f.Controller(), &controller);

  // The trace file is held while the real Recorder starts.
  HANDLE lock = LockTrace(f);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  f.Post(kStartSession, 0);
  std::vector<HWND> answered;
  HWND box = WaitForErrorBox(controller, answered, 60000);
  ASSERT_NE(box, nullptr) << "waited 60 s for the error box";
  CloseHandle(lock);
  // The error reaches the user; every box is answered.
  ASSERT_NO_FATAL_FAILURE(AnswerTraceErrors(controller, box, &answered));
  // The Recorder was commanded: the run records its item and ends well.
  ASSERT_TRUE(f.WaitForLine(kPeer, "MSG 1247 10", 120000)) << "waited 120 s for the run's end";
  EXPECT_GE(f.FindLine(kPeer, "MSG 1225"), 0);
  EXPECT_LT(f.FindLine(kPeer, "MSG 1226"), 0);
  EXPECT_EQ(f.Key("data\\news\\news.inx", "1", "recStatus"), "4");
  EXPECT_TRUE(WaitForWindow("Recorder", false, 30000));
}

// With the main program closed every message to it is traced as lost, and
// the trace file is held: each step still ends whole, and the user hears of
// the file once.

// The controller alone, up to its device program's port; its process.
HANDLE StartWithoutMainProgram(ControllerFolder& f) {
  HANDLE process = f.Start("Pellomar.exe", "/GETDIR");
  if (!process || !WaitForWindow("Brindale Control", true, 30000) ||
      !f.WaitForLine("Caddrel.log", "COMMAND 10 1", 30000))
    return nullptr;
  return process;
}

TEST(ControllerStart, HeldTraceWithTheMainProgramClosedLeavesATrayStartRecording) {
  ControllerFolder f("heldstart");
  f.SetParam("Recorder", "optionPlayOpening", "0");
  f.WriteItems({f.HttpItem("first.wav", 1000, 0.5), f.HttpItem("second.wav", 2000, 0.5)});
  ASSERT_NE(StartWithoutMainProgram(f), nullptr);
  const DWORD controller = ProcessOf(f.Controller());
  HANDLE lock = LockTrace(f);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  f.Post(kStartSession, 0);  // as "&Record Now" does
  auto recorded = [&f] {
    return f.Key("data\\news\\news.inx", "1", "recStatus") == "4" &&
           f.Key("data\\news\\news.inx", "2", "recStatus") == "4" &&
           !FindWindowA(nullptr, "Recorder");
  };
  std::vector<HWND> answered;
  EXPECT_TRUE(AnswerTraceErrorsUntil(controller, &answered, 120000, recorded))
      << "waited 120 s for the run to record its items";
  EXPECT_FALSE(f.Recording().empty());
  CloseHandle(lock);
  // Once the file takes lines again, what the controller handles is traced.
  f.Post(kCalled);
  EXPECT_TRUE(AnswerTraceErrorsUntil(controller, &answered, 30000, [&f] {
    return f.CountTraces("Halvorn not running (4CE,0,0)") > 0;
  })) << "waited 30 s for the trace of a message after the run";
  EXPECT_EQ(answered.size(), 1u);
  EXPECT_EQ(ErrorBox(controller), nullptr);
}

TEST(ControllerStart, HeldTraceWithTheMainProgramClosedLeavesTheExitWhole) {
  const struct {
    const char* folder;
    UINT message;
    WPARAM wParam;
  } cases[] = {{"heldclose", WM_CLOSE, 0}, {"heldendsession", WM_ENDSESSION, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ControllerFolder f(c.folder, kNoRecorder);
    HANDLE process = StartWithoutMainProgram(f);
    ASSERT_NE(process, nullptr);
    const DWORD controller = ProcessOf(f.Controller());
    HANDLE lock = LockTrace(f);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    f.Post(c.message, c.wParam);
    std::vector<HWND> answered;
    EXPECT_TRUE(AnswerTraceErrorsUntil(controller, &answered, 90000, [process] {
      return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    })) << "waited 90 s for the controller to end";
    EXPECT_EQ(answered.size(), 1u);
    // The device program was ended with it.
    EXPECT_TRUE(f.WaitForLine("Caddrel.log", "END", 30000));
    EXPECT_FALSE(ProgramRunning("Caddrel.exe"));
    CloseHandle(lock);
  }
}

TEST(ControllerStart, HeldTraceWithTheMainProgramClosedLeavesTheDeviceRestartWhole) {
  ControllerFolder f("heldrestart", kNoRecorder);
  // The old device program ignores its close: it is ended by force, which
  // is traced too.
  f.Write("Caddrel.inx", "[Device]\r\nignoreClose=1\r\n");
  ASSERT_NE(StartWithoutMainProgram(f), nullptr);
  const DWORD controller = ProcessOf(f.Controller());
  HWND first = FindWindowA(nullptr, "BrindaleCaddrel");
  ASSERT_NE(first, nullptr);
  HANDLE lock = LockTrace(f);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  f.Post(1227);  // as an OK in the tray's "Automatic Recording" dialog does
  auto registered = [&f] {
    const int second = f.FindLine("Caddrel.log", "START", f.FindLine("Caddrel.log", "START") + 1);
    return second > 0 && f.FindLine("Caddrel.log", "COMMAND 10 1", second) > second;
  };
  std::vector<HWND> answered;
  EXPECT_TRUE(AnswerTraceErrorsUntil(controller, &answered, 90000, registered))
      << "waited 90 s for a new device program to be registered with";
  EXPECT_FALSE(IsWindow(first));
  // The failure is told once the restart is done.
  if (answered.empty()) {
    HWND box = WaitForErrorBox(controller, answered, 30000);
    ASSERT_NE(box, nullptr) << "waited 30 s for the error box";
    ASSERT_NO_FATAL_FAILURE(AnswerTraceError(box, &answered));
  }
  ASSERT_TRUE(f.Send(WM_NULL));
  EXPECT_EQ(ErrorBox(controller, answered), nullptr);
  EXPECT_EQ(answered.size(), 1u);
  CloseHandle(lock);
}

}  // namespace

namespace {

// The settings store's mail queues of the folder, through its library as
// every program of the system reaches them.
class FolderQueues {
 public:
  explicit FolderQueues(const ControllerFolder& f) {
    GetCurrentDirectoryA(MAX_PATH, m_old);
    SetCurrentDirectoryA(f.Path().c_str());  // the queues live in the current folder
    m_library = LoadLibraryA(f.File("TezIniManager.dll").c_str());
    if (!m_library) return;
    m_send = reinterpret_cast<MailFn>(Entry("TezSendMail"));
    m_get = reinterpret_cast<MailFn>(Entry("TezGetMail"));
    m_count = reinterpret_cast<CountFn>(Entry("TezGetMailCount"));
  }
  ~FolderQueues() {
    if (m_library) FreeLibrary(m_library);
    SetCurrentDirectoryA(m_old);
  }
  bool Loaded() const { return m_send && m_get && m_count; }
  bool Send(const char* queue, const MailMessage& mail) { return m_send(queue, &mail, nullptr) == 1; }
  bool Take(const char* queue, MailMessage* mail) { return m_get(queue, mail, nullptr) == 1; }
  int Count(const char* queue) { return m_count(queue); }

 private:
  using MailFn = int(__cdecl*)(const char*, const MailMessage*, int*);
  using CountFn = int(__cdecl*)(const char*);
  void* Entry(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(m_library, name));
  }
  char m_old[MAX_PATH] = {};
  HMODULE m_library = nullptr;
  MailFn m_send = nullptr;
  MailFn m_get = nullptr;
  CountFn m_count = nullptr;
};

TEST(ControllerStart, MailLeftInTheQueueFromAnEarlierRunIsNotRelayed) {
  ControllerFolder f("queuerelay", kNoRecorder);
  const char kControllerQueue[] = "\\\\.\\mailslot\\Pellomar";
  {
    // A Recorder of an earlier run left copies of its reports in the
    // controller's queue.
    FolderQueues queues(f);
    ASSERT_TRUE(queues.Loaded());
    for (int i = 0; i < 3; ++i) {
      MailMessage mail = {};
      mail.id = 0x1724 + i;
      mail.category = TEZ_MAIL_TO_CONTROLLER;
      mail.message = 1;
      mail.lParam[0] = 40 + i;
      ASSERT_TRUE(queues.Send(kControllerQueue, mail));
    }
    ASSERT_EQ(queues.Count(kControllerQueue), 3);
  }
  ASSERT_TRUE(f.StartPeer());
  ASSERT_TRUE(f.StartController());
  ASSERT_TRUE(f.WaitForLine("Caddrel.log", "REGISTER", 30000));
  // The controller empties its queue at its start: nothing of that run
  // reaches the main program, by its queue or its mailslot.
  FolderQueues queues(f);
  ASSERT_TRUE(queues.Loaded());
  const DWORD start = GetTickCount();
  while (queues.Count(kControllerQueue) > 0 && GetTickCount() - start < 30000) Sleep(100);
  EXPECT_EQ(queues.Count(kControllerQueue), 0) << "waited 30 s for the queue to be emptied";
  // A relay would have been made by a message posted before this one.
  ASSERT_TRUE(f.Handled()) << "the controller did not pass on a message within 60 s";
  EXPECT_EQ(queues.Count("halvorn"), 0);
  for (const std::string& line : f.Lines(kPeer)) EXPECT_EQ(line.find(" 5924 "), std::string::npos);
}

}  // namespace
