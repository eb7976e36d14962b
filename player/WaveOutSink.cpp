/*
 * Opens the wave-out device for one stream and feeds it interleaved 16-bit samples through three
 * rotating buffers. Samples go into slot 2. WriteBuffer runs every 32 frames: it holds back the
 * first buffer, queues the first two together, then queues one and waits for the oldest to return
 * before refilling it. The device callback signals a semaphore on which those waits sleep.
 */
#include "WaveOutSink.h"

#include <string.h>

#include "UserMessage.h"

namespace {

const DWORD kBufferWaitMs = 10000;

// Releases the semaphore for each returned buffer or close, so WaitDone wakes before its 50 ms
// poll.
void CALLBACK WaveOutDone(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  if (message == WOM_DONE || message == WOM_CLOSE)
    ReleaseSemaphore(reinterpret_cast<HANDLE>(instance), 1, nullptr);
}

}  // namespace

WaveOutSink::WaveOutSink(int channels, PlaybackShared* shared)
    : channels_(channels), shared_(shared) {
  for (int i = 0; i < 3; ++i) slot_[i] = &headers_[i];
}

WaveOutSink* WaveOutSink::Create(int channels, const FrameHeader& header,
                                 PlaybackShared* shared) {
  WaveOutSink* s = new WaveOutSink(channels, shared);
  // For stereo at 1152 samples a frame, both are 2*2*32*1152 = 147456 bytes; at 576 samples a
  // frame, bufferSize_ is half the capacity.
  s->bufferSize_ = channels * 2 * 32 * header.SamplesPerFrame();
  s->capacity_ = channels * 2 * 32 * 1152;
  WAVEFORMATEX& f = s->format_;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = header.SamplingRate();
  f.nAvgBytesPerSec = f.nSamplesPerSec * channels * 2;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.wBitsPerSample = 16;
  s->semaphore_ = CreateSemaphoreA(nullptr, 0, 1024, nullptr);
  // The second attempt comes after up to a second's wait, unless a stop is asked for.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) {
      // The retry waits a second, or until a stop is asked for.
      for (int waited = 0; waited < 1000 && !shared->stopRequested; waited += 50) Sleep(50);
      if (shared->stopRequested) break;
    }
    if (waveOutOpen(&s->device_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&WaveOutDone),
                    reinterpret_cast<DWORD_PTR>(s->semaphore_),
                    CALLBACK_FUNCTION | WAVE_ALLOWSYNC) == MMSYSERR_NOERROR)
      break;
    s->device_ = nullptr;
  }
  if (!s->device_) {
    delete s;
    ReportFailure(shared, "Could not open wave device.");
    return nullptr;
  }
  // Publishes the device so the player can pause, restart or reset it.
  if (shared->waveOut) *shared->waveOut = s->device_;
  for (WAVEHDR& h : s->headers_) {
    h.lpData = static_cast<LPSTR>(calloc(s->capacity_, 1));
    h.dwBufferLength = s->bufferSize_;
    h.dwUser = 0;
  }
  s->ResetPositions();
  return s;
}

void WaveOutSink::ReportFailure(PlaybackShared* shared, const char* text) {
  InterlockedExchange(&shared->inBox, 1);
  if (!shared->stopRequested)
    ShowUserMessage(shared->notify, text, "Audio playback error", MB_OK | MB_ICONERROR);
  InterlockedExchange(&shared->inBox, 0);
}

WaveOutSink::~WaveOutSink() {
  if (device_) {
    // A stop or failure drops what is queued; otherwise the held audio is played out.
    if (stopped_ || failed_ || shared_->stopRequested)
      waveOutReset(device_);
    else
      Flush();
    for (int i = 2; i >= 0; --i) WaitDone(slot_[i]);
    if (shared_->waveOut) *shared_->waveOut = nullptr;
    // Closing is retried up to 40 times, 256 ms apart, resetting whenever the device still plays.
    for (int tries = 0; tries < 40; ++tries) {
      if (waveOutClose(device_) != WAVERR_STILLPLAYING) break;
      waveOutReset(device_);
      Sleep(256);
    }
  }
  if (semaphore_) CloseHandle(semaphore_);
  for (WAVEHDR& h : headers_) free(h.lpData);
}

void WaveOutSink::Flush() {
  // primed_ 1 means slot 0 holds a full buffer not yet queued.
  if (primed_ == 1) Queue(slot_[0], slot_[0]->dwBufferLength);
  DWORD filled = Filled();
  if (frames_ > 0 || filled > 0) {
    // A short tail is padded with silence to a full buffer, for example 1000 filled bytes to
    // bufferSize_.
    DWORD length = filled > static_cast<DWORD>(bufferSize_) ? filled : bufferSize_;
    memset(slot_[2]->lpData + filled, 0, length - filled);
    Queue(slot_[2], length);
    Rotate();
  }
  primed_ = 0;
  frames_ = 0;
  ResetPositions();
}

void WaveOutSink::ResetPositions() {
  // Channel 0 starts at byte 0 and channel 1 at byte 2; each sample advances by 2 x channels.
  for (int c = 0; c < 2; ++c) position_[c] = 2 * c;
}

DWORD WaveOutSink::Filled() const {
  int most = 0;
  // Counts the furthest channel, e.g. stereo with channel 1 at 402 gives 400 bytes.
  for (int c = 0; c < channels_; ++c)
    if (position_[c] - 2 * c > most) most = position_[c] - 2 * c;
  return static_cast<DWORD>(most);
}

void WaveOutSink::Rotate() {
  // The filled buffer moves to slot 0, and the oldest becomes the new fill target.
  WAVEHDR* third = slot_[2];
  slot_[2] = slot_[1];
  slot_[1] = slot_[0];
  slot_[0] = third;
}

void WaveOutSink::Queue(WAVEHDR* h, DWORD length) {
  if (failed_) return;
  h->dwBufferLength = length;
  h->dwFlags = 0;
  if (waveOutPrepareHeader(device_, h, sizeof *h) != MMSYSERR_NOERROR) {
    failed_ = true;
    return;
  }
  // dwUser 1 marks a buffer the device holds, until WaitDone clears it.
  h->dwUser = 1;
  if (waveOutWrite(device_, h, sizeof *h) != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(device_, h, sizeof *h);
    h->dwUser = 0;
    failed_ = true;
  }
}

// Waits until the device has given the buffer back. A stop, or a device
// that keeps the buffer past the time limit (not counting pauses), is reset
// so that the buffer is never reused or freed while the device holds it.
void WaveOutSink::WaitDone(WAVEHDR* h) {
  if (!h->dwUser) return;
  volatile DWORD* flags = &h->dwFlags;
  DWORD waited = 0;
  bool reset = false;
  while (!(*flags & WHDR_DONE)) {
    if (!reset && (shared_->stopRequested || stopped_ || waited >= kBufferWaitMs)) {
      waveOutReset(device_);
      reset = true;
      waited = 0;
    } else if (reset && waited >= kBufferWaitMs) {
      break;
    }
    WaitForSingleObject(semaphore_, 50);
    // Paused time counts only after a reset.
    if (!shared_->paused || reset) waited += 50;
  }
  waveOutUnprepareHeader(device_, h, sizeof *h);
  h->dwUser = 0;
}

void WaveOutSink::WriteBuffer() {
  if (failed_ || ++frames_ < 32) return;
  frames_ = 0;
  slot_[2]->dwBufferLength = Filled();
  if (primed_ == 0) {
    primed_ = 1;
    Rotate();
  } else if (primed_ == 1) {
    primed_ = 2;
    Queue(slot_[0], slot_[0]->dwBufferLength);
    Rotate();
    Queue(slot_[0], slot_[0]->dwBufferLength);
  } else {
    Queue(slot_[2], slot_[2]->dwBufferLength);
    Rotate();
    // The buffer now in slot 2 is refilled next, so it must be back from the device first.
    if (!failed_) WaitDone(slot_[2]);
  }
  ResetPositions();
}

void WaveOutSink::Clear() {
  // The reset returns every queued buffer, so each WaitDone ends at once.
  waveOutReset(device_);
  for (WAVEHDR& h : headers_) {
    WaitDone(&h);
    memset(h.lpData, 0, capacity_);
  }
  ResetPositions();
  frames_ = 0;
  primed_ = 0;
}
