// The run buttons of Halvorn's window clicked as a user clicks them, beside
// a window of this test captioned "Brindale Control" (and, where a run is
// to be stopped, one captioned "Recorder"): one click starts a run, a run's
// button stays down while it works, and a stop reaches the controller once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "MainWindowFixture.h"

namespace {

constexpr UINT kStartSession = 0x4CC;
constexpr UINT kStopSession = 0x4D5;
constexpr UINT kSaveChannels = 0x4FC;
constexpr UINT kChannelsSaved = 0x4FD;

long Count(UINT msg) {
  return static_cast<long>(std::count_if(Peer::Got().begin(), Peer::Got().end(),
                                         [msg](const auto& m) { return m.first == msg; }));
}

// The controller asks for the channels of a run of that mode; true once
// the program's answer has reached the controller's window (what the
// program posted with it has too).
bool SaveAsked(WPARAM mode) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(MainWindow(), kSaveChannels, kChannelsSaved, static_cast<LPARAM>(mode),
                           SMTO_NORMAL, 10000, &result))
    return false;
  if (!WaitUntil([mode] { return Peer::Has(kChannelsSaved, mode); }, 30000)) return false;
  HandleWaiting();
  return true;
}

// The stops that reached the controller after the answer to its save
// request.
long StopsAfterTheAnswer() {
  auto& got = Peer::Got();
  auto answer = std::find_if(got.begin(), got.end(),
                             [](const auto& m) { return m.first == kChannelsSaved; });
  return static_cast<long>(std::count_if(answer, got.end(),
                                         [](const auto& m) { return m.first == kStopSession; }));
}

// A window of this test that stands for the Recorder of a run.
struct RecorderWindow {
  HWND window = OwnWindow("MainTestRecorder", "Recorder", DefWindowProcA);
  ~RecorderWindow() { Close(); }
  void Close() {
    if (window) DestroyWindow(window);
    window = nullptr;
  }
};

// Clicks the stop twice: the first click sends one stop; the second, on
// the button shown down now, none. The click's handler has run when Click
// returns: a stop it sent waits here.
void StopClickedTwiceIsSentOnce(const char* stop) {
  ASSERT_TRUE(Click(stop));
  EXPECT_TRUE(WaitUntil([] { return Count(kStopSession) == 1; }, 30000));
  ASSERT_TRUE(Click(stop));
  HandleWaiting();
  EXPECT_EQ(Count(kStopSession), 1);
  EXPECT_TRUE(Shown(stop));
}

}  // namespace

TEST(MainRunButtons, OneClickOnPlaySelectedItemPlaysTheSelectedRow) {
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  ASSERT_TRUE(ClickRow(grid, 2));

  ASSERT_TRUE(Click("btnPlayItem"));
  EXPECT_TRUE(WaitUntil([] { return Peer::Has(kStartSession, 150); }, 30000));
  EXPECT_EQ(Count(kStartSession), 1);
  // The chosen row is what plays: the shown channel alone is to be played.
  EXPECT_EQ(h.Key("data\\news\\news.inx", "2", "selectedItem"), "1");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "1", "selectedItem"), "0");
  EXPECT_EQ(h.Key("data\\news\\news.inx", "3", "selectedItem"), "0");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "numberEntries"), "1");
  EXPECT_EQ(h.Key("data\\TezData.inx", "Entry List", "entry1"), "1");

  // While it is to play only the stop shows.
  ASSERT_TRUE(WaitUntil([] { return Shown("btnStopPlay") && !Shown("btnPlayItem"); }, 30000));
}

TEST(MainRunButtons, StopWhileTheControllerStartsTheRecorderGoesToTheController) {
  const struct Case {
    const char* start;
    const char* stop;
    WPARAM mode;
    BYTE ended;  // the controller's report once the start is stopped
  } cases[] = {{"speedRecordNow", "speedRecordStop", 0, 0x00},
               {"speedPlayNow", "speedPlayStop", 100, 0x10},
               {"btnPlayItem", "btnStopPlay", 150, 0x20}};
  Peer peer;
  Halvorn h;
  HWND grid = h.Grid();
  ASSERT_TRUE(grid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Peer::Got().clear();
    if (c.mode == 150) {
      ASSERT_TRUE(ClickRow(grid, 2));
    }
    ASSERT_TRUE(Click(c.start));
    ASSERT_TRUE(WaitUntil([&] { return Peer::Has(kStartSession, c.mode); }, 30000));
    // No Recorder yet: the controller is starting it (state 7).
    ASSERT_TRUE(WaitUntil([&] { return Shown(c.stop) && !Shown(c.start); }, 30000));
    ASSERT_NO_FATAL_FAILURE(StopClickedTwiceIsSentOnce(c.stop));
    // Its save request comes after the stop, which found no start under
    // way yet: the stop follows the answer, once, to the start it makes.
    ASSERT_TRUE(SaveAsked(c.mode));
    EXPECT_EQ(StopsAfterTheAnswer(), 1);
    // The controller reports the run it did not start.
    ASSERT_TRUE(Report(c.ended));
    EXPECT_TRUE(WaitUntil([&] { return Shown(c.start) && !Shown(c.stop); }, 30000));
  }
}

TEST(MainRunButtons, AStopEndsWithTheStartItWasForAndLeavesTheNextRunAlone) {
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  ASSERT_TRUE(Click("speedRecordNow"));
  ASSERT_TRUE(WaitUntil([] { return Peer::Has(kStartSession, 0); }, 30000));
  ASSERT_TRUE(WaitUntil([] { return Shown("speedRecordStop"); }, 30000));
  ASSERT_NO_FATAL_FAILURE(StopClickedTwiceIsSentOnce("speedRecordStop"));
  // The controller ends the start it was asked to stop.
  ASSERT_TRUE(Report(0x00));
  ASSERT_TRUE(WaitUntil([] { return Shown("speedRecordNow"); }, 30000));
  // Then the schedule's run: under way, it asks for the channels, and no
  // stop follows the answer.
  Peer::Got().clear();
  ASSERT_TRUE(Report(0x07));
  ASSERT_TRUE(SaveAsked(0));
  EXPECT_EQ(Count(kStopSession), 0);
}

TEST(MainRunButtons, RunButtonStaysDownWhileItsRunWorksAndAStopIsSentOnce) {
  const struct Case {
    const char* start;
    const char* stop;
    WPARAM mode;
    BYTE working;  // the run's state byte as the controller reports it
  } cases[] = {{"speedRecordNow", "speedRecordStop", 0, 0x03},
               {"speedPlayNow", "speedPlayStop", 100, 0x13}};
  Peer peer;
  Halvorn h;
  ASSERT_TRUE(h.Ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Peer::Got().clear();
    RecorderWindow recorder;
    ASSERT_TRUE(Click(c.start));
    ASSERT_TRUE(WaitUntil([&] { return Peer::Has(kStartSession, c.mode); }, 30000));
    ASSERT_TRUE(Report(c.working));
    ASSERT_TRUE(WaitUntil([&] { return Shown(c.stop) && !Shown(c.start); }, 30000));

    ASSERT_NO_FATAL_FAILURE(StopClickedTwiceIsSentOnce(c.stop));

    // The Recorder is gone while the window still shows the run: the stop
    // resets the state here without asking the controller.
    recorder.Close();
    if (c.mode != 0) {
      // A play stop held down does nothing; the run's next report
      // releases it.
      ASSERT_TRUE(Report(c.working));
    }
    ASSERT_TRUE(Click(c.stop));
    EXPECT_TRUE(WaitUntil([&] { return Shown(c.start) && !Shown(c.stop); }, 30000));
    EXPECT_EQ(Count(kStopSession), 1);
  }
}

TEST(MainRunButtons, AControllerNotRunningIsAskedForAndStartedFromTheProgramsFolder) {
  // No controller and no other Halvorn about.
  ASSERT_TRUE(
      WaitUntil([] { return !MainWindow() && !FindWindowA(nullptr, "Brindale Control"); }, 30000));
  // A folder with a blank in its name, and beside it a program that an
  // unquoted command line would start instead.
  Install in(AllFiles(), "run dir");
  WriteSettings(in, 0);
  CopyFileA((BinDir() + "StandInControl.exe").c_str(), in.Path("Pellomar.exe").c_str(), FALSE);
  const std::string impostor = GetCurrentDir() + "\\run.exe";
  CopyFileA((BinDir() + "StandInControl.exe").c_str(), impostor.c_str(), FALSE);
  WriteText(in.Path("data\\TezData.inx"),
            "[Data Types]\r\nnumberTypes=1\r\ntype1=1\r\n"
            "[1]\r\nname=News\r\nactive=1\r\nworkingDir=news\\\r\niniFile=news.inx\r\n");
  CreateDirectoryA(in.Path("data\\news").c_str(), nullptr);
  WriteText(in.Path("data\\news\\news.inx"), kItems);
  ProcessGuard p(StartHalvorn(in, "/DEBUG"));
  ASSERT_TRUE(WaitUntil([] { return MainWindow() && Shown("speedRecordNow") && Shown("chanBut1"); },
                        30000));

  std::string text;
  ASSERT_TRUE(Click("speedRecordNow"));
  HWND box = WaitForMessageBox(text, 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text, "Brindale Control isn't running!\rWould you like to run it now?");
  ASSERT_TRUE(Click(FindWindowExA(box, nullptr, "Button", "&Yes")));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(in.Path("started.txt")); }, 30000));
  WaitUntil([&] { return !ReadText(in.Path("started.txt")).empty(); }, 30000);
  EXPECT_EQ(ReadText(in.Path("started.txt")), in.Path("Pellomar.exe"));
  // The run is asked of the controller started: its stop takes Record
  // Now's place.
  EXPECT_TRUE(WaitUntil([] { return Shown("speedRecordStop"); }, 30000));
  if (HWND stand = FindWindowA("StandInControl", nullptr)) PostMessageA(stand, WM_CLOSE, 0, 0);
  PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  WaitUntil([&] { return WaitForSingleObject(p.process, 0) == WAIT_OBJECT_0; }, 30000);
}

TEST(MainRunButtons, RecorderStateStoredByARunningRecorderIsTakenAtStart) {
  // The Recorder's own states: 1 ready (no run), 2 run started, 3 recording;
  // taken (2 as 1, "run started") only while a Recorder window exists.
  const struct Case {
    const char* stored;
    bool recorder;
    bool working;
  } cases[] = {{"1", true, false}, {"2", true, true}, {"3", true, true}, {"3", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored ") + c.stored + (c.recorder ? "" : " without a Recorder"));
    Peer peer;
    std::unique_ptr<RecorderWindow> recorder(c.recorder ? new RecorderWindow : nullptr);
    Halvorn h(kItems, std::string("[Recorder]\r\nrecorderState=") + c.stored + "\r\n");
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && Shown("chanBut1"); }, 30000));
    // The item buttons are set after the run buttons, as the items load.
    // Items cannot be deleted while a run works.
    auto deletes = [] { return IsWindowEnabled(Control("btnDel")) != 0; };
    EXPECT_TRUE(WaitUntil([&] {
      return Shown("speedRecordStop") == c.working && Shown("speedRecordNow") == !c.working &&
             Shown("pnlRecPlayDisplay") == c.working && deletes() == !c.working;
    }, 30000));
    EXPECT_EQ(Shown("speedRecordStop"), c.working);
    EXPECT_EQ(Shown("speedRecordNow"), !c.working);
    EXPECT_EQ(Shown("pnlRecPlayDisplay"), c.working);
    EXPECT_EQ(deletes(), !c.working);
  }
}
