#include "StreamPlayer.h"

#include <commctrl.h>
#include <string.h>

#include <string>

#include "DecodeThread.h"
#include "UserMessage.h"

namespace {

// Waits up to `ms` for the handle (a mutex is then held), handling
// meanwhile what other threads send to this one: a box of a decoding
// thread, owned by a window of this one, disables and enables its owner
// so, and a call of another thread may send to a trackbar of this one.
// Posted messages wait.
bool WaitHandlingSent(HANDLE handle, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    DWORD left = INFINITE;
    if (ms != INFINITE) {
      const DWORD spent = GetTickCount() - start;
      left = spent >= ms ? 0 : ms - spent;
    }
    const DWORD got = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED_0) return true;
    if (got != WAIT_OBJECT_0 + 1) return false;
  }
}

}  // namespace

StreamPlayer::CallLock::CallLock() : mutex_(CreateMutexA(nullptr, FALSE, nullptr)) {}

StreamPlayer::CallLock::~CallLock() { CloseHandle(mutex_); }

void StreamPlayer::CallLock::Enter() {
  WaitHandlingSent(mutex_, INFINITE);
  ++depth_;
}

void StreamPlayer::CallLock::Leave() {
  --depth_;
  ReleaseMutex(mutex_);
}

int StreamPlayer::CallLock::LeaveAll() {
  const int holds = depth_;
  depth_ = 0;
  for (int i = 0; i < holds; ++i) ReleaseMutex(mutex_);
  return holds;
}

void StreamPlayer::CallLock::Reenter(int holds) {
  for (int i = 0; i < holds; ++i) Enter();
}

class StreamPlayer::Turn {
 public:
  explicit Turn(StreamPlayer* p) : lock_(p->lock_) { lock_.Enter(); }
  ~Turn() { lock_.Leave(); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  CallLock& lock_;
};

class StreamPlayer::LetGo {
 public:
  explicit LetGo(StreamPlayer* p) : lock_(p->lock_), holds_(lock_.LeaveAll()) {}
  ~LetGo() { lock_.Reenter(holds_); }
  LetGo(const LetGo&) = delete;
  LetGo& operator=(const LetGo&) = delete;

 private:
  CallLock& lock_;
  int holds_;
};

StreamPlayer::Playback::Playback() {
  shared.mutex = CreateMutexA(nullptr, FALSE, nullptr);  // one playback per process
  shared.running = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  shared.waveOut = &device;
}

StreamPlayer::Playback::~Playback() {
  if (thread) CloseHandle(thread);
  CloseHandle(shared.mutex);
  CloseHandle(shared.running);
}

StreamPlayer::StreamPlayer() {}

StreamPlayer::~StreamPlayer() {
  if (!Running()) return;
  RequestStop(*current_, paused_);
  EndThread(*current_);
}

void StreamPlayer::Delete() {
  Turn turn(this);
  // A playback started while a stop waited stands against that stop, not
  // against the end of the object.
  do StopLocked();
  while (Running());
  prepared_ = false;
  path_[0] = 0;
  notify_ = nullptr;
  trackbar_ = nullptr;
}

bool StreamPlayer::PathFits(const char* path) {
  if (path && strlen(path) <= static_cast<size_t>(kMaxPath)) return true;
  std::string text = std::string("Error opening file: ") + (path ? path : "");
  ShowUserMessage(nullptr, text.c_str(), "Invalid handle", MB_OK);
  return false;
}

StreamPlayer::Preparation StreamPlayer::Build(const char* path, bool growing,
                                              int expectedSize, HWND owner) {
  Preparation p;
  if (!path || !path[0]) {
    // no file
  } else if (growing) {
    p.reader.reset(new FrameReader(path, expectedSize));
  } else {
    p.reader.reset(new FrameReader(path));
    p.header.reset(new FrameHeader);
  }
  if (growing && p.reader) {
    p.prepared = true;
  } else if (!p.header || !p.reader->ReadHeader(*p.header)) {
    ShowUserMessage(owner, "No header found!", "File format error", MB_OK | MB_ICONERROR);
  } else {
    p.prepared = true;
  }
  return p;
}

bool StreamPlayer::Install(Preparation& p, unsigned call) {
  // Another call came in under a box, or a thread plays: that state stands.
  if (call != calls_ || Running()) return false;
  prepared_ = p.prepared;
  current_.reset();
  if (!prepared_) return true;
  auto playback = std::make_shared<Playback>();
  PlaybackShared& s = playback->shared;
  s.notify = notify_;
  s.reader = std::move(p.reader);
  s.header = std::move(p.header);
  s.currentFrame = s.reader->CurrentFrame();
  s.trackbar = trackbar_;
  current_ = playback;
  if (growing_) return true;

  header_ = *s.header;
  total_ = s.reader->TrackbarTotal(header_);
  step_ = total_ < 32 ? 1 : total_ / 32;
  if (trackbar_) {
    SendMessageA(trackbar_, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(trackbar_, TBM_SETRANGEMAX, FALSE, total_);
    SendMessageA(trackbar_, TBM_SETPOS, TRUE, 0);
    SendMessageA(trackbar_, TBM_SETTICFREQ, total_ / 16, 0);
    SendMessageA(trackbar_, TBM_SETLINESIZE, 0, step_);
  }
  return true;
}

int StreamPlayer::Open(const char* path, HWND notify, HWND trackbar) {
  return OpenFile(path, false, 0, notify, trackbar);
}

int StreamPlayer::OpenGrowing(const char* path, int expectedSize, HWND notify, HWND trackbar) {
  return OpenFile(path, true, expectedSize, notify, trackbar);
}

int StreamPlayer::OpenFile(const char* path, bool growing, int expectedSize, HWND notify,
                           HWND trackbar) {
  Turn turn(this);
  StopLocked();
  const unsigned call = ++calls_;
  const HWND owner = notify_;
  bool fits;
  Preparation p;
  {
    LetGo boxes(this);
    fits = PathFits(path);
    if (fits) p = Build(path, growing, expectedSize, owner);
  }
  if (call != calls_ || Running()) return 0;
  growing_ = growing;
  expectedSize_ = expectedSize;
  trackbar_ = trackbar;
  if (fits)
    strcpy(path_, path);
  else
    path_[0] = 0;
  Install(p, call);
  notify_ = notify;
  if (current_) current_->shared.notify = notify;
  return prepared_ ? 1 : 0;
}

void StreamPlayer::Resume(Playback& p) {
  outputActive_ = true;
  paused_ = false;
  p.shared.paused = 0;
  if (p.device) waveOutRestart(p.device);
  SetEvent(p.shared.running);
}

void StreamPlayer::Play() {
  Turn turn(this);
  if (!prepared_) return;
  std::shared_ptr<Playback> playback = Running() ? current_ : nullptr;
  if (paused_ && playback && !playback->shared.ended) {
    Resume(*playback);
  } else {
    StopLocked();
    const unsigned call = ++calls_;
    const std::string path(path_);
    const bool growing = growing_;
    const int expectedSize = expectedSize_;
    const HWND owner = notify_;
    Preparation p;
    {
      LetGo boxes(this);
      p = Build(path.c_str(), growing, expectedSize, owner);
    }
    // Install may send to a trackbar of another thread, and a call of this
    // one can come in meanwhile.
    if (!Install(p, call) || !prepared_ || call != calls_ || Running()) return;
    playback = current_;
    playback->shared.seekRequested = 1;
    playback->thread = CreateThread(nullptr, 0, DecodeThread, &playback->shared, 0, &playback->threadId);
    if (!playback->thread) return;
    SetThreadPriority(playback->thread, THREAD_PRIORITY_ABOVE_NORMAL);
    outputActive_ = true;
  }
  playing_ = true;
  if (notify_) PostMessageA(notify_, WM_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
}

// Asks the decoding thread to stop at its next frame (or in a wait for the
// device), raised before a paused thread is let go so that it decodes and
// queues nothing more, and before the lock is taken, so that a thread
// waiting inside a seek for a growing file gives up and lets go of it.
void StreamPlayer::RequestStop(Playback& p, bool paused) {
  SuspendThread(p.thread);
  SetThreadPriority(p.thread, THREAD_PRIORITY_HIGHEST);
  ResumeThread(p.thread);
  p.shared.stopRequested = 1;
  if (paused) {
    p.shared.paused = 0;
    if (p.device) {
      waveOutReset(p.device);
      waveOutRestart(p.device);
    }
  }
  SetEvent(p.shared.running);
}

// Waits for the decoding thread of `p` to end, terminating it after 1000 ms.
// A box the thread shows is closed, never cut short: that would leave its
// owner disabled for good, and the sink unfreed.
void StreamPlayer::EndThread(Playback& p) {
  PlaybackShared& s = p.shared;
  WaitHandlingSent(s.mutex, INFINITE);
  const bool ended = s.ended != 0;
  if (!ended) s.stopRequested = 1;
  ReleaseMutex(s.mutex);
  if (!ended) {
    const DWORD kSliceMs = 50, kStopMs = 1000, kBoxMs = 30000;
    DWORD waited = 0, boxed = 0;
    while (!WaitHandlingSent(p.thread, kSliceMs)) {
      if (s.inBox && boxed < kBoxMs) {
        CloseUserMessages(p.threadId);
        boxed += kSliceMs;
      } else if ((waited += kSliceMs) >= kStopMs || boxed >= kBoxMs) {
        Terminate(p);
        break;
      }
    }
  }
  WaitHandlingSent(p.thread, 1000);
}

// Two stops may wait for one thread; it is terminated once.
void StreamPlayer::Terminate(Playback& p) {
  if (InterlockedExchange(&p.terminated, 1)) return;
  TerminateThread(p.thread, 2);
  if (p.shared.inBox && p.shared.notify) EnableWindow(p.shared.notify, TRUE);
  if (HWAVEOUT device = p.device) {
    waveOutReset(device);
    waveOutClose(device);
    p.device = nullptr;
  }
}

void StreamPlayer::Stop() {
  Turn turn(this);
  StopLocked();
}

void StreamPlayer::StopLocked() {
  const unsigned call = ++calls_;
  outputActive_ = false;
  seeking_ = false;
  const bool paused = paused_;
  playing_ = false;
  paused_ = false;
  if (Running()) {
    // Its own hold of the playback: a call made during the wait may
    // replace the player's.
    std::shared_ptr<Playback> playback = current_;
    RequestStop(*playback, paused);
    {
      LetGo wait(this);
      EndThread(*playback);
    }
    // A call made while this one waited stands: it stopped this playback
    // too, and may have started another one, left to play.
    if (call != calls_) return;
  }
  current_.reset();  // the reader, the header and the lock go with it
  if (trackbar_) {
    if (GetWindowThreadProcessId(trackbar_, nullptr) == GetCurrentThreadId()) {
      // Positions the thread posted before it ended must not move the thumb
      // after the stop.
      MSG stale;
      while (PeekMessageA(&stale, trackbar_, TBM_SETPOS, TBM_SETPOS, PM_REMOVE)) {
      }
      SendMessageA(trackbar_, TBM_SETPOS, TRUE, 0);
    } else {
      // Only the trackbar's own thread can take those back: the reset
      // follows them into its queue instead.
      PostMessageA(trackbar_, TBM_SETPOS, TRUE, 0);
    }
  }
  if (notify_) PostMessageA(notify_, WM_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
}

void StreamPlayer::Pause() {
  Turn turn(this);
  if (playing_) {
    playing_ = false;
    paused_ = true;
    if (prepared_) {
      if (Playback* p = current_.get()) {
        p->shared.paused = 1;
        ResetEvent(p->shared.running);
        if (p->device) waveOutPause(p->device);
      }
    } else if (MCIERROR error = mciSendStringA("pause sounder", nullptr, 0, nullptr)) {
      char text[256] = {};
      mciGetErrorStringA(error, text, sizeof text);
      const HWND owner = notify_;
      LetGo box(this);
      ShowUserMessage(owner, text, "Could not pause", MB_OK | MB_ICONWARNING);
    }
  } else if (paused_ && Running()) {
    Resume(*current_);
    playing_ = true;
  }
}

// The frame the decoding thread is at (the prepared file's first before it runs).
int StreamPlayer::CurrentFrame(Playback& p) {
  WaitForSingleObject(p.shared.mutex, INFINITE);
  int n = p.shared.currentFrame;
  ReleaseMutex(p.shared.mutex);
  return n;
}

void StreamPlayer::RequestSeek(Playback& p, int frame) {
  WaitForSingleObject(p.shared.mutex, INFINITE);
  p.shared.seekTarget = frame;
  p.shared.seekRequested = 1;
  ReleaseMutex(p.shared.mutex);
}

void StreamPlayer::SkipForward() {
  Turn turn(this);
  if (!current_) return;
  int n = CurrentFrame(*current_);
  if (n + step_ >= total_) return;
  RequestSeek(*current_, n + step_);
}

void StreamPlayer::SkipBack() {
  Turn turn(this);
  if (!current_) return;
  int n = CurrentFrame(*current_) - step_;
  RequestSeek(*current_, n < 0 ? 0 : n);
}

// A stopped player has no playback to share the request with.
int StreamPlayer::SeekToFrame(int frame) {
  Turn turn(this);
  if (!prepared_) return 0;
  if (frame < 0 || frame > total_) return total_;
  if (Playback* p = current_.get()) {
    WaitForSingleObject(p->shared.mutex, INFINITE);
    p->shared.seekTarget = frame;
    p->shared.seekRequested = 1;
    p->shared.trackbarFollowing = 1;
    ReleaseMutex(p->shared.mutex);
  }
  return 1;
}

int StreamPlayer::HoldTrackbar() {
  Turn turn(this);
  if (!prepared_) return 0;
  if (Playback* p = current_.get()) {
    WaitForSingleObject(p->shared.mutex, INFINITE);
    p->shared.trackbarFollowing = 0;
    ReleaseMutex(p->shared.mutex);
  }
  return 1;
}

int StreamPlayer::SetVolume(unsigned right, unsigned left) {
  Turn turn(this);
  if (!outputActive_ || !current_ || !current_->device) return 0;
  return waveOutSetVolume(current_->device, (right << 16) + (left & 0xFFFF));
}

int StreamPlayer::GetDuration(const char* path) {
  Turn turn(this);
  if (growing_) return 0;
  const HWND owner = notify_;
  LetGo boxes(this);
  FrameReader reader(path);
  FrameHeader header;
  if (!reader.ReadHeader(header)) {
    ShowUserMessage(owner, "No header found!", "File format error", MB_OK | MB_ICONERROR);
    return 0;
  }
  return static_cast<int>(reader.FrameCount(header) * header.MsPerFrame() / 1000);
}

PlayerFileInfo* StreamPlayer::GetFileInfo(const char* path) {
  Turn turn(this);
  const HWND owner = notify_;
  LetGo boxes(this);
  FrameReader reader(path);
  FrameHeader h;
  if (!reader.ReadHeader(h)) {
    ShowUserMessage(owner, "Header is invalid or corrupt!", "File format error",
                    MB_OK | MB_ICONERROR);
    return nullptr;
  }
  PlayerFileInfo* info = new PlayerFileInfo;
  int frames = reader.FrameCount(h);
  info->durationSeconds = static_cast<int32_t>(frames * h.MsPerFrame() / 1000);
  info->version = h.VersionText();
  info->layer = h.LayerText();
  info->bitRate = h.BitRateText();
  info->samplingRate = h.SamplingRateText();
  info->mode = h.ModeText();
  info->frames = static_cast<uint32_t>(frames);
  info->padding = h.paddingBit;
  info->crcPresent = h.HasCrc() ? 1 : 0;
  info->copyright = h.copyright;
  info->original = h.original;
  info->reserved = 0;
  return info;
}

int StreamPlayer::IsDeviceAvailable() {
  Turn turn(this);
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 16000;
  f.nAvgBytesPerSec = 64000;
  f.nBlockAlign = 4;
  f.wBitsPerSample = 16;
  HWAVEOUT device;
  if (waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL | WAVE_ALLOWSYNC) !=
      MMSYSERR_NOERROR)
    return 0;
  waveOutClose(device);
  return 1;
}
