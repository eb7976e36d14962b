// A recording run of the real Recorder with TezHttpGet fetching the items
// from the local test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

#include "../recorder/RecorderByHand.h"
#include "MailSlot.h"

namespace {

std::string HttpItem(const std::string& path) {
  return "link=http://127.0.0.1:" + std::string(std::getenv("BRINDALE_HTTP_PORT")) + path +
         "\r\nrecStatus=1\r\nitemStatus=1\r\n";
}

// The run's item operators: TezHttpGet, with its extra settings, and the
// log peer.
void UseHttpGet(const RunFolder& run, const std::string& httpSettings = "") {
  run.Write("TezItemOperators.inx",
            "[Entry List]\r\nnumberEntries=2\r\nentry1=TezHttpGet.dll\r\nentry2=RecPeerLog.dll\r\n"
            "[TezHttpGet.dll]\r\nid=http\r\nidentifiers=http\r\n" +
                httpSettings + "[RecPeerLog.dll]\r\nid=log\r\nidentifiers=actLog\r\n");
}

}  // namespace

TEST(RecorderHttp, FetchedItemsPlayAndAFailedOneIsSkippedWithItsError) {
  ASSERT_NE(nullptr, std::getenv("BRINDALE_HTTP_PORT")) << "run under with_server.sh";
  RunFolder run("http");
  UseHttpGet(run);
  run.WriteWave("source\\a.wav", 1000, 0.2);
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteItems({HttpItem("/files/http/source/a.wav"), HttpItem("/files/http/source/none.wav"),
                  HttpItem("/redirect/302?to=/files/http/source/c.wav")});
  run.Run();

  const std::string items = "data\\news\\news.inx";
  EXPECT_EQ("4", run.Key(items, "1", "recStatus"));
  EXPECT_EQ("6", run.Key(items, "2", "recStatus"));
  EXPECT_EQ("Http error [404]: Link not found", run.Key(items, "2", "errorHint"));
  EXPECT_EQ("4", run.Key(items, "3", "recStatus"));
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {3000, 0.2}, {300, 0.2}}));
}

// An endless stream (an internet radio's address as an item) and a server
// that trickles each end as an item error with their hints, and the run
// goes on to record the next item. The library's bounds are short here.
TEST(RecorderHttp, ItemsWhoseFetchWouldNeverEndAreSkippedAndTheRunGoesOn) {
  ASSERT_NE(nullptr, std::getenv("BRINDALE_HTTP_PORT")) << "run under with_server.sh";
  RunFolder run("endless");
  UseHttpGet(run, "maxFetchTime=4000\r\nrateWindow=3000\r\n");
  run.WriteWave("source\\a.wav", 1000, 0.2);
  // Each address ends in a type the run takes (the server reads no "f").
  run.WriteItems({HttpItem("/endless?ms=1000&k=16384&f=radio.wav"),
                  HttpItem("/slow/100000?ms=300&k=1&f=b.wav"),
                  HttpItem("/files/endless/source/a.wav")});
  RunReports reports = run.Run();

  EXPECT_FALSE(reports.Has("TIMEOUT"));
  const std::string items = "data\\news\\news.inx";
  EXPECT_EQ("6", run.Key(items, "1", "recStatus"));
  EXPECT_EQ("Download took too long: over 4 seconds.", run.Key(items, "1", "errorHint"));
  EXPECT_EQ("6", run.Key(items, "2", "recStatus"));
  EXPECT_EQ("Download too slow: less than 1024 bytes in 3 seconds.",
            run.Key(items, "2", "errorHint"));
  EXPECT_EQ("4", run.Key(items, "3", "recStatus"));
  EXPECT_EQ(ReadRuns(run.Recording()), Runs({{100, 0.2}, {200, 0.2}, {1000, 0.2}, {300, 0.2}}));
}

TEST(RecorderHttp, AFetchedMpegItemIsDecodedIntoTheRecording) {
  ASSERT_NE(nullptr, std::getenv("BRINDALE_HTTP_PORT")) << "run under with_server.sh";
  RunFolder run("mpeg");
  UseHttpGet(run);
  run.WriteWave("source\\a.wav", 1000, 0.2);
  // tone.mp3 (one second of tone) is made in the working folder by the wrapper.
  run.WriteItems({HttpItem("/files/mpeg/source/a.wav"), HttpItem("/files/tone.mp3")});
  run.Run();

  // The fetched file has the temporary extension: it is played by its content.
  const std::string items = "data\\news\\news.inx";
  EXPECT_EQ("4", run.Key(items, "1", "recStatus"));
  EXPECT_EQ("4", run.Key(items, "2", "recStatus")) << run.Key(items, "2", "errorHint");
  const size_t frames = LeftSamples(run.Recording()).size();
  EXPECT_GE(frames, Frames(0.2 * 4 + 1.0));  // opening, greeting, a, the tone, closing
  EXPECT_LE(frames, Frames(0.2 * 4 + 1.08));
}

namespace {

// Closes the plug-in's shown window by the user's Escape key while the
// first fetch is in work; says whether it did.
struct CloseDuringFetch {
  const RunFolder& run;
  bool fetching = false;  // the fetch had not ended when the key went
  bool closed = false;    // the window no longer shows

  void operator()() {
    const std::string started = "NextItemOperator() : TezHttpGet.dll";
    HWND dialog = nullptr;
    for (int i = 0; i < 600 && !(dialog && IsWindowVisible(dialog) &&
                                 LogAt(run, started) != std::string::npos);
         ++i) {
      Sleep(50);
      dialog = FindWindowA(nullptr, "Brindale Http Get");
    }
    if (!dialog) return;
    for (int i = 0; i < 600 && GetForegroundWindow() != dialog; ++i) {
      SetForegroundWindow(dialog);
      Sleep(50);
    }
    const std::string log = run.Read("Recorder.log");
    fetching = log.find("Item Operator : Event == Stop.", log.find(started)) == std::string::npos;
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_ESCAPE;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    for (int i = 0; i < 600 && !closed; ++i) {
      Sleep(50);
      closed = !IsWindowVisible(dialog);
    }
  }
};

}  // namespace

TEST(RecorderHttp, AShownPlugInWindowClosedDuringAFetchLeavesTheRunToItsEnd) {
  ASSERT_NE(nullptr, std::getenv("BRINDALE_HTTP_PORT")) << "run under with_server.sh";
  RunFolder run("closed");
  UseHttpGet(run, "showDialog=1\r\n");
  run.WriteWave("source\\a.wav", 1000, 0.2);
  run.WriteWave("source\\c.wav", 3000, 0.2);
  // The first fetch takes ten seconds: the window is closed during it.
  run.WriteItems({HttpItem("/slow/100000?ms=100&k=1000"), HttpItem("/files/closed/source/a.wav"),
                  HttpItem("/files/closed/source/c.wav")});
  CloseDuringFetch closer{run};
  std::thread user(std::ref(closer));
  RunReports reports = run.Run();
  user.join();

  EXPECT_TRUE(closer.fetching);
  EXPECT_TRUE(closer.closed);
  EXPECT_FALSE(reports.Has("TIMEOUT"));
  EXPECT_EQ(reports.lines.back(), "EXIT 0");
  const std::string items = "data\\news\\news.inx";
  EXPECT_EQ("4", run.Key(items, "2", "recStatus"));
  EXPECT_EQ("4", run.Key(items, "3", "recStatus"));
  const SampleRuns recorded = ReadRuns(run.Recording());
  const auto a = std::find(recorded.begin(), recorded.end(), std::make_pair(1000, Frames(0.2)));
  ASSERT_NE(a, recorded.end());
  ASSERT_NE(a + 1, recorded.end());
  EXPECT_EQ(a[1], std::make_pair(3000, Frames(0.2)));
}

namespace {

// Waits until the text pane of a window of another process holds text.
bool PaneShows(HWND pane, const std::string& text) {
  for (int i = 0; i < 600; ++i) {
    char shown[8192] = "";
    DWORD_PTR length = 0;
    SendMessageTimeoutA(pane, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown),
                        SMTO_NORMAL, 5000, &length);
    if (std::string(shown).find(text) != std::string::npos) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace

// The user's "Get" in the shown window, while another plug-in fetches the
// run's item, answers nothing of the run's.
TEST(RecorderHttp, TheShownWindowsGetButtonMailsNothingToTheRun) {
  ASSERT_NE(nullptr, std::getenv("BRINDALE_HTTP_PORT")) << "run under with_server.sh";
  RunFolder run("getbutton");
  run.Write("TezItemOperators.inx",
            "[Entry List]\r\nnumberEntries=3\r\nentry1=TezHttpGet.dll\r\nentry2=RecPeerFetch.dll\r\n"
            "entry3=RecPeerLog.dll\r\n"
            "[TezHttpGet.dll]\r\nid=http\r\nidentifiers=http\r\nshowDialog=1\r\n"
            "[RecPeerFetch.dll]\r\nid=fetch\r\nidentifiers=peer\r\n"
            "[RecPeerLog.dll]\r\nid=log\r\nidentifiers=actLog\r\n");
  run.Write("RecPeerFetch.late", "the first fetch answers once RecPeerFetch.go exists");
  run.WriteWave("source\\c.wav", 3000, 0.2);
  run.WriteWave("source\\a.wav", 1000, 0.2);
  run.WriteItems({LinkItem("c.wav"), HttpItem("/files/getbutton/source/a.wav")});
  OpenedRecorder recorder(run);
  ASSERT_TRUE(recorder.Came());
  recorder.Start();
  EXPECT_TRUE(LogShows(run, "NextItemOperator() : RecPeerFetch.dll"));
  HWND dialog = FindWindowA(nullptr, "Brindale Http Get");
  EXPECT_TRUE(dialog && IsWindowVisible(dialog));
  // "Get" with an empty link: the window's own fetch fails at once.
  SendMessageA(GetDlgItem(dialog, 1002), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  PostMessageA(GetDlgItem(dialog, 1000), BM_CLICK, 0, 0);
  EXPECT_TRUE(PaneShows(GetDlgItem(dialog, 1003), "Error: "));
  // Mail written after the fetch's end is read after any of its mail.
  EXPECT_TRUE(MailRecorder(TEZ_MAIL_INTERNAL, TEZ_MSG_STATUS, 0, "the window's fetch has ended"));
  EXPECT_TRUE(LogShows(run, "the window's fetch has ended"));
  run.Write("RecPeerFetch.go", "");
  EXPECT_TRUE(LogShows(run, "RecordLoopFinished()"));
  EXPECT_TRUE(recorder.Quit());

  const std::string items = "data\\news\\news.inx";
  EXPECT_EQ("4", run.Key(items, "1", "recStatus"));
  EXPECT_EQ("4", run.Key(items, "2", "recStatus"));
  // Nothing of the window's fetch reached the run.
  EXPECT_EQ(0, LogCount(run, "Item Operator : Error"));
  EXPECT_EQ(0, LogCount(run, "Ignored, not from the library at work"));
  EXPECT_EQ(ReadRuns(run.Recording()),
            Runs({{100, 0.2}, {200, 0.2}, {3000, 0.2}, {1000, 0.2}, {300, 0.2}}));
}
