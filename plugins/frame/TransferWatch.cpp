#include "TransferWatch.h"

#include <algorithm>

#include "ItemOperatorDlg.h"
#include "ItemOperatorFrame.h"

void TransferBounds::Read(const CItemOperatorFrame& frame) {
  const int floor = frame.IndexInt("rateFloor");
  const int window = frame.IndexInt("rateWindow");
  const int maxTime = frame.IndexInt("maxFetchTime");
  const int maxSize = frame.IndexInt("maxFetchBytes");
  floorBytes = floor > 0 ? floor : kDefaultFloorBytes;
  windowMs = window > 0 ? static_cast<DWORD>(window) : kDefaultWindowMs;
  maxMs = maxTime > 0 ? static_cast<DWORD>(maxTime) : kDefaultMaxMs;
  maxBytes = maxSize > 0 ? maxSize : kDefaultMaxBytes;
}

UINT TransferBounds::TickMs() const {
  const DWORD tenth = std::min(windowMs, maxMs) / 10;
  return static_cast<UINT>(std::min<DWORD>(1000, std::max<DWORD>(50, tenth)));
}

std::string TransferBounds::SlowText(const char* what) const {
  return FormatText("%s too slow: less than %lld bytes in %g seconds.", what,
                    static_cast<long long>(floorBytes), windowMs / 1000.0);
}

std::string TransferBounds::LongText() const {
  return FormatText("Download took too long: over %g seconds.", maxMs / 1000.0);
}

std::string TransferBounds::LargeText() const {
  return FormatText("Download too large: over %lld bytes.", static_cast<long long>(maxBytes));
}

void CRateWatch::Start(HWND window, const TransferBounds& bounds) {
  samples_.clear();
  samples_.emplace_back(GetTickCount(), 0);
  running_ = true;
  SetTimer(window, kWatchTimerId, bounds.TickMs(), nullptr);
}

void CRateWatch::Stop(HWND window) {
  if (running_) KillTimer(window, kWatchTimerId);
  running_ = false;
}

bool CRateWatch::Slow(DWORD now, int64_t bytes, const TransferBounds& bounds) {
  samples_.emplace_back(now, bytes);
  // The oldest sample kept is the latest one a whole window old.
  while (samples_.size() >= 2 && now - samples_[1].first >= bounds.windowMs)
    samples_.pop_front();
  const auto& oldest = samples_.front();
  return now - oldest.first >= bounds.windowMs && bytes - oldest.second < bounds.floorBytes;
}
