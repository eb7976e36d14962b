
// The player object playing through wave-out into the file sink, with a
// real notify window and a real trackbar.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "../../../tests/widgets/ImportHook.h"
#include "DecodeThread.h"
#include "StreamPlayer.h"
#include "TestKit.h"
#include "UserMessage.h"

namespace {

struct Message {
  UINT message;
  WPARAM w;
  LPARAM l;
  int thumb;  // the trackbar's position when the message came
};
std::vector<Message> received;

// A "play this" message of the caller, handled by the notify window.
const UINT kPlayThis = WM_APP + 7;
void (*onPlayThis)() = nullptr;

LRESULT CALLBACK NotifyProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kPlayThis && onPlayThis) {
    onPlayThis();
    return 1;
  }
  if (m == WM_PLAYER_NOTIFY || m == WM_PLAYER_FRAME || m == WM_PLAYER_SEEKED) {
    HWND trackbar = FindWindowExA(w, nullptr, TRACKBAR_CLASSA, nullptr);
    received.push_back({m, wp, lp, static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0))});
  }
  return DefWindowProcA(w, m, wp, lp);
}

bool Has(WPARAM notify) {
  for (const Message& m : received)
    if (m.message == WM_PLAYER_NOTIFY && m.w == notify) return true;
  return false;
}

std::vector<int> Frames() {
  std::vector<int> f;
  for (const Message& m : received)
    if (m.message == WM_PLAYER_FRAME) f.push_back(static_cast<int>(m.w));
  return f;
}

int LastFrame() { return Frames().empty() ? -1 : Frames().back(); }

// Handles the messages queued now.
void HandleQueued() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void Pump(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    HandleQueued();
    Sleep(5);
  }
}

template <typename F>
bool PumpUntil(F done, DWORD ms = 30000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Pump(10);
  }
  return true;
}

// Interleaved samples the decoder gives for a file.
std::vector<int16_t> Decoded(const char* path) { return DecodeFileToPcm(path).samples; }

// What the device recorded of the last playback (the file sink starts anew
// at every opening of the device), against what the decoder gives for the
// file.
testkit::Recording Played(const char* path, int channels) {
  return testkit::MatchRecording(testkit::ReadDeviceRecording(), Decoded(path), channels);
}

// The sample frames of interleaved stereo that are not silent.
std::vector<int16_t> Sounding(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> out;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2)
    if (stereo[i] || stereo[i + 1]) out.insert(out.end(), {stereo[i], stereo[i + 1]});
  return out;
}

// Holds this thread to one processor and keeps that one busy with a thread
// of its own, as a loaded machine may: this thread then often waits for the
// processor right after it has let another thread go.
class CrowdedProcessor {
 public:
  CrowdedProcessor()
      : mask_(SetThreadAffinityMask(GetCurrentThread(), 1)), busy_([this] {
          SetThreadAffinityMask(GetCurrentThread(), 1);
          while (!done_) {
          }
        }) {}
  ~CrowdedProcessor() {
    done_ = true;
    busy_.join();
    SetThreadAffinityMask(GetCurrentThread(), mask_);
  }

 private:
  DWORD_PTR mask_;
  std::atomic<bool> done_{false};
  std::thread busy_;
};

void Cut(const char* from, const char* to, size_t bytes) {
  std::vector<uint8_t> f = testkit::ReadFile(from);
  f.resize(std::min(bytes, f.size()));
  testkit::WriteFile(to, f.data(), f.size());
}

// Message boxes shown for real while it lives (the suite turns them off).
class BoxesShown {
 public:
  BoxesShown() {
    had_ = GetEnvironmentVariableA(kVariable, value_, sizeof value_) != 0;
    SetEnvironmentVariableA(kVariable, nullptr);
    SetUserMessagesEnabled(true);
  }
  ~BoxesShown() {
    if (had_) SetEnvironmentVariableA(kVariable, value_);
  }

 private:
  static constexpr const char* kVariable = "BRINDALE_NO_MESSAGE_BOXES";
  bool had_ = false;
  char value_[8] = {};
};

HWND Box(const char* caption) { return FindWindowA("#32770", caption); }

// Handles only what other threads send to this one until `done`; posted
// messages stay queued.
template <typename F>
bool HandleSentUntil(F done, DWORD ms = 30000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return true;
}

// Handles this process holds, from the system's list (Wine answers 0 to
// GetProcessHandleCount); 0 when the list cannot be had.
DWORD OwnHandles() {
  struct Entry {
    ULONG pid;
    BYTE type, flags;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  typedef LONG(WINAPI * Query)(ULONG, PVOID, ULONG, PULONG);
  Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<BYTE> buffer(1 << 16);
  for (int tries = 0; tries < 16; ++tries) {
    ULONG needed = 0;
    LONG status = query(16 /* handles */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) {
      ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
      const Entry* e = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
      DWORD own = 0;
      for (ULONG i = 0; i < count; ++i)
        if (e[i].pid == GetCurrentProcessId()) ++own;
      return own;
    }
    buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
  }
  return 0;
}

// A device that cannot be opened.
MMRESULT WINAPI RefusingOpen(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD) {
  return MMSYSERR_ALLOCATED;
}

// A device that takes the first three buffers and refuses the rest, at
// waveOutPrepareHeader or waveOutWrite (the same signature).
typedef MMRESULT(WINAPI* BufferCall)(HWAVEOUT, LPWAVEHDR, UINT);
BufferCall realBufferCall;
std::atomic<int> bufferCalls;
MMRESULT WINAPI RefusingFromTheFourth(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  if (++bufferCalls > 3) return MMSYSERR_NOMEM;
  return realBufferCall(device, header, size);
}

}  // namespace

class Playback : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetEnvironmentVariableA("BRINDALE_NO_MESSAGE_BOXES", "1");
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = NotifyProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SonavelTestNotify";
    RegisterClassA(&wc);
    // 48 kHz stereo at 128 kbit/s: 384-byte frames without padding.
    testkit::Pcm music = testkit::MakeSignal(48000, 12.0, {{{440, 0.3}}, {{1000, 0.3}}});
    ASSERT_TRUE(testkit::EncodeLayer2(music, "long48.mp2", 's', 128));
    Cut("long48.mp2", "f40.mp2", 40 * 384);
  }

  void SetUp() override {
    received.clear();
    notify_ = CreateWindowA("SonavelTestNotify", "sonavel test", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                            100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    trackbar_ = CreateWindowA(TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, notify_,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(notify_ && trackbar_);
    TakeUserMessages();
  }
  void TearDown() override {
    player_.Stop();
    Pump(50);
    DestroyWindow(notify_);
  }
  int TrackbarPos() { return static_cast<int>(SendMessageA(trackbar_, TBM_GETPOS, 0, 0)); }

  StreamPlayer player_;
  HWND notify_ = nullptr, trackbar_ = nullptr;
};

TEST_F(Playback, PlaysToTheEndAndTheDeviceGetsTheDecodedSamples) {
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  EXPECT_EQ(player_.TotalFrames(), 39);
  EXPECT_EQ(SendMessageA(trackbar_, TBM_GETRANGEMAX, 0, 0), 39);
  player_.Play();
  // The end is the thread's last message, posted once the device is closed.
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  // Play stops (and says so) before it starts; nothing stops after the start.
  ASSERT_EQ(received.front().w, WPARAM(PLAYER_NOTIFY_STOPPED));
  ASSERT_EQ(received[1].w, WPARAM(PLAYER_NOTIFY_STARTED));
  ASSERT_EQ(received[2].message, UINT(WM_PLAYER_SEEKED));
  EXPECT_EQ(received.back().w, WPARAM(PLAYER_NOTIFY_ENDED));
  received.erase(received.begin());
  EXPECT_FALSE(Has(PLAYER_NOTIFY_STOPPED));
  EXPECT_EQ(Frames(), (std::vector<int>{0, 16, 32, 39}));
  EXPECT_EQ(TrackbarPos(), 39);

  // 40 frames: one buffer of 32 and a second of 8, padded with silence.
  ASSERT_EQ(Decoded("f40.mp2").size(), 40u * 1152 * 2);
  testkit::Recording played = Played("f40.mp2", 2);
  EXPECT_TRUE(played.whole) << played.mismatch;
  EXPECT_GE(played.trailing, 24u * 1152);
}

// Stopped while playing, then again and again while paused: paused, the
// device holds what it has not played (the device of the tests plays faster
// than real time), so what a stop drops stays out of the recording. The
// stop raises its request before it lets a paused thread go, so the thread
// goes no further, even when the caller waits for the processor right after
// letting it go; that happens in some rounds, hence their number.
TEST_F(Playback, StopDiscardsQueuedAudioAndPostsNoEnd) {
  const std::vector<int16_t> decoded = Decoded("long48.mp2");
  CrowdedProcessor crowded;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const bool paused = round > 0;
    ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
    received.clear();
    player_.Play();
    // By frame 64 the first two buffers of 32 frames have gone to the device.
    ASSERT_TRUE(PumpUntil([] { return LastFrame() >= 64; }));
    size_t atStop = 0;
    if (paused) {
      player_.Pause();
      // The thread posts under the lock that a hold takes: with the hold
      // done, all it posted before the pause held it is queued.
      EXPECT_EQ(player_.HoldTrackbar(), 1);
      HandleQueued();
      atStop = testkit::MatchRecording(testkit::ReadDeviceRecording(), decoded, 2).matched;
    }
    received.clear();
    player_.Stop();
    // Posted once the decoding thread has ended, behind everything it posted.
    ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_STOPPED); }));
    EXPECT_FALSE(Has(PLAYER_NOTIFY_ENDED));
    EXPECT_EQ(TrackbarPos(), 0);
    testkit::Recording played = testkit::MatchRecording(testkit::ReadDeviceRecording(), decoded, 2);
    EXPECT_EQ(played.heard.size(), played.matched * 2) << "the file's first frames only: " << played.mismatch;
    if (paused) {
      EXPECT_EQ(LastFrame(), -1) << "the stopped thread went on";
      // The queued buffers are dropped: after the stop the device gets no
      // more than a few frames that were already on their way. (Wine adds
      // silence while the device runs idle until it is closed.)
      EXPECT_LT(played.matched - atStop, 16u * 1152);
    }
  }

  // The player plays again after a stop.
  received.clear();
  player_.Play();
  EXPECT_TRUE(PumpUntil([] { return Frames().size() >= 1; }));
}

// First frame reported after a carried-out seek, or -1.
int FrameAfterSeek() {
  bool seeked = false;
  for (const Message& m : received) {
    if (m.message == WM_PLAYER_SEEKED) seeked = true;
    else if (seeked && m.message == WM_PLAYER_FRAME) return static_cast<int>(m.w);
  }
  return -1;
}

// The last frame reported before the first carried-out seek, or `before`
// (the last one reported earlier) when none is.
int FrameBeforeSeek(int before) {
  for (const Message& m : received) {
    if (m.message == WM_PLAYER_SEEKED) break;
    if (m.message == WM_PLAYER_FRAME) before = static_cast<int>(m.w);
  }
  return before;
}

// The thumb's position once the first frame reported after a carried-out
// seek has reached it, or -1: the player posts the frame, the thumb's
// position and the seconds in that order.
int ThumbAfterSeek() {
  bool seeked = false, framed = false;
  for (const Message& m : received) {
    if (m.message == WM_PLAYER_SEEKED) seeked = true;
    else if (seeked && m.message == WM_PLAYER_FRAME) framed = true;
    else if (framed && m.message == WM_PLAYER_NOTIFY && m.w == PLAYER_NOTIFY_SECONDS) return m.thumb;
  }
  return -1;
}

TEST_F(Playback, SeekHoldSkipAndPause) {
  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  int step = player_.Step();
  ASSERT_EQ(step, player_.TotalFrames() / 32);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return LastFrame() >= 16; }));

  received.clear();
  EXPECT_NE(player_.SeekToFrame(100), 0);
  ASSERT_TRUE(PumpUntil([] { return ThumbAfterSeek() >= 0; }));
  EXPECT_EQ(FrameAfterSeek(), 100);
  // The thumb follows the decoding position.
  EXPECT_EQ(ThumbAfterSeek(), 100);

  // Held: the thumb stays while the position goes on.
  EXPECT_EQ(player_.HoldTrackbar(), 1);
  Pump(50);
  int held = TrackbarPos();
  int reached = LastFrame();
  ASSERT_TRUE(PumpUntil([reached] { return LastFrame() >= reached + 32; }));
  Pump(100);
  EXPECT_EQ(TrackbarPos(), held);

  received.clear();
  EXPECT_NE(player_.SeekToFrame(20), 0);  // following again
  ASSERT_TRUE(PumpUntil([] { return ThumbAfterSeek() >= 0; }));
  EXPECT_EQ(FrameAfterSeek(), 20);
  EXPECT_EQ(ThumbAfterSeek(), 20);

  // Skips go a step from the decoding position. That is at least the last
  // frame reported before the skip, and when the skip is carried out it
  // has not gone 16 frames past the last one reported then: every 16th
  // frame is.
  int seen = LastFrame();
  received.clear();
  player_.SkipForward();
  ASSERT_TRUE(PumpUntil([] { return FrameAfterSeek() >= 0; }));
  int forward = FrameAfterSeek();
  EXPECT_GE(forward, seen + step);
  EXPECT_LE(forward, FrameBeforeSeek(seen) + 16 + step);
  seen = LastFrame();
  ASSERT_GE(seen, forward);
  received.clear();
  player_.SkipBack();
  ASSERT_TRUE(PumpUntil([] { return FrameAfterSeek() >= 0; }));
  EXPECT_GE(FrameAfterSeek(), seen - step);
  EXPECT_LE(FrameAfterSeek(), FrameBeforeSeek(seen) + 16 - step);

  // A seek while paused returns at once and is carried out on resuming.
  player_.Pause();
  Pump(300);
  received.clear();
  EXPECT_NE(player_.SeekToFrame(60), 0);
  Pump(600);
  EXPECT_EQ(FrameAfterSeek(), -1);
  player_.Pause();
  ASSERT_TRUE(PumpUntil([] { return FrameAfterSeek() >= 0; }));
  EXPECT_EQ(FrameAfterSeek(), 60);
  EXPECT_FALSE(Has(PLAYER_NOTIFY_STARTED));
}

TEST_F(Playback, StepsAndSeekLimits) {
  struct Case {
    int frames, total, step;
  } cases[] = {{32, 31, 1}, {321, 320, 10}};
  for (const Case& c : cases) {
    testkit::Layer1Options o;
    o.bitRateIndex = 12;  // 384-byte frames at 48 kHz
    testkit::Pcm pcm = testkit::MakeSignal(48000, c.frames * 384 / 48000.0 + 0.001, {{{440, 0.3}}, {{660, 0.3}}});
    std::vector<uint8_t> file = testkit::WriteLayer1(pcm, o);
    ASSERT_EQ(file.size(), size_t(c.frames) * 384);
    ASSERT_TRUE(testkit::WriteFile("steps.mp1", file.data(), file.size()));
    ASSERT_EQ(player_.Open("steps.mp1", notify_, trackbar_), 1);
    EXPECT_EQ(player_.TotalFrames(), c.total);
    EXPECT_EQ(player_.Step(), c.step);
    EXPECT_EQ(SendMessageA(trackbar_, TBM_GETLINESIZE, 0, 0), c.step);
    EXPECT_EQ(player_.SeekToFrame(c.total), 1);
    EXPECT_EQ(player_.SeekToFrame(c.total + 1), c.total);
    EXPECT_EQ(player_.SeekToFrame(-1), c.total);
    EXPECT_EQ(player_.HoldTrackbar(), 1);
  }
  // After a stop the player is prepared and stopped: seeks and holds are
  // taken as there, but the skips need a reader, and the next play
  // prepares the file again and starts at the beginning.
  player_.Stop();
  Pump(100);
  received.clear();
  EXPECT_NE(player_.SeekToFrame(3), 0);
  EXPECT_EQ(player_.SeekToFrame(player_.TotalFrames() + 1), player_.TotalFrames());
  EXPECT_EQ(player_.HoldTrackbar(), 1);
  player_.SkipForward();
  player_.SkipBack();
  Pump(200);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(TrackbarPos(), 0);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return FrameAfterSeek() >= 0; }));
  EXPECT_EQ(FrameAfterSeek(), 0);
}

TEST_F(Playback, PauseThenPlayAfterTheEndPlaysAgain) {
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  received.clear();
  player_.Pause();
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  EXPECT_TRUE(Has(PLAYER_NOTIFY_STARTED));
  EXPECT_EQ(Frames(), (std::vector<int>{0, 16, 32, 39}));
}

// The lock the player shares with its decoding thread is its own: a mutex
// named "m" that is held elsewhere (here by the test, as another program
// might hold one) holds no playback up.
TEST_F(Playback, AMutexOfAnotherProgramHoldsNothingUp) {
  HANDLE other = CreateMutexA(nullptr, TRUE, "m");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  player_.Play();
  EXPECT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  EXPECT_EQ(Frames(), (std::vector<int>{0, 16, 32, 39}));
  ReleaseMutex(other);
  CloseHandle(other);
}

namespace {

// A device reset (a seek's or a stop's, which the decoding thread makes
// while it holds the lock it shares with the player), held until the test
// lets it go (once, when armed), while a HeldResets lives.
typedef MMRESULT(WINAPI* ResetCall)(HWAVEOUT);
ResetCall realReset;
std::atomic<bool> resetArmed{false};
HANDLE resetEntered, resetGo;
MMRESULT WINAPI HeldReset(HWAVEOUT device) {
  if (resetArmed.exchange(false)) {
    SetEvent(resetEntered);
    WaitForSingleObject(resetGo, 30000);
  }
  return realReset(device);
}

struct HeldResets {
  HeldResets() {
    realReset = hook.Original<ResetCall>();
    resetArmed = false;
    resetEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    resetGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~HeldResets() {
    CloseHandle(resetEntered);
    CloseHandle(resetGo);
  }
  ImportHook hook{"winmm.dll", "waveOutReset", reinterpret_cast<void*>(&HeldReset)};
};

}  // namespace

// A pause that comes while the decoding thread holds that lock holds the
// thread only once it has let the lock go: the player's calls that take it
// still answer while paused.
TEST_F(Playback, APauseInsideTheLockLeavesTheLockFree) {
  HeldResets held;
  ASSERT_TRUE(held.hook.Installed());
  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return LastFrame() >= 16; }));
  resetArmed = true;
  EXPECT_NE(player_.SeekToFrame(100), 0);
  ASSERT_EQ(WaitForSingleObject(resetEntered, 30000), WAIT_OBJECT_0);
  player_.Pause();
  SetEvent(resetGo);
  std::atomic<bool> answered{false};
  std::thread hold([&] { answered = player_.HoldTrackbar() == 1; });
  EXPECT_TRUE(PumpUntil([&] { return answered.load(); }))
      << "a call of the player waited for a thread paused inside the lock";
  player_.Pause();  // playing again, and the call answers whatever it waited for
  hold.join();
}

namespace {

// A device that keeps the third buffer written to it until it is reset,
// and notes whether that buffer was filled or written again meanwhile.
typedef MMRESULT(WINAPI* WriteCall)(HWAVEOUT, LPWAVEHDR, UINT);
WriteCall realWrite;
ResetCall realKeptReset;
int writes;
LPWAVEHDR kept;
std::vector<char> keptData;
bool keptTouched;
MMRESULT WINAPI KeepingWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  if (header == kept) keptTouched = true;
  if (++writes != 3) return realWrite(device, header, size);
  kept = header;
  keptData.assign(header->lpData, header->lpData + header->dwBufferLength);
  header->dwFlags |= WHDR_INQUEUE;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI GivingBackReset(HWAVEOUT device) {
  if (kept) {
    if (memcmp(kept->lpData, keptData.data(), keptData.size()) != 0) keptTouched = true;
    kept->dwFlags = (kept->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    kept = nullptr;
  }
  return realKeptReset(device);
}

}  // namespace

// A buffer that the device keeps past the wait for it is taken back by a
// reset of the device before it is filled again; the playback goes on.
TEST_F(Playback, ABufferTheDeviceKeepsIsTakenBackByAResetBeforeItIsFilledAgain) {
  ImportHook write("winmm.dll", "waveOutWrite", reinterpret_cast<void*>(&KeepingWrite));
  ImportHook reset("winmm.dll", "waveOutReset", reinterpret_cast<void*>(&GivingBackReset));
  ASSERT_TRUE(write.Installed());
  ASSERT_TRUE(reset.Installed());
  realWrite = write.Original<WriteCall>();
  realKeptReset = reset.Original<ResetCall>();
  writes = 0;
  kept = nullptr;
  keptTouched = false;
  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  player_.Play();
  // The wait for the kept buffer lasts its 10 s.
  EXPECT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  EXPECT_GT(writes, 3);
  EXPECT_EQ(kept, nullptr) << "the kept buffer was never taken back";
  EXPECT_FALSE(keptTouched) << "a buffer the device kept was filled or written again";
}

TEST_F(Playback, ASeekPastTheLastFrameEndsAsTheEndOfTheFileDoes) {
  // One small frame, then 200 large ones: the count guessed from the first
  // frame is far too high.
  testkit::Layer1Options small, large;
  small.bitRateIndex = 4;   // 128-byte frames at 48 kHz
  large.bitRateIndex = 12;  // 384-byte frames
  std::vector<uint8_t> file = testkit::WriteLayer1(
      testkit::MakeSignal(48000, 384 / 48000.0 + 0.001, {{{440, 0.3}}, {{660, 0.3}}}), small);
  ASSERT_EQ(file.size(), 128u);
  std::vector<uint8_t> rest = testkit::WriteLayer1(
      testkit::MakeSignal(48000, 200 * 384 / 48000.0 + 0.001, {{{440, 0.3}}, {{660, 0.3}}}),
      large);
  ASSERT_EQ(rest.size(), 200u * 384);
  file.insert(file.end(), rest.begin(), rest.end());
  ASSERT_TRUE(testkit::WriteFile("vbr.mp1", file.data(), file.size()));
  ASSERT_EQ(player_.Open("vbr.mp1", notify_, trackbar_), 1);
  ASSERT_GT(player_.TotalFrames(), 500);
  player_.Play();
  // Taken while the decoder waits for the device, long before its end.
  EXPECT_EQ(player_.SeekToFrame(500), 1);
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  EXPECT_EQ(LastFrame(), 200);
  EXPECT_EQ(TrackbarPos(), 200);
}

TEST_F(Playback, BadFilesAndPaths) {
  std::vector<uint8_t> junk(5000, 0x11);
  ASSERT_TRUE(testkit::WriteFile("junk.mp2", junk.data(), junk.size()));
  EXPECT_EQ(player_.Open("junk.mp2", notify_, trackbar_), 0);
  EXPECT_EQ(TakeUserMessages(), "File format error: No header found!");
  received.clear();
  player_.Play();
  Pump(200);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(player_.SeekToFrame(0), 0);
  EXPECT_EQ(player_.HoldTrackbar(), 0);
  EXPECT_EQ(player_.SetVolume(0xFFFF, 0xFFFF), 0);

  EXPECT_EQ(player_.Open("missing.mp2", notify_, trackbar_), 0);
  EXPECT_EQ(TakeUserMessages(),
            "Invalid handle: Error opening file: missing.mp2\nFile format error: No header found!");
  EXPECT_EQ(player_.GetDuration("missing.mp2"), 0);
  EXPECT_EQ(TakeUserMessages(),
            "Invalid handle: Error opening file: missing.mp2\nFile format error: No header found!");

  std::string longPath(1100, 'a');
  EXPECT_EQ(player_.Open(longPath.c_str(), notify_, trackbar_), 0);
  EXPECT_EQ(TakeUserMessages().substr(0, 35), "Invalid handle: Error opening file:");

  EXPECT_EQ(player_.GetDuration("junk.mp2"), 0);
  EXPECT_EQ(TakeUserMessages(), "File format error: No header found!");
  EXPECT_EQ(player_.GetFileInfo("junk.mp2"), nullptr);
  EXPECT_EQ(TakeUserMessages(), "File format error: Header is invalid or corrupt!");

  // No path at all is a file that cannot be opened.
  EXPECT_EQ(player_.GetDuration(nullptr), 0);
  EXPECT_EQ(TakeUserMessages(),
            "Invalid handle: Error opening file: \nFile format error: No header found!");
  EXPECT_EQ(player_.GetFileInfo(nullptr), nullptr);
  EXPECT_EQ(TakeUserMessages(),
            "Invalid handle: Error opening file: \nFile format error: Header is invalid or corrupt!");
}

TEST_F(Playback, ASeekThatWaitsForAGrowingFileLeavesTheMutexFree) {
  // 400 of the 500 frames are written; the decoding thread, paced by the
  // device, is still among them when it takes a seek to frame 480.
  std::vector<uint8_t> whole = testkit::ReadFile("long48.mp2");
  ASSERT_GT(whole.size(), 490u * 384);
  const size_t written = 400 * 384;
  DeleteFileA("held.mp2");
  ASSERT_TRUE(testkit::WriteFile("held.mp2", whole.data(), written));
  // The decoding thread with the record the player shares with it.
  PlaybackShared s;
  s.notify = notify_;
  s.mutex = CreateMutexA(nullptr, FALSE, nullptr);
  s.running = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  s.reader.reset(new FrameReader("held.mp2", static_cast<int64_t>(whole.size())));
  HWAVEOUT device = nullptr;
  s.waveOut = &device;
  s.seekRequested = 1;
  HANDLE thread = CreateThread(nullptr, 0, DecodeThread, &s, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(PumpUntil([] { return !Frames().empty(); }));

  // A seek beyond what is written: the thread waits for the writer.
  WaitForSingleObject(s.mutex, INFINITE);
  s.seekTarget = 480;
  s.seekRequested = 1;
  ReleaseMutex(s.mutex);
  EXPECT_TRUE(PumpUntil([&] { return s.seekRequested == 0; }));
  // Meanwhile the caller's operations get the mutex.
  DWORD got = WaitForSingleObject(s.mutex, 10000);
  EXPECT_EQ(got, WAIT_OBJECT_0) << "the seek held the mutex while it waited";
  if (got == WAIT_OBJECT_0) ReleaseMutex(s.mutex);

  // The writer comes: the seek is carried out.
  received.clear();
  HANDLE f = CreateFileA("held.mp2", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  SetFilePointer(f, 0, nullptr, FILE_END);
  DWORD n;
  WriteFile(f, whole.data() + written, static_cast<DWORD>(whole.size() - written), &n, nullptr);
  CloseHandle(f);
  EXPECT_TRUE(PumpUntil([] { return FrameAfterSeek() >= 0; }));
  EXPECT_EQ(FrameAfterSeek(), 480);

  WaitForSingleObject(s.mutex, INFINITE);
  s.stopRequested = 1;
  ReleaseMutex(s.mutex);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(s.running);
  CloseHandle(s.mutex);
}

TEST_F(Playback, DurationAndFileInfo) {
  EXPECT_EQ(player_.GetDuration("long48.mp2"), 12);
  PlayerFileInfo* info = player_.GetFileInfo("long48.mp2");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->durationSeconds, 12);
  EXPECT_STREQ(info->version, "MPEG-1");
  EXPECT_STREQ(info->layer, "Layer II");
  EXPECT_STREQ(info->bitRate, "128 kbit/s");
  EXPECT_STREQ(info->samplingRate, "48 kHz");
  EXPECT_STREQ(info->mode, "Stereo");
  EXPECT_EQ(info->frames, testkit::ReadFile("long48.mp2").size() / 384);
  EXPECT_EQ(info->crcPresent, 0);
  EXPECT_EQ(info->reserved, 0);
  delete info;
}

TEST_F(Playback, VolumeReachesOnlyAnActiveDevice) {
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  EXPECT_EQ(player_.SetVolume(0x1000, 0x1000), 0);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  // The earlier call changed nothing: the samples arrive at full level.
  testkit::Recording full = Played("f40.mp2", 2);
  EXPECT_TRUE(full.whole) << full.mismatch;

  // While the device is open the volume reaches it: the low word is the
  // left channel's level. Set at the first frame of 12 seconds, it holds
  // for the last quarter.
  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  received.clear();
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return !Frames().empty(); }));
  EXPECT_EQ(player_.SetVolume(0x4000, 0x8000), 0);  // MMSYSERR_NOERROR
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  // Without silence (Wine's and the padding) both end on the file's last
  // sounding frame.
  std::vector<int16_t> decoded = Sounding(Decoded("long48.mp2"));
  std::vector<int16_t> played = Sounding(testkit::ReadDeviceRecording());
  ASSERT_GE(played.size(), decoded.size() / 2);
  const size_t quarter = decoded.size() / 8 * 2;
  double in[2] = {0, 0}, out[2] = {0, 0};
  for (size_t i = 0; i < quarter; ++i) {
    in[i & 1] += std::abs(decoded[decoded.size() - quarter + i]);
    out[i & 1] += std::abs(played[played.size() - quarter + i]);
  }
  EXPECT_NEAR(out[0] / in[0], 0.5, 0.02);
  EXPECT_NEAR(out[1] / in[1], 0.25, 0.02);
}

TEST_F(Playback, GrowingFilePlaysWhileItIsWritten) {
  std::vector<uint8_t> whole = testkit::ReadFile("long48.mp2");
  DeleteFileA("growing.mp2");
  EXPECT_EQ(player_.OpenGrowing("growing.mp2", static_cast<int>(whole.size()), notify_, trackbar_), 1);
  EXPECT_EQ(player_.GetDuration("long48.mp2"), 0);
  std::thread writer([&] {
    HANDLE f = CreateFileA("growing.mp2", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
    for (size_t at = 0; at < whole.size(); at += 4000) {
      DWORD n;
      WriteFile(f, whole.data() + at, static_cast<DWORD>(std::min<size_t>(4000, whole.size() - at)), &n, nullptr);
      Sleep(100);
    }
    CloseHandle(f);
  });
  player_.Play();
  bool ended = PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); });
  writer.join();
  ASSERT_TRUE(ended);
  // The device runs dry while the file is still short.
  testkit::Recording played = Played("long48.mp2", 2);
  EXPECT_TRUE(played.whole) << "every frame, the last one too: " << played.mismatch;
}

TEST_F(Playback, LayerChangeMidStreamFitsTheBuffers) {
  // Layer I frames first (buffers sized for 32 of them), then Layer II.
  testkit::Pcm pcm = testkit::MakeSignal(48000, 0.5, {{{440, 0.3}}, {{1000, 0.3}}});
  testkit::Layer1Options o;
  o.bitRateIndex = 12;
  std::vector<uint8_t> file = testkit::WriteLayer1(pcm, o);
  std::vector<uint8_t> layer2 = testkit::ReadFile("long48.mp2");
  file.insert(file.end(), layer2.begin(), layer2.begin() + 100 * 384);
  ASSERT_TRUE(testkit::WriteFile("layers.mpa", file.data(), file.size()));
  ASSERT_EQ(player_.Open("layers.mpa", notify_, trackbar_), 1);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  testkit::Recording played = Played("layers.mpa", 2);
  EXPECT_TRUE(played.whole) << played.mismatch;
}

TEST_F(Playback, LowSamplingRateLayer2KeepsWholeFramesAndTimes) {
  // 24 kHz mono Layer II: 1152 samples and 48 ms per frame.
  testkit::Pcm pcm = testkit::MakeSignal(24000, 2.5, {{{440, 0.3}}});
  ASSERT_TRUE(testkit::EncodeLayer2(pcm, "lsf24.mp2", 'm', 64));
  Cut("lsf24.mp2", "lsf24x40.mp2", 40 * 384);  // 144 * 64000 / 24000 = 384 bytes a frame
  ASSERT_EQ(player_.Open("lsf24x40.mp2", notify_, trackbar_), 1);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  std::vector<int> seconds;
  for (const Message& m : received)
    if (m.message == WM_PLAYER_NOTIFY && m.w == PLAYER_NOTIFY_SECONDS) seconds.push_back(int(m.l));
  EXPECT_EQ(Frames(), (std::vector<int>{0, 16, 32, 39}));
  EXPECT_EQ(seconds, (std::vector<int>{0, 0, 1, 1}));  // 1.536 s and 1.872 s
  ASSERT_EQ(Decoded("lsf24x40.mp2").size(), 40u * 1152);
  testkit::Recording played = Played("lsf24x40.mp2", 1);
  EXPECT_TRUE(played.whole) << played.mismatch;
  // Two buffers of 32 whole frames: the second is 8 frames and silence.
  EXPECT_GE(played.trailing, 24u * 1152);
}

namespace {

// A caller that opens and plays a file, and what Open answered it.
struct OpeningCaller {
  StreamPlayer* player = nullptr;
  HWND notify = nullptr, trackbar = nullptr;
  int opened = -1;
};

// What the user does while one of the player's boxes runs its loop: opens
// and plays another file once, and closes every box.
OpeningCaller underBox;

void CALLBACK OpenAndPlayUnderTheBox(HWND, UINT, UINT_PTR, DWORD) {
  for (const char* caption : {"Invalid handle", "File format error"}) {
    HWND box = Box(caption);
    if (!box) continue;
    if (underBox.opened < 0) {
      underBox.opened = underBox.player->Open("long48.mp2", underBox.notify, underBox.trackbar);
      underBox.player->Play();
    }
    PostMessageA(box, WM_CLOSE, 0, 0);
  }
}

}  // namespace

// An Open or Play whose file cannot be opened shows boxes; the file opened
// and played under them plays whole, from its own reader, and stays
// prepared: the call that showed the boxes gives way.
TEST_F(Playback, AnOpenAndPlayUnderAnErrorBoxPlayTheirFileWhole) {
  const int lastFrame = static_cast<int>(Decoded("long48.mp2").size() / 2 / 1152) - 1;
  for (bool outerIsPlay : {false, true}) {
    SCOPED_TRACE(outerIsPlay ? "Play" : "Open");
    player_.Stop();
    if (outerIsPlay) {
      Cut("f40.mp2", "gone.mp2", 40 * 384);
      ASSERT_EQ(player_.Open("gone.mp2", notify_, trackbar_), 1);
      player_.Stop();  // prepared still, with the file closed
      ASSERT_TRUE(DeleteFileA("gone.mp2"));
    }
    underBox = OpeningCaller{&player_, notify_, trackbar_, -1};
    received.clear();
    BoxesShown shown;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, OpenAndPlayUnderTheBox);
    if (outerIsPlay)
      player_.Play();
    else
      EXPECT_EQ(player_.Open("missing.mp2", notify_, trackbar_), 0);
    KillTimer(nullptr, timer);
    ASSERT_EQ(underBox.opened, 1);
    ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
    EXPECT_EQ(LastFrame(), lastFrame);
    testkit::Recording played = Played("long48.mp2", 2);
    EXPECT_TRUE(played.whole) << played.mismatch;
    EXPECT_EQ(player_.TotalFrames(), static_cast<int>(testkit::ReadFile("long48.mp2").size() / 385));
    EXPECT_NE(player_.SeekToFrame(0), 0) << "the file that played is no longer prepared";
  }
}

// The box that a device failure shows on the decoding thread is owned by
// the notify window; a Stop, an Open or a Play closes it and lets the
// thread end by itself, so the owner is enabled again and nothing leaks.
TEST_F(Playback, StopOpenOrPlayUnderTheDeviceBoxCloseIt) {
  ImportHook hook("winmm.dll", "waveOutOpen", reinterpret_cast<void*>(&RefusingOpen));
  ASSERT_TRUE(hook.Installed());
  BoxesShown shown;
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  bool playing = false;
  DWORD handles = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    if (!playing) player_.Play();
    // The box disables its owner once it is made.
    ASSERT_TRUE(PumpUntil([this] { return Box("Audio playback error") && !IsWindowEnabled(notify_); }));
    switch (round % 3) {
      case 0: player_.Stop(); break;
      case 1: ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1); break;
      case 2: player_.Play(); break;
    }
    playing = round % 3 == 2;
    if (!playing) {
      EXPECT_EQ(Box("Audio playback error"), nullptr);
      ASSERT_TRUE(IsWindowEnabled(notify_)) << "the owner stays disabled";
    }
    if (round == 1) handles = OwnHandles();
  }
  player_.Stop();
  EXPECT_TRUE(IsWindowEnabled(notify_));
  DWORD now = OwnHandles();
  EXPECT_GT(handles, 0u);
  EXPECT_LE(now, handles + 2) << "from " << handles << " to " << now;
}

// A buffer the device refuses ends the playback as a device that cannot be
// opened does: one box, no end, nothing more decoded.
TEST_F(Playback, ADeviceThatRefusesABufferEndsThePlayback) {
  for (const char* call : {"waveOutPrepareHeader", "waveOutWrite"}) {
    SCOPED_TRACE(call);
    ImportHook hook("winmm.dll", call, reinterpret_cast<void*>(&RefusingFromTheFourth));
    ASSERT_TRUE(hook.Installed());
    realBufferCall = hook.Original<BufferCall>();
    bufferCalls = 0;
    ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
    TakeUserMessages();
    received.clear();
    player_.Play();
    std::string told;
    ASSERT_TRUE(PumpUntil([&] {
      told += TakeUserMessages();
      return !told.empty() || Has(PLAYER_NOTIFY_ENDED);
    }));
    // The stop waits for the thread: all it posted is queued before the stop's message.
    player_.Stop();
    ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_STOPPED); }));
    told += TakeUserMessages();
    EXPECT_EQ(told, "Audio playback error: Could not write to wave device.");
    EXPECT_FALSE(Has(PLAYER_NOTIFY_ENDED));
    // The fourth buffer goes at frame 128.
    EXPECT_LE(LastFrame(), 128);
  }
}

// Positions the thread posted wait in the trackbar thread's queue while
// another thread stops the player; the thumb ends at the start all the same.
TEST_F(Playback, AStopFromAnotherThreadLeavesTheThumbAtTheStart) {
  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return LastFrame() >= 16; }));
  MSG msg;
  ASSERT_TRUE(HandleSentUntil(
      [&] { return PeekMessageA(&msg, trackbar_, TBM_SETPOS, TBM_SETPOS, PM_NOREMOVE) != 0; }));
  ASSERT_NE(msg.lParam, 0);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    player_.Stop();
    stopped = true;
  });
  bool done = HandleSentUntil([&] { return stopped.load(); });
  stopper.join();
  ASSERT_TRUE(done);
  HandleQueued();
  EXPECT_EQ(TrackbarPos(), 0);
}

// The player's calls from two threads take turns. A worker plays and
// skips, seeks and holds while the window's thread stops, round after
// round: no call meets a reader or a lock that another call is making or
// freeing, and the player plays a file whole afterwards.
TEST_F(Playback, CallsFromTwoThreadsTakeTurns) {
  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  std::atomic<bool> done{false}, over{false};
  std::atomic<int> plays{0};
  std::thread worker([&] {
    while (!done) {
      player_.Play();
      ++plays;
      for (int i = 0; i < 50 && !done; ++i) {
        player_.SkipForward();
        player_.SkipBack();
        player_.SeekToFrame(i);
        player_.HoldTrackbar();
      }
    }
    over = true;
  });
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const int before = plays;
    // The worker's calls send to the trackbar, a window of this thread.
    EXPECT_TRUE(PumpUntil([&] { return plays > before; }));
    player_.Stop();
  }
  done = true;
  EXPECT_TRUE(PumpUntil([&] { return over.load(); }));
  worker.join();
  player_.Stop();
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  Pump(50);
  received.clear();
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }));
  EXPECT_EQ(Frames(), (std::vector<int>{0, 16, 32, 39}));
  testkit::Recording played = Played("f40.mp2", 2);
  EXPECT_TRUE(played.whole) << played.mismatch;
}

namespace {

// What a "play this" message does: opens and plays a file. Sent while a
// stop waits for the decoding thread, it runs inside the stop.
OpeningCaller playThis;

void OpenAndPlay() {
  SetEvent(resetGo);  // the stopped thread may end now
  playThis.opened = playThis.player->Open("long48.mp2", playThis.notify, playThis.trackbar);
  playThis.player->Play();
}

}  // namespace

// A playback started by a message that the caller's thread handles while
// a stop waits for the decoding thread is left to play: the stop ends only
// the thread it set out to end. The message comes while that thread,
// stopping, resets the device.
TEST_F(Playback, APlaybackStartedByAMessageSentDuringAStopPlaysOn) {
  HeldResets held;
  ASSERT_TRUE(held.hook.Installed());
  playThis = OpeningCaller{&player_, notify_, trackbar_, -1};
  onPlayThis = OpenAndPlay;
  const int lastFrame = static_cast<int>(Decoded("long48.mp2").size() / 2 / 1152) - 1;

  ASSERT_EQ(player_.Open("long48.mp2", notify_, trackbar_), 1);
  player_.Play();
  ASSERT_TRUE(PumpUntil([] { return LastFrame() >= 16; }));
  std::thread sender([this] {
    if (WaitForSingleObject(resetEntered, 30000) == WAIT_OBJECT_0) SendMessageA(notify_, kPlayThis, 0, 0);
  });
  resetArmed = true;
  received.clear();
  player_.Stop();
  sender.join();
  resetArmed = false;
  ASSERT_EQ(playThis.opened, 1);
  ASSERT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }))
      << "the playback started during the stop was cut short";
  EXPECT_EQ(LastFrame(), lastFrame);
  // Started once, and no stop was reported after the start.
  size_t started = received.size();
  for (size_t i = 0; i < received.size(); ++i) {
    const Message& m = received[i];
    if (m.message != WM_PLAYER_NOTIFY) continue;
    if (m.w == PLAYER_NOTIFY_STARTED) {
      EXPECT_EQ(started, received.size()) << "started twice";
      started = i;
    }
    if (m.w == PLAYER_NOTIFY_STOPPED) {
      EXPECT_EQ(started, received.size()) << "a stop after the start";
    }
  }
  EXPECT_LT(started, received.size());
  testkit::Recording played = Played("long48.mp2", 2);
  EXPECT_TRUE(played.whole) << played.mismatch;
  onPlayThis = nullptr;
}

namespace {

// A device whose close keeps answering that it still plays.
typedef MMRESULT(WINAPI* CloseCall)(HWAVEOUT);
std::atomic<int> closeCalls;
HWAVEOUT keptOpen;
MMRESULT WINAPI StillPlayingClose(HWAVEOUT device) {
  ++closeCalls;
  keptOpen = device;
  return WAVERR_STILLPLAYING;
}

}  // namespace

// The close of a device that keeps saying it still plays is tried 40
// times, about 10 s, then given up: the playback ends all the same.
TEST_F(Playback, ADeviceThatStaysPlayingIsClosedFortyTimesAtMost) {
  ImportHook hook("winmm.dll", "waveOutClose", reinterpret_cast<void*>(&StillPlayingClose));
  ASSERT_TRUE(hook.Installed());
  closeCalls = 0;
  ASSERT_EQ(player_.Open("f40.mp2", notify_, trackbar_), 1);
  player_.Play();
  EXPECT_TRUE(PumpUntil([] { return Has(PLAYER_NOTIFY_ENDED); }, 60000));
  EXPECT_EQ(closeCalls, 40);
  hook.Original<CloseCall>()(keptOpen);
}

// Outside a test the texts of the boxes are not kept; with the boxes off,
// only the last few are.
TEST(UserMessages, KeptOnlyWhileBoxesAreOffAndOnlyTheLast) {
  {
    BoxesShown shown;
    std::thread closer([] {
      DWORD start = GetTickCount();
      while (!Box("Shown once") && GetTickCount() - start < 30000) Sleep(10);
      PostMessageA(Box("Shown once"), WM_CLOSE, 0, 0);
    });
    ShowUserMessage(nullptr, "closed by the test", "Shown once", MB_OK);
    closer.join();
    EXPECT_EQ(TakeUserMessages(), "");
  }
  SetUserMessagesEnabled(false);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    std::string text = "message " + std::to_string(i);
    ShowUserMessage(nullptr, text.c_str(), "Off", MB_OK);
    if (i >= 24) expected += (expected.empty() ? "" : "\n") + std::string("Off: ") + text;
  }
  EXPECT_EQ(TakeUserMessages(), expected);
  EXPECT_EQ(TakeUserMessages(), "");
  SetUserMessagesEnabled(true);
}

TEST(SonavelDll, ExportsThePlayerObject) {
  HMODULE dll = LoadLibraryA("Sonavel.dll");
  ASSERT_NE(dll, nullptr);
  GetPlayerObjectProc get =
      reinterpret_cast<GetPlayerObjectProc>(reinterpret_cast<void*>(GetProcAddress(dll, "GetPlayerObject")));
  ASSERT_NE(get, nullptr);
  Player* p = get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(get(), p);
  EXPECT_EQ(p->IsDeviceAvailable(), 1);
  EXPECT_EQ(p->GetDuration("long48.mp2"), 12);

  // A caller built elsewhere reaches the operations by slot: 0 ends the
  // object, 1 plays.
#ifdef __i386__
  typedef void(__attribute__((thiscall)) * Slot)(Player*);
#else
  typedef void (*Slot)(Player*);
#endif
  Slot* slots = *reinterpret_cast<Slot**>(p);
  HWND notify = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(p->Open("long48.mp2", notify, nullptr), 1);
  auto notes = [notify] {
    std::vector<WPARAM> got;
    MSG msg;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 300) {
      while (PeekMessageA(&msg, notify, WM_PLAYER_NOTIFY, WM_PLAYER_NOTIFY, PM_REMOVE))
        got.push_back(msg.wParam);
      Sleep(10);
    }
    return got;
  };
  notes();
  slots[1](p);
  std::vector<WPARAM> played = notes();
  EXPECT_NE(std::find(played.begin(), played.end(), WPARAM(PLAYER_NOTIFY_STARTED)), played.end());
  slots[0](p);
  std::vector<WPARAM> ended = notes();
  EXPECT_NE(std::find(ended.begin(), ended.end(), WPARAM(PLAYER_NOTIFY_STOPPED)), ended.end());
  // The file is forgotten: nothing plays until one is opened again.
  p->Play();
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(p->SeekToFrame(0), 0);
  DestroyWindow(notify);
  FreeLibrary(dll);
}
