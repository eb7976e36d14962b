#include "StreamPlayer.h"

#include <commctrl.h>
#include <string.h>

#include <string>

#include "DecodeThread.h"
#include "UserMessage.h"

StreamPlayer::StreamPlayer() { shared_.running = CreateEventA(nullptr, TRUE, TRUE, nullptr); }

StreamPlayer::~StreamPlayer() {
  ReleasePlayback();
  if (shared_.mutex) CloseHandle(shared_.mutex);
  CloseHandle(shared_.running);
}

void StreamPlayer::Delete() {
  Stop();
  prepared_ = false;
  path_[0] = 0;
  notify_ = nullptr;
  trackbar_ = nullptr;
  shared_.notify = nullptr;
  shared_.trackbar = nullptr;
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
  if (call != calls_ || thread_) return false;
  prepared_ = p.prepared;
  shared_.notify = notify_;
  if (shared_.mutex) CloseHandle(shared_.mutex);
  shared_.mutex = CreateMutexA(nullptr, FALSE, nullptr);  // one playback per process
  shared_.stopRequested = 0;
  shared_.ended = 0;
  shared_.seekRequested = 0;
  shared_.seekTarget = 0;
  shared_.reader = std::move(p.reader);
  shared_.header = std::move(p.header);
  shared_.waveOut = &waveOut_;
  shared_.mono = 0;
  shared_.scaleFlag = 0;
  shared_.scale = 32768.0f;
  shared_.trackbar = trackbar_;
  shared_.trackbarFollowing = 1;
  shared_.outputKind = 0;
  if (!prepared_ || growing_) return true;

  header_ = *shared_.header;
  total_ = shared_.reader->TrackbarTotal(header_);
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
  Stop();
  const unsigned call = ++calls_;
  const bool fits = PathFits(path);
  Preparation p;
  if (fits) p = Build(path, growing, expectedSize, notify_);
  if (call != calls_ || thread_) return 0;
  growing_ = growing;
  expectedSize_ = expectedSize;
  trackbar_ = trackbar;
  if (fits)
    strcpy(path_, path);
  else
    path_[0] = 0;
  Install(p, call);
  notify_ = notify;
  shared_.notify = notify;
  return prepared_ ? 1 : 0;
}

void StreamPlayer::Resume() {
  outputActive_ = true;
  paused_ = false;
  shared_.paused = 0;
  if (waveOut_) waveOutRestart(waveOut_);
  SetEvent(shared_.running);
}

void StreamPlayer::Play() {
  if (!prepared_) return;
  if (paused_ && thread_ && !shared_.ended) {
    Resume();
  } else {
    Stop();
    const unsigned call = ++calls_;
    const std::string path(path_);
    Preparation p = Build(path.c_str(), growing_, expectedSize_, notify_);
    if (!Install(p, call) || !prepared_) return;
    shared_.stopRequested = 0;
    shared_.seekRequested = 1;
    SetEvent(shared_.running);
    thread_ = CreateThread(nullptr, 0, DecodeThread, &shared_, 0, &threadId_);
    if (!thread_) return;
    SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
    outputActive_ = true;
  }
  playing_ = true;
  if (notify_) PostMessageA(notify_, WM_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
}

// Waits up to `ms` for the decoding thread, handling meanwhile what other
// threads send to this one: a box of the thread, owned by a window of this
// one, disables and enables its owner so. Posted messages wait.
bool StreamPlayer::WaitForThread(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const DWORD spent = GetTickCount() - start;
    DWORD got = MsgWaitForMultipleObjects(1, &thread_, FALSE, spent >= ms ? 0 : ms - spent,
                                          QS_SENDMESSAGE);
    if (got == WAIT_OBJECT_0) return true;
    if (got != WAIT_OBJECT_0 + 1) return false;
  }
}

// Ends the decoding thread: a stop request that it takes at the next frame
// (or in a wait for the device), termination after 1000 ms. A box the
// thread shows is closed, never cut short: that would leave its owner
// disabled for good, and the sink unfreed.
void StreamPlayer::ReleasePlayback() {
  if (!thread_) return;
  SuspendThread(thread_);
  SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
  ResumeThread(thread_);
  // Raised before a paused thread is let go, so that it decodes and queues
  // nothing more, and before the mutex, so that a thread waiting inside a
  // seek for a growing file gives up and lets go of the mutex.
  shared_.stopRequested = 1;
  if (paused_) {
    paused_ = false;
    shared_.paused = 0;
    if (waveOut_) {
      waveOutReset(waveOut_);
      waveOutRestart(waveOut_);
    }
  }
  SetEvent(shared_.running);
  WaitForSingleObject(shared_.mutex, INFINITE);
  if (shared_.ended) {
    ReleaseMutex(shared_.mutex);
  } else {
    shared_.stopRequested = 1;
    ReleaseMutex(shared_.mutex);
    const DWORD kSliceMs = 50, kStopMs = 1000, kBoxMs = 30000;
    DWORD waited = 0, boxed = 0;
    while (!WaitForThread(kSliceMs)) {
      if (shared_.inBox && boxed < kBoxMs) {
        CloseUserMessages(threadId_);
        boxed += kSliceMs;
      } else if ((waited += kSliceMs) >= kStopMs || boxed >= kBoxMs) {
        TerminateThread(thread_, 2);
        if (shared_.inBox && shared_.notify) EnableWindow(shared_.notify, TRUE);
        if (waveOut_) {
          waveOutReset(waveOut_);
          waveOutClose(waveOut_);
          waveOut_ = nullptr;
        }
        break;
      }
    }
  }
  WaitForSingleObject(thread_, 1000);
  CloseHandle(thread_);
  thread_ = nullptr;
}

void StreamPlayer::Stop() {
  ++calls_;
  outputActive_ = false;
  seeking_ = false;
  ReleasePlayback();
  playing_ = false;
  paused_ = false;
  shared_.paused = 0;
  shared_.reader.reset();
  shared_.header.reset();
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
  if (shared_.mutex) {
    CloseHandle(shared_.mutex);
    shared_.mutex = nullptr;
  }
}

void StreamPlayer::Pause() {
  if (playing_) {
    playing_ = false;
    paused_ = true;
    if (prepared_) {
      shared_.paused = 1;
      ResetEvent(shared_.running);
      if (waveOut_) waveOutPause(waveOut_);
    } else if (MCIERROR error = mciSendStringA("pause sounder", nullptr, 0, nullptr)) {
      char text[256] = {};
      mciGetErrorStringA(error, text, sizeof text);
      ShowUserMessage(notify_, text, "Could not pause", MB_OK | MB_ICONWARNING);
    }
  } else if (paused_ && thread_) {
    Resume();
    playing_ = true;
  }
}

int StreamPlayer::CurrentFrame() {
  WaitForSingleObject(shared_.mutex, INFINITE);
  int n = shared_.reader->CurrentFrame();
  ReleaseMutex(shared_.mutex);
  return n;
}

void StreamPlayer::RequestSeek(int frame) {
  WaitForSingleObject(shared_.mutex, INFINITE);
  shared_.seekTarget = frame;
  shared_.seekRequested = 1;
  ReleaseMutex(shared_.mutex);
}

void StreamPlayer::SkipForward() {
  if (!shared_.reader || !shared_.mutex) return;
  int n = CurrentFrame();
  if (n + step_ >= total_) return;
  RequestSeek(n + step_);
}

void StreamPlayer::SkipBack() {
  if (!shared_.reader || !shared_.mutex) return;
  int n = CurrentFrame() - step_;
  RequestSeek(n < 0 ? 0 : n);
}

// A stopped player has no mutex (Stop closed it) and no thread to share with.
void StreamPlayer::LockShared() {
  if (shared_.mutex) WaitForSingleObject(shared_.mutex, INFINITE);
}

void StreamPlayer::UnlockShared() {
  if (shared_.mutex) ReleaseMutex(shared_.mutex);
}

int StreamPlayer::SeekToFrame(int frame) {
  if (!prepared_) return 0;
  if (frame < 0 || frame > total_) return total_;
  LockShared();
  shared_.seekTarget = frame;
  shared_.seekRequested = 1;
  shared_.trackbarFollowing = 1;
  UnlockShared();
  return 1;
}

int StreamPlayer::HoldTrackbar() {
  if (!prepared_) return 0;
  LockShared();
  shared_.trackbarFollowing = 0;
  UnlockShared();
  return 1;
}

int StreamPlayer::SetVolume(unsigned right, unsigned left) {
  if (!outputActive_ || !waveOut_) return 0;
  return waveOutSetVolume(waveOut_, (right << 16) + (left & 0xFFFF));
}

int StreamPlayer::GetDuration(const char* path) {
  if (growing_) return 0;
  FrameReader reader(path);
  FrameHeader header;
  if (!reader.ReadHeader(header)) {
    ShowUserMessage(notify_, "No header found!", "File format error", MB_OK | MB_ICONERROR);
    return 0;
  }
  return static_cast<int>(reader.FrameCount(header) * header.MsPerFrame() / 1000);
}

PlayerFileInfo* StreamPlayer::GetFileInfo(const char* path) {
  FrameReader reader(path);
  FrameHeader h;
  if (!reader.ReadHeader(h)) {
    ShowUserMessage(notify_, "Header is invalid or corrupt!", "File format error",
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
