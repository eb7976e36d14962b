// Bounds that end a transfer which would not end by itself: progress that
// falls under a floor over a sliding window (a server that trickles), and
// a ceiling on the time and the bytes of one fetch (a server that streams
// for ever). A silent server is left to the control's idle time-outs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

class CItemOperatorFrame;

// The timer of a dialog that looks at its transfer's progress.
constexpr UINT_PTR kWatchTimerId = 6175;

struct TransferBounds {
  // Less than 1 KB in a minute is no download: a modem's few KB a second
  // moves hundreds of times more.
  static constexpr int64_t kDefaultFloorBytes = 1024;
  static constexpr DWORD kDefaultWindowMs = 60000;
  // Two hours hold a whole night's run for one item; a real item on a
  // link of a few hundred kbit/s comes well within them.
  static constexpr DWORD kDefaultMaxMs = 2 * 60 * 60 * 1000;
  // Eighteen hours of 128 kbit/s audio, and below the 2 GB that the
  // controls' 32-bit byte counts and the item's length can hold.
  static constexpr int64_t kDefaultMaxBytes = int64_t(1) << 30;

  int64_t floorBytes = kDefaultFloorBytes;
  DWORD windowMs = kDefaultWindowMs;
  DWORD maxMs = kDefaultMaxMs;
  int64_t maxBytes = kDefaultMaxBytes;

  // The library's own keys of its index file section, each a positive
  // number or else the default: rateFloor (bytes), rateWindow (ms),
  // maxFetchTime (ms), maxFetchBytes (bytes).
  void Read(const CItemOperatorFrame& frame);
  // How often progress is looked at: a tenth of the shorter of the window
  // and the time ceiling, between 50 ms and a second.
  UINT TickMs() const;

  // The texts of a transfer ended by the bounds (what: "Download", ...).
  std::string SlowText(const char* what) const;
  std::string LongText() const;
  std::string LargeText() const;
};

// Progress over a sliding window: a sample at each tick of the window's
// watch timer (kWatchTimerId).
class CRateWatch {
 public:
  // A transfer starts from 0 bytes: the timer runs.
  void Start(HWND window, const TransferBounds& bounds);
  void Stop(HWND window);
  bool Running() const { return running_; }
  // Takes a sample; true when less than floorBytes moved over the last
  // windowMs (once the watch has run that long).
  bool Slow(DWORD now, int64_t bytes, const TransferBounds& bounds);

 private:
  bool running_ = false;
  std::deque<std::pair<DWORD, int64_t>> samples_;
};
