// Recording runs of the real Recorder.exe beside the test controller, with
// the real stand-in libraries and real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "MailSlot.h"
#include "RecorderByHand.h"

namespace {

// How many error reports of the run tell text.
int ErrorReports(const RunReports& reports, const std::string& text) {
  int n = 0;
  for (const std::string& line : reports.lines)
    n += line.rfind("M 6 0 ", 0) == 0 && line.find(text) != std::string::npos;
  return n;
}

}  // namespace

TEST(RecorderRun, FullRunRecordsOpeningItemsAndClosingInOrder) {
  RunFolder run("full");
  run.WriteWave("items\\a.wav", 1000, 0.3);
  run.WriteWave("items\\b.wav", 2000, 0.2, 22050, 1);  // converted on the way
  run.WriteWave("source\\c.wav", 3000, 0.25);
  run.WriteItems({LocalItem("a.wav") + "originalChannel=Pending\r\n", LocalItem("b.wav"),
                  LinkItem("c.wav")});
  RunReports reports = run.Run();

  // Registered, started, recording, every item worked, played and done, then ready.
  std::vector<std::string> order = {"W 7 0", "W 7 1", "W 1 2", "W 1 3"};
  // Three items, each with statuses 2, 3 and 4; item 2's last report is, for example,
  // ItemReport(4, 2).
  for (int item = 1; item <= 3; ++item)
    for (int status : {2, 3, 4}) order.push_back(ItemReport(status, item));
  order.push_back("W 1 1");
  int last = -1;
  for (const std::string& line : order) {
    // Find gives the first occurrence, and a missing line gives -1, which fails the
    // strictly-increasing check at once.
    const int at = reports.Find(line);
    ASSERT_GT(at, last) << line;
    last = at;
  }
  EXPECT_TRUE(reports.Has("M 4 1 4 0 0 0 0 |News"));  // channel done
  EXPECT_EQ(reports.lines.back(), "EXIT 0");

  // Every item section must end with recStatus 4 and have its finishPlay set.
  for (const char* section : {"1", "2", "3"}) {
    EXPECT_EQ(run.Key("data\\news\\news.inx", section, "recStatus"), "4") << section;
    EXPECT_NE(run.Key("data\\news\\news.inx", section, "finishPlay"), "-1") << section;
  }
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "originalChannel"), "Pending");
  EXPECT_EQ(run.Key("data\\TezData.inx", "1", "recordState"), "4");
  EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "recorderState"), "1");

  const std::string recording = run.Recording();
  ASSERT_FALSE(recording.empty());
  // The items come in list order between the opening and the closing. b.wav, written at 22050 Hz
  // mono, must come out as 0.2 s at 44.1 kHz like the others.
  EXPECT_EQ(ReadRuns(recording),
            Runs({{100, 0.2}, {200, 0.2}, {1000, 0.3}, {2000, 0.2}, {3000, 0.25}, {300, 0.2}}));
  // The log operator saw every item.
  const std::string log = run.Read("RecPeerLog.txt");
  // One newline per item in the log operator's file.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST(RecorderRun, StopDuringAnItemEndsTheRunWithWhatWasRecorded) {
  RunFolder run("stop");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("items\\long.wav", 2000, 4.0);
  run.WriteWave("items\\c.wav", 3000, 0.2);
  run.WriteItems({LocalItem("a.wav"), LocalItem("long.wav"), LocalItem("c.wav")});
  // The option string is passed on to the controller's command line.
  RunReports reports = run.Run("stop-on-play=2");

  EXPECT_TRUE(reports.Has("W 7 2"));
  EXPECT_TRUE(reports.Has(ItemReport(7, 2)));
  // Item 3 gets no report with status 2 and its section keeps recStatus 1.
  EXPECT_FALSE(reports.Has(ItemReport(2, 3)));
  // The final W 1 1 must come after item 2's status-7 report.
  EXPECT_GT(reports.Find("W 1 1"), reports.Find(ItemReport(7, 2)));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "4");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "7");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "3", "recStatus"), "1");
  // The medium holds what was recorded up to its last pause; no closing.
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}}));
  // No step ran twice after the stop.
  EXPECT_EQ(LogCount(run, "FinishRecordLoop_Media()"), 1);
}

TEST(RecorderRun, SkipEndsThePlayingItemAndTheRunGoesOn) {
  RunFolder run("skip");
  run.WriteWave("items\\long.wav", 2000, 4.0);
  run.WriteWave("items\\c.wav", 3000, 0.2);
  run.WriteItems({LocalItem("long.wav"), LocalItem("c.wav")});
  RunReports reports = run.Run("skip-on-play=1");

  EXPECT_TRUE(reports.Has("W 7 4"));
  EXPECT_TRUE(reports.Has(ItemReport(4, 2)));
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
  // The skipped item is cut short (to nothing when the skip came first);
  // the next item and the closing follow whole.
  const SampleRuns recorded = ReadRuns(run.Recording());
  // At least the two opening runs, the next item and the closing; the skipped item may leave no
  // run at all.
  ASSERT_GE(recorded.size(), 4u);
  for (const auto& part : recorded) {
    // Any run of 2000 must be shorter than the file's 176400 frames.
    if (part.first == 2000) {
      EXPECT_LT(part.second, Frames(4.0));
    }
  }
  const size_t n = recorded.size();
  // The last two runs must be c.wav and the closing, 8820 frames each, with nothing cut.
  EXPECT_EQ(recorded[n - 2], std::make_pair(3000, Frames(0.2)));
  EXPECT_EQ(recorded[n - 1], std::make_pair(300, Frames(0.2)));
}

TEST(RecorderRun, KillDuringARunStopsItAndEndsTheProgram) {
  RunFolder run("kill");
  run.WriteWave("items\\long.wav", 2000, 4.0);
  run.WriteWave("items\\c.wav", 3000, 0.2);
  run.WriteItems({LocalItem("long.wav"), LocalItem("c.wav")});
  RunReports reports = run.Run("kill-on-play=1");

  EXPECT_TRUE(reports.Has("W 7 3"));
  // W 1 1 must come after W 7 3.
  EXPECT_GT(reports.Find("W 1 1"), reports.Find("W 7 3"));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  // The playing item ends with recStatus 7 and the item after it keeps 1.
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "7");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "1");
}

TEST(RecorderRun, ItemInErrorIsSkippedAndTheNextOnePlays) {
  RunFolder run("error");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("source\\c.wav", 3000, 0.2);
  // missing.wav has no file in the source folder, so its fetch cannot succeed.
  run.WriteItems({LocalItem("a.wav"), LinkItem("missing.wav"), LinkItem("c.wav")});
  RunReports reports = run.Run();

  EXPECT_TRUE(reports.Has(ItemReport(6, 2)));
  // The failed item never reaches status 3, yet the item after it is done.
  EXPECT_FALSE(reports.Has(ItemReport(3, 2)));
  EXPECT_TRUE(reports.Has(ItemReport(4, 3)));
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "6");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "errorHint"), "File not found on the server.");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "3", "recStatus"), "4");
  // The failed item leaves no run between 1000 and 3000.
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {3000, 0.2}, {300, 0.2}}));
}

TEST(RecorderRun, MediaErrorHaltsTheRun) {
  RunFolder run("media");
  // A plain file named blocker means the output folder blocker\out cannot be created under it.
  run.Write("blocker", "a file where the medium wants a folder");
  run.SetParam("FileDisk", "outputFolder", "blocker\\out");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LocalItem("a.wav")});
  RunReports reports = run.Run();

  EXPECT_TRUE(reports.Has("W 6 0"));
  // At least one error report must carry the "Cannot create" text.
  EXPECT_GE(ErrorReports(reports, "Cannot create"), 1);
  EXPECT_FALSE(reports.Has("W 1 3"));
  EXPECT_NE(run.Key("TezParam.inx", "Recorder", "errorHint").find("Cannot create"),
            std::string::npos);
  // The item section keeps recStatus 1.
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "1");
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
}

TEST(RecorderRun, AMediaCallThatIsRefusedEndsTheRunWithAnError) {
  RunFolder run("refused");
  run.SetParam("FileDisk", "dllName", "RecPeerMedia.dll");  // takes no recording
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LocalItem("a.wav")});
  RunReports reports = run.Run();

  EXPECT_TRUE(reports.Has("W 6 0"));
  EXPECT_FALSE(reports.Has("W 1 3"));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  // The refusal must show in the Recorder's own log, and recorderState must still end at 1.
  EXPECT_NE(run.Read("Recorder.log").find("InitializeMedia() : the media library refused the call"),
            std::string::npos);
  EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "recorderState"), "1");
}

TEST(RecorderRun, TheItemLogGoesOnceWhenTheLineIsHungUp) {
  RunFolder run("hangup");
  run.SetParam("Recorder", "sendActivityLog", "1");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteWave("items\\d.wav", 4000, 0.2);
  // Only the fetched item needs the line: it comes up for its fetch.
  run.WriteItems({LocalItem("a.wav"), LinkItem("c.wav"), LocalItem("d.wav")});
  RunReports reports = run.Run();

  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "3", "recStatus"), "4");
  // Each state entry must appear exactly once: the line comes up once and goes down once, with one
  // log sent.
  EXPECT_EQ(LogCount(run, "State == Connected."), 1);
  EXPECT_EQ(LogCount(run, "State == Pre disconnect."), 1);
  EXPECT_EQ(LogCount(run, "PreDisconnect()"), 1);
  EXPECT_EQ(LogCount(run, "SendLogFinished()"), 1);
  EXPECT_EQ(LogCount(run, "State == Disconnected."), 1);
  EXPECT_EQ(LogCount(run, "RecordLoopFinished()"), 1);
}

TEST(RecorderRun, StartFailsWhenThePlaybackDeviceCannotBeSwitched) {
  RunFolder run("trap");
  run.SetParam("Recorder", "audioTrap", "1");  // this machine has no Brindale Wave Device
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LocalItem("a.wav")});
  RunReports reports = run.Run();

  EXPECT_TRUE(reports.Has("W 6 0"));
  // The run never gets as far as W 1 2.
  EXPECT_FALSE(reports.Has("W 1 2"));
  // The hint stored in TezParam.inx is the generic text, while the specific failure goes only to
  // Recorder.log.
  EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "errorHint"), "Internal error.");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "1");
  EXPECT_NE(run.Read("Recorder.log").find("Failed switching to Brindale wave device !!!"),
            std::string::npos);
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
}

TEST(RecorderRun, SecondStartDuringARunIsRefusedAndForeignPointersAreIgnored) {
  RunFolder run("twice");
  run.WriteWave("items\\a.wav", 1000, 0.5);
  run.WriteItems({LocalItem("a.wav")});
  // Both options go to the controller in one command line.
  RunReports reports = run.Run("start-twice bad-pointer");

  EXPECT_EQ(reports.Count("W 1 2"), 1);
  // The second start must add no second W 1 2 or W 1 3, and must not play the item a second time.
  EXPECT_EQ(reports.Count("W 1 3"), 1);
  EXPECT_EQ(reports.Count(ItemReport(3, 1)), 1);
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  const std::string log = run.Read("Recorder.log");
  EXPECT_NE(log.find("start refused"), std::string::npos);
  EXPECT_EQ(reports.Count("W 7 1"), 2);  // the second start came by mail
  EXPECT_NE(log.find("Record by window message 6269 ignored"), std::string::npos);
  // The single item appears once in the recording.
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.5}, {300, 0.2}}));
}

TEST(RecorderStart, RunsOnlyBesideTheControllerAndOnce) {
  RunFolder run("gate");
  const std::string program = "\"" + BinFolder() + "Recorder.exe\"";
  DWORD code = 1;
  ASSERT_TRUE(RunProcess(program, run.Path(), 20000, &code));  // ends by itself
  // Started alone, the program must leave no Recorder window behind.
  EXPECT_EQ(FindWindowA(nullptr, "Recorder"), nullptr);

  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  // With one already open, a second start must end within the 20 s limit and leave the first
  // window in place.
  EXPECT_TRUE(RunProcess(program, run.Path(), 20000, &code));  // a second one ends at once
  EXPECT_EQ(FindWindowA(nullptr, "Recorder"), recorder.Window());
  EXPECT_TRUE(recorder.Quit());
  // A quit by message must leave recorderState 1 in the settings.
  EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "recorderState"), "1");
}

TEST(RecorderStart, AUserDisconnectBetweenRunsSendsTheLogAndHangsUp) {
  RunFolder run("user-hangup");
  run.SetParam("Recorder", "sendActivityLog", "1");
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  // Posts WM_COMMAND with control id 1014 as wParam.
  recorder.Post(WM_COMMAND, 1014);  // Connect
  // LogShows waits about 30 s at most, so a line that never comes up fails here instead of
  // hanging.
  EXPECT_TRUE(LogShows(run, "State == Connected."));
  recorder.Post(WM_COMMAND, 1015);  // Disconnect
  EXPECT_TRUE(LogShows(run, "State == Disconnected."));
  EXPECT_TRUE(recorder.Quit());

  const std::string log = run.Read("Recorder.log");
  const size_t pre = log.find("State == Pre disconnect.");
  const size_t sent = log.find("SendLogFinished()");
  ASSERT_NE(pre, std::string::npos);
  ASSERT_NE(sent, std::string::npos);
  // The log must go after the pre-disconnect state and before the line reports Disconnected.
  EXPECT_LT(pre, sent);
  EXPECT_LT(sent, log.find("State == Disconnected."));
}

TEST(RecorderStart, ARunStartedByHandShowsTheChannelOperatorsStatusWithItsValue) {
  RunFolder run("by-hand");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LocalItem("a.wav")});
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  recorder.Start();
  // The run's end is known only from the log.
  EXPECT_TRUE(LogShows(run, "RecordLoopFinished()"));
  char shown[64] = "";
  // Reads the text of the dialog control with id 1035; at most 63 characters plus the terminator
  // fit in shown.
  GetDlgItemTextA(recorder.Window(), 1035, shown, sizeof shown);
  EXPECT_STREQ(shown, "Channel ready, 100");
  EXPECT_TRUE(recorder.Quit());
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "4");
}

TEST(RecorderStart, EveryUnusablePlugInIsLoggedAtStart) {
  RunFolder run("unusable");
  // No players at all, and an item operator list without RecPeerLog.dll.
  run.Write("TezPlayers.inx", "[Entry List]\r\nnumberEntries=0\r\n");
  run.Write("TezItemOperators.inx",
            "[Entry List]\r\nnumberEntries=1\r\nentry1=RecPeerFetch.dll\r\n"
            "[RecPeerFetch.dll]\r\nid=fetch\r\nidentifiers=peer\r\n");
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  EXPECT_TRUE(recorder.Quit());

  // The log operator is looked at although the wav player failed; the
  // medium is not.
  const std::string log = run.Read("Recorder.log");
  EXPECT_NE(log.find("Error loading WavPlayer DLL (format=wav, file=TezPlayers.inx): "
                     "m_pWavPlayer == NULL"),
            std::string::npos);
  EXPECT_NE(log.find("Error loading Log Operator DLL: "), std::string::npos);
  // The media library must not be reported as failing.
  EXPECT_EQ(log.find("Error loading Media DLL"), std::string::npos);
}

TEST(RecorderStart, LogFileSettingsAndDebugMessages) {
  struct Case {
    size_t oldSize;
    bool kept;
  };
  // An old log of 100000 bytes is expected to be kept and one of 100001 bytes replaced; each case
  // gets a fresh folder.
  for (const Case& c : {Case{100000, true}, Case{100001, false}}) {
    RunFolder run("debug");
    run.SetParam("FileDisk", "disabledFormats", "MP3, ,wav");
    std::string old(c.oldSize, 'x');
    // The first four bytes become OLD\n so the check can tell whether the old log survived.
    old.replace(0, 4, "OLD\n");
    run.Write("Recorder.log", old);

    OpenedRecorder recorder(run);
    ASSERT_TRUE(recorder.Came());
    recorder.Post(5577, 105);
    recorder.Post(5577, 205);
    // After these two posts the process must end by itself within a minute.
    EXPECT_EQ(WaitForSingleObject(recorder.Process(), 60000), WAIT_OBJECT_0);

    const std::string log = run.Read("Recorder.log");
    EXPECT_EQ(log.rfind("OLD\n", 0) == 0, c.kept) << c.oldSize;
    EXPECT_NE(log.find("*********  Log Started  **************"), std::string::npos);
    // The setting "MP3, ,wav" must be logged with total=2, so the blank entry does not count.
    EXPECT_NE(log.find("MP3, ,wav [total=2]"), std::string::npos);
    EXPECT_NE(log.find("state == eStateMachineState_Idle"), std::string::npos);
    EXPECT_NE(log.find("Force termiante"), std::string::npos);
    EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "recorderState"), "1");
  }
}

TEST(RecorderRun, StopWhileTheMediumOpensStopsTheMediumAndEndsTheRun) {
  RunFolder run("stopopening");
  run.SetParam("FileDisk", "dllName", "RecPeerMedia.dll");
  run.Write("RecPeerMedia.stop", "the medium answers only a stop");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LocalItem("a.wav")});
  // The stop goes out once the medium has taken the recording call, which
  // it never answers.
  RunReports reports = run.Run("stop-on-media-status");

  EXPECT_TRUE(reports.Has("W 7 2"));
  EXPECT_TRUE(reports.Has("W 1 1"));
  EXPECT_FALSE(reports.Has("W 1 3"));
  EXPECT_FALSE(reports.Has("W 6 0"));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  // The opening step goes on under the stop, straight to the medium's
  // stop, whose answer ends the run.
  std::vector<size_t> order;
  // Log positions of the steps that must come in this order; LogAt searches from 0, so each is its
  // first occurrence.
  for (const char* line : {"InitializeMedia()", "OnStop: state == 1",
                           "EditionHeader_MediaResume(): stop recording ",
                           "FinishRecordLoop_Media()", "RecordLoopFinished()"})
    order.push_back(LogAt(run, line));
  for (size_t i = 0; i < order.size(); ++i) {
    // A missing text fails with its index before the order is compared.
    ASSERT_NE(order[i], std::string::npos) << i;
    if (i) {
      EXPECT_GT(order[i], order[i - 1]) << i;
    }
  }
  // The opening music must never be played.
  EXPECT_EQ(LogAt(run, "EditionHeader_PlayMusic()"), std::string::npos);
  // The item and recorder state are left as they were before the run.
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "1");
  EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "recorderState"), "1");
}

TEST(RecorderRun, TheMediumsLateErrorAfterARefusedCallIsNotReportedTwice) {
  RunFolder run("lateerror");
  run.SetParam("FileDisk", "dllName", "RecPeerMedia.dll");
  run.Write("RecPeerMedia.late", "the medium refuses, then sends its error");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LocalItem("a.wav")});
  RunReports reports = run.Run("kill-on-error-text");

  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  // The refused call halts the run with one error; the medium's own error
  // comes after it with its text, and halts nothing more.
  EXPECT_EQ(reports.Count("W 6 0"), 1);
  EXPECT_EQ(ErrorReports(reports, "The medium failed late"), 1);
  // The later text is the one stored as the hint.
  EXPECT_EQ(run.Key("TezParam.inx", "Recorder", "errorHint"), "The medium failed late");
}

TEST(RecorderRun, StepsPostedOutOfTurnAreIgnoredAndTheRunGoesOn) {
  RunFolder run("stray");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("items\\b.wav", 2000, 0.2);
  run.WriteItems({LocalItem("a.wav"), LocalItem("b.wav")});
  RunReports reports = run.Run("stray-steps");

  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  // Exactly six stray steps are logged as ignored, while both items still play once each.
  EXPECT_EQ(LogCount(run, "out of turn ignored"), 6);
  EXPECT_EQ(reports.Count(ItemReport(3, 1)), 1);
  EXPECT_EQ(reports.Count(ItemReport(3, 2)), 1);
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {2000, 0.2}, {300, 0.2}}));
}

TEST(RecorderRun, ASecondPreDisconnectDoesNotLoseTheRunsNextStep) {
  RunFolder run("predisconnect");
  run.SetParam("Recorder", "sendActivityLog", "1");
  // The dialer reads its own settings file in the run folder.
  run.Write("TezRasDialer.inx", "[Line]\r\npreDisconnectTwice=1\r\n");
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteItems({LinkItem("c.wav")});
  RunReports reports = run.Run();

  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  EXPECT_TRUE(reports.Has("W 1 1"));
  EXPECT_EQ(LogCount(run, "State == Pre disconnect (external)."), 1);
  // The second pre-disconnect is logged as ignored once, and the log still goes only once.
  EXPECT_EQ(LogCount(run, "a hang-up is under way, ignored"), 1);
  EXPECT_EQ(LogCount(run, "SendLogFinished()"), 1);
  EXPECT_EQ(LogCount(run, "RecordLoopFinished()"), 1);
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "4");
}

TEST(RecorderRun, APreDisconnectWhileAnItemPlaysLeavesTheRunItsAnswer) {
  RunFolder run("predisconnect-play");
  run.SetParam("Recorder", "sendActivityLog", "1");
  run.Write("RecPeerLog.slow", "the log takes longer than the item plays");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("items\\b.wav", 2000, 0.2);
  run.WriteItems({LocalItem("a.wav"), LocalItem("b.wav")});
  RunReports reports = run.Run("predisconnect-on-play=1");

  // The controller must not log TIMEOUT while the slow log holds the run.
  EXPECT_FALSE(reports.Has("TIMEOUT"));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  EXPECT_EQ(LogCount(run, "State == Pre disconnect (external)."), 1);
  EXPECT_EQ(LogCount(run, "SendLogFinished()"), 1);
  // The item's end came while the log was sent: its play is finished
  // after the log went.
  const std::string log = run.Read("Recorder.log");
  // The item's stop must be logged before the log's end.
  EXPECT_LT(log.find("Item Player : Event == Stop."), log.find("SendLogFinished()"));
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "4");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {2000, 0.2}, {300, 0.2}}));
}

TEST(RecorderStart, ARunStartedWhileTheUsersHangUpSendsTheLogWaitsForItAndEnds) {
  RunFolder run("hangup-between");
  run.SetParam("Recorder", "sendActivityLog", "1");
  run.Write("RecPeerLog.slow", "the log takes three seconds");
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteItems({LinkItem("c.wav")});  // its fetch brings the line up, and its play down
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  recorder.Post(WM_COMMAND, 1014);  // Connect
  EXPECT_TRUE(LogShows(run, "State == Connected."));
  recorder.Post(WM_COMMAND, 1015);  // Disconnect: the log goes first
  EXPECT_TRUE(LogShows(run, "PreDisconnect()"));
  recorder.Start();  // Start while it goes
  EXPECT_TRUE(LogShows(run, "RecordLoopFinished()"));
  // Quit returns false unless the program ends within a minute.
  EXPECT_TRUE(recorder.Quit());

  EXPECT_EQ(LogCount(run, "SendLogFinished()"), 2);  // the user's hang-up and the run's
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "4");
  // Only the fetched item plays between the opening and the closing.
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {3000, 0.2}, {300, 0.2}}));
}

TEST(RecorderRun, StopAndKillTakenWhileTheStartIsQueuedCancelIt) {
  // Set window, Start, Stop and Kill, all posted while the Recorder starts;
  // then Set window, Start and Stop alone, the Kill coming after the Stop's
  // echo, once the queued Start has been taken.
  for (const char* commands : {"commands-at-window", "start-stop-at-window"}) {
    // Labels each failure with the option set that caused it.
    SCOPED_TRACE(commands);
    RunFolder run("queued");
    run.WriteWave("items\\a.wav", 1000, 0.2);
    run.WriteItems({LocalItem("a.wav")});
    RunReports reports = run.Run(commands);

    // Both W 7 2 and W 7 3 must appear, yet the run never reaches W 1 2.
    EXPECT_TRUE(reports.Has("W 7 2"));
    EXPECT_TRUE(reports.Has("W 7 3"));
    EXPECT_FALSE(reports.Has("W 1 2"));
    std::string lastState;
    // Keeps the last line with the "W 1 " prefix, which must be W 1 1.
    for (const std::string& line : reports.lines)
      if (line.rfind("W 1 ", 0) == 0) lastState = line;
    EXPECT_EQ(lastState, "W 1 1");
    EXPECT_EQ(reports.lines.back(), "EXIT 0");
    // The item is never touched.
    EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "1");
  }
}

TEST(RecorderRun, ARecorderWhoseControllerHasGoneEndsAfterItsRun) {
  RunFolder run("orphan");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("items\\b.wav", 2000, 0.2);
  run.WriteItems({LocalItem("a.wav"), LocalItem("b.wav")});
  // The controller leaves early, so its log ends with CONTROLLER EXITS rather than EXIT 0.
  RunReports first = run.Run("exit-on-play=1");
  ASSERT_EQ(first.lines.back(), "CONTROLLER EXITS");

  HWND window = FindWindowA(nullptr, "Recorder");
  // The Recorder may already have ended. If its window is still there, the test waits up to a
  // minute and kills the process only if it does not end.
  if (window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE recorder = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    ASSERT_NE(recorder, nullptr);
    const bool ended = WaitForSingleObject(recorder, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(recorder, 1);
    CloseHandle(recorder);
    EXPECT_TRUE(ended);
  }
  // The run went on to its end.
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {2000, 0.2}, {300, 0.2}}));

  // A new controller in the same folder records.
  run.WriteItems({LocalItem("a.wav"), LocalItem("b.wav")});
  RunReports second = run.Run();
  EXPECT_TRUE(second.Has("W 1 3"));
  EXPECT_EQ(second.lines.back(), "EXIT 0");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
}

TEST(RecorderRun, AFailedHangUpStopsTheRunAndKeepsWhatWasRecorded) {
  RunFolder run("hangup-fails");
  // The dialer is set so that every hang-up fails.
  run.Write("TezRasDialer.inx", "[Line]\r\nhangUpFails=1\r\n");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("source\\c.wav", 3000, 0.2);
  // The fetched item brings the line up; before its play the line is to go.
  run.WriteItems({LocalItem("a.wav"), LinkItem("c.wav")});
  RunReports reports = run.Run();

  EXPECT_GE(ErrorReports(reports, "The line could not be hung up."), 1);
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  // Item 2 is never played, and its recStatus must end anything but 4.
  EXPECT_FALSE(reports.Has(ItemReport(3, 2)));
  // The item played before the error is in the recording that the run
  // finished.
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "4");
  // The recording keeps the opening and item 1 but has no closing.
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}}));
  EXPECT_NE(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
}

TEST(RecorderStart, AStartAfterAnErrorHaltWaitsForThePlugInStillAtWork) {
  RunFolder run("halted");
  run.WriteWave("items\\long.wav", 2000, 4.0);
  run.WriteItems({LocalItem("long.wav")});
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  recorder.Start();
  EXPECT_TRUE(LogShows(run, "ItemPlay() : name=1"));
  // The medium fails while the item plays.
  ASSERT_TRUE(MailRecorder(TEZ_MAIL_MEDIA, TEZ_MSG_ERROR, 0, "The medium failed"));
  EXPECT_TRUE(LogShows(run, "OnErrorMessage()"));
  recorder.Start();
  // Waits for the second OnLoadChannels entry, the one that belongs to the new run.
  EXPECT_TRUE(LogShows(run, "OnLoadChannels()", 2));
  EXPECT_TRUE(recorder.Quit());

  // The halt stopped the player; the new run's channel list came after its
  // answer.
  const std::string log = run.Read("Recorder.log");
  const size_t halt = log.find("OnErrorMessage()");
  const size_t stopped = log.find("Item Player : Event == Stop.", halt);
  // Searching on from just past the first occurrence finds the second one.
  const size_t second = log.find("OnLoadChannels()", log.find("OnLoadChannels()") + 1);
  ASSERT_NE(second, std::string::npos);
  // stopped is searched only after the halt; if it is missing it is npos and the comparison fails.
  EXPECT_LT(stopped, second);
}

TEST(RecorderRun, AnItemOperatorsErrorFailsTheItemThatThePlugInLeftUnmarked) {
  RunFolder run("operator-error");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  // The link to mailerror.wav comes first, so its failure must not keep a.wav from playing.
  run.WriteItems({LinkItem("mailerror.wav"), LocalItem("a.wav")});
  RunReports reports = run.Run();

  // The item must fail with status 6 and never reach status 3.
  EXPECT_TRUE(reports.Has(ItemReport(6, 1)));
  EXPECT_FALSE(reports.Has(ItemReport(3, 1)));
  EXPECT_EQ(run.Key("data\\news\\news.inx", "1", "recStatus"), "6");
  EXPECT_EQ(run.Key("data\\news\\news.inx", "2", "recStatus"), "4");
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {300, 0.2}}));
}

TEST(RecorderRun, WithoutALevelSettingTheMasterLevelStaysAsItIs) {
  const char* sink = std::getenv("BRINDALE_WAVE_SINK");
  // The test needs the sink path from the environment.
  ASSERT_NE(sink, nullptr);
  // A path starting with '/' gets a Z: prefix.
  const std::string sinkPath = sink[0] == '/' ? std::string("Z:") + sink : std::string(sink);
  struct Case {
    const char* masterVolume;  // null: no setting
    int heard;
  } cases[] = {{nullptr, 1000}, {"0.5", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.masterVolume ? c.masterVolume : "no setting");
    RunFolder run("mixer");
    run.SetParam("FileDisk", "record2File", "0");  // the items go to the speaker
    run.SetParam("Recorder", "playOpening", "0");
    if (c.masterVolume) run.SetParam("Recorder", "masterVolume", c.masterVolume);
    run.WriteWave("items\\a.wav", 1000, 0.5);
    run.WriteItems({LocalItem("a.wav")});
    // Truncates the sink so only this case's output is counted.
    std::ofstream(sinkPath, std::ios::binary | std::ios::trunc).close();
    run.Run();

    std::ifstream in(sinkPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t frames = 0;
    // Reads the sink from byte 0 with no header skipped, taking each 4-byte frame's left sample.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      const int left = int16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
      // A sample within ±1 of the expected value counts as heard.
      frames += std::abs(left - c.heard) <= 1;
    }
    // At least 19845 frames, that is 0.45 s of the 0.5 s item.
    EXPECT_GE(frames, Frames(0.45));
  }
}

namespace {

// The channel's item file, as written by WriteItems.
const char kItems[] = "data\\news\\news.inx";

}  // namespace

TEST(RecorderStart, AStopOrSkipWhileTheLogGoesReachesThePlayingItem) {
  const struct {
    UINT command;
    const char* name;
    const char* first;   // the playing item's recStatus at the end
    const char* second;  // the next item's
  } cases[] = {{5807, "stop", "7", "1"}, {5808, "skip", "4", "4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFolder run("log-interrupted");
    run.SetParam("Recorder", "sendActivityLog", "1");
    // The log is held until the go file exists, which is created further down.
    run.Write("RecPeerLog.hold", "the log goes once RecPeerLog.go exists");
    // 60 s is long enough that the item is still playing when the command comes.
    run.WriteWave("items\\long.wav", 2000, 60.0);
    run.WriteWave("items\\b.wav", 3000, 0.2);
    run.WriteItems({LocalItem("long.wav"), LocalItem("b.wav")});
    OpenedRecorder recorder(run);
    ASSERT_TRUE(recorder.Came());
    recorder.Start();
    EXPECT_TRUE(LogShows(run, "ItemPlay() : name=1"));
    // The line is to go: the log goes first.
    EXPECT_TRUE(MailRecorder(TEZ_MAIL_DIALER, TEZ_MSG_EVENT, 11));
    EXPECT_TRUE(LogShows(run, "PreDisconnect()"));
    recorder.Post(c.command);
    // The item stops while the log is still on its way (the opening's two
    // parts stopped before it).
    EXPECT_TRUE(LogShows(run, "Item Player : Event == Stop.", 3));
    // The log has not gone yet when the item stops.
    EXPECT_EQ(LogCount(run, "SendLogFinished()"), 0);
    // Creating the go file releases the held log.
    run.Write("RecPeerLog.go", "");
    EXPECT_TRUE(LogShows(run, "RecordLoopFinished()"));
    EXPECT_TRUE(recorder.Quit());

    EXPECT_EQ(run.Key(kItems, "1", "recStatus"), c.first);
    // After a stop the next item is never reached; after a skip it plays to the end.
    EXPECT_EQ(run.Key(kItems, "2", "recStatus"), c.second);
  }
}

TEST(RecorderRun, ATerminateDuringARunFinishesTheMediumWithWhatWasRecorded) {
  RunFolder run("terminate");
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteWave("items\\long.wav", 2000, 60.0);
  run.WriteItems({LocalItem("a.wav"), LocalItem("long.wav")});
  // The controller's terminate comes while the second item plays.
  RunReports reports = run.Run("terminate-on-play=2");

  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  EXPECT_TRUE(reports.Has(ItemReport(7, 2)));
  // The run reported started is reported ended.
  EXPECT_GT(reports.Find("W 1 1"), reports.Find(ItemReport(3, 2)));
  EXPECT_EQ(run.Key(kItems, "1", "recStatus"), "4");
  EXPECT_EQ(run.Key(kItems, "2", "recStatus"), "7");
  // The recording holds the opening and item 1 only, with no closing.
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}}));
}

TEST(RecorderStart, AHangUpBetweenRunsThatFailsOrGoesUnansweredHoldsNoRun) {
  const struct {
    const char* line;
    bool stop;  // the run waits for the hang-up until a Stop
  } cases[] = {{"hangUpFails=1", false}, {"hangUpSilent=1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RunFolder run("hangup-held");
    // Writes the dialer settings for this case: either failing or unanswered hang-ups.
    run.Write("TezRasDialer.inx", std::string("[Line]\r\n") + c.line + "\r\n");
    run.WriteWave("items\\a.wav", 1000, 0.2);
    run.WriteItems({LocalItem("a.wav")});
    OpenedRecorder recorder(run);
    ASSERT_TRUE(recorder.Came());
    recorder.Post(WM_COMMAND, 1014);  // Connect
    EXPECT_TRUE(LogShows(run, "State == Connected."));
    EXPECT_TRUE(MailRecorder(TEZ_MAIL_DIALER, TEZ_MSG_EVENT, 11));  // the line is to go
    EXPECT_TRUE(LogShows(run, "PreDisconnect()"));
    // Only the failing case waits for the failure to be logged before the Start.
    if (!c.stop) {
      EXPECT_TRUE(LogShows(run, "The line could not be hung up."));
    }
    recorder.Start();
    if (c.stop) {
      // The silent case is stopped with 5807, the stop command of the earlier table, once the wait
      // is logged.
      EXPECT_TRUE(LogShows(run, "Step 5770 waits for the hang-up"));
      recorder.Post(5807);
    }
    EXPECT_TRUE(LogShows(run, "RecordLoopFinished()"));
    EXPECT_TRUE(recorder.Quit());

    // The wait and the stop under OnLoadChannels must appear only in the silent case.
    EXPECT_EQ(LogCount(run, "waits for the hang-up"), c.stop ? 1 : 0);
    EXPECT_EQ(LogCount(run, "OnLoadChannels(): stop recording"), c.stop ? 1 : 0);
  }
}

TEST(RecorderStart, AnOperatorsAnswerIsTakenOnlyFromTheLibraryAtWork) {
  RunFolder run("stray-mail");
  // The fetch holds its answer until the go file exists, so the strays below arrive while it is
  // still at work.
  run.Write("RecPeerFetch.late", "the fetch answers once RecPeerFetch.go exists");
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LinkItem("c.wav"), LocalItem("a.wav")});
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  recorder.Start();
  EXPECT_TRUE(LogShows(run, "NextItemOperator() : RecPeerFetch.dll"));
  {
    // Another library of the Recorder's fails and stops while the fetch
    // goes on.
    CMailSlot other;
    // Opens the Recorder's mailslot as a sender in the item operator category.
    EXPECT_TRUE(other.Initialize("\\\\.\\mailslot\\Brindale_Recorder_Mailslot",
                                 TEZ_MAIL_ITEM_OPERATOR, 1, nullptr));
    // Names kernel32 as the sender, a module other than the fetch library at work.
    other.NameSender(GetModuleHandleA("kernel32.dll"));
    other.SendMail(TEZ_MSG_ERROR, 0, "Bad URL: not an http address");
    other.SendMail(TEZ_MSG_EVENT, TEZ_EVENT_STOP);
  }
  // This internal status mail shows in the log once the Recorder has taken the mail sent before
  // it.
  EXPECT_TRUE(MailRecorder(TEZ_MAIL_INTERNAL, TEZ_MSG_STATUS, 0, "the strays are sent"));
  EXPECT_TRUE(LogShows(run, "the strays are sent"));
  run.Write("RecPeerFetch.go", "");
  EXPECT_TRUE(LogShows(run, "RecordLoopFinished()"));
  EXPECT_TRUE(recorder.Quit());

  // Both the stray error and the stray stop are ignored, and both items still finish.
  EXPECT_EQ(LogCount(run, "Ignored, not from the library at work"), 2);
  EXPECT_EQ(run.Key(kItems, "1", "recStatus"), "4");
  EXPECT_EQ(run.Key(kItems, "2", "recStatus"), "4");
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {3000, 0.2}, {1000, 0.2}, {300, 0.2}}));
}

TEST(RecorderRun, AnItemWhoseOperatorFailedToStartIsLeftOutWithItsHint) {
  RunFolder run("dead-operator");
  // With this file present, the fetch library's Initialize fails.
  run.Write("RecPeerFetch.dead", "its Initialize fails");
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteWave("items\\a.wav", 1000, 0.2);
  run.WriteItems({LinkItem("c.wav"), LocalItem("a.wav")});
  RunReports reports = run.Run();

  EXPECT_FALSE(reports.Has("TIMEOUT"));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  EXPECT_EQ(LogCount(run, "Failed to load operator RecPeerFetch.dll. Abort this item !"), 1);
  // The item left out keeps recStatus 1 and gets a generic hint, while item 2 still records.
  EXPECT_EQ(run.Key(kItems, "1", "recStatus"), "1");
  EXPECT_EQ(run.Key(kItems, "1", "errorHint"), "Internal software problem.");
  EXPECT_EQ(run.Key(kItems, "2", "recStatus"), "4");
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {300, 0.2}}));
}

TEST(RecorderStart, AHaltBetweenAnOperatorsAnswerAndItsStepLeavesNoPreDisconnectDue) {
  RunFolder run("halt-due");
  run.SetParam("Recorder", "sendActivityLog", "1");
  run.Write("RecPeerFetch.late", "the fetch answers once RecPeerFetch.go exists");
  // The medium's error is set to come just before the fetch's answer.
  run.Write("RecPeerFetch.mediafails", "the medium's error comes just before the answer");
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteItems({LinkItem("c.wav")});  // its fetch brings the line up
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  recorder.Start();
  EXPECT_TRUE(LogShows(run, "NextItemOperator() : RecPeerFetch.dll"));
  // The line is to go, after the fetch.
  EXPECT_TRUE(MailRecorder(TEZ_MAIL_DIALER, TEZ_MSG_EVENT, 11));
  // The pre-disconnect is put off until the operator's answer comes.
  EXPECT_TRUE(LogShows(run, "PreDisconnect() : after the item operator's answer"));
  run.Write("RecPeerFetch.go", "");
  EXPECT_TRUE(LogShows(run, "OnErrorMessage()"));
  // The user's Disconnect must still bring the line down after the halt.
  recorder.Post(WM_COMMAND, 1015);  // the user's Disconnect
  EXPECT_TRUE(LogShows(run, "State == Disconnected."));
  EXPECT_TRUE(recorder.Quit());

  // The answer was taken before the halt, which found no plug-in at work.
  const std::string log = run.Read("Recorder.log");
  // The operator's stop must come before the halt. No ended-plug-in message and no ignored hang-up
  // may appear.
  EXPECT_LT(log.find("Item Operator : Event == Stop."), log.find("OnErrorMessage()"));
  EXPECT_EQ(log.find("The halted run's plug-in has ended"), std::string::npos);
  EXPECT_EQ(log.find("a hang-up is under way, ignored"), std::string::npos);
}
