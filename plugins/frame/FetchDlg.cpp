/*
 * Implements the shared behaviour of fetch dialogs, with each concrete dialog supplying Start,
 * Stop, Finish, DropOutput, Abandon and CancelTransfer. A start is posted and then taken once from
 * the message queue. Data reports go through TakeData, and watch ticks through OnWatchTick; either
 * one can abandon the transfer, checking disk space, size, elapsed time and rate. A complete file
 * waits on the end timer before Succeed hands it to the item. EndPrevious and EndAtClose end
 * whatever operation m_working marks as in work.
 */
#include "FetchDlg.h"

#include "DataItem.h"
#include "IniManager.h"
#include "ItemOperatorFrame.h"
#include "MailMessage.h"

CFetchDlg::CFetchDlg(CItemOperatorFrame& frame, HWND parent, int paneId, int linkId,
                     int outputId)
    : CItemOperatorDlg(frame, parent, paneId), m_linkId(linkId), m_outputId(outputId) {}

void CFetchDlg::ExchangeFields(bool save) {
  if (save) {
    m_link = GetItemText(m_linkId);
    m_outputFile = GetItemText(m_outputId);
  } else {
    SetItemText(m_linkId, m_link);
    SetItemText(m_outputId, m_outputFile);
  }
}

LRESULT CFetchDlg::OnStartMessage(WPARAM, LPARAM) {
  // If PostStart ran twice, the second queued start message finds the flag already cleared, so
  // Start runs only once.
  if (!m_startPending) return 0;
  m_startPending = 0;
  Start();
  return 0;
}

LRESULT CFetchDlg::OnStopMessage(WPARAM, LPARAM) {
  Stop();
  return 0;
}

LRESULT CFetchDlg::OnStopButton(WPARAM, LPARAM) {
  // Stop is posted rather than called, so it runs from the message loop after any start already
  // queued.
  Post(WM_TEZ_OP_STOP);
  return 0;
}

void CFetchDlg::TakeItem(CDataItem* item) {
  m_item = item;
  // These are kept so that EndAtClose can put them back when the file never completed.
  m_itemTimes[0] = item->GetStartDownload();
  m_itemTimes[1] = item->GetFinishDownload();
  m_itemTimes[2] = item->GetLengthBytes();
}

void CFetchDlg::PostStart() {
  // The previous transfer's watch stops before a new start is queued, so a stale tick cannot
  // abandon the new operation.
  EndWatch();
  m_startPending = 1;
  Post(WM_TEZ_OP_START);
}

void CFetchDlg::EndPrevious() {
  if (!m_working) return;
  if (!m_ownFetch) {
    Stop();
    return;
  }
  m_working = 0;  // the control's closing events find nothing in work
  KillEndTimer();
  CancelTransfer();
}

void CFetchDlg::EndAtClose() {
  if (!m_working) return;
  // An armed end timer means the file is already complete, so closing hands it over now instead of
  // dropping it.
  if (m_endTimer) {
    KillEndTimer();
    Succeed();
    return;
  }
  m_working = 0;
  CancelTransfer();
  DropOutput();
  if (m_item) m_item->SetDownloadTimes(m_itemTimes[0], m_itemTimes[1], m_itemTimes[2]);
  m_item = nullptr;
  if (!m_ownFetch) MailEvent(TEZ_EVENT_STOP);
}

void CFetchDlg::Succeed() {
  if (m_item) {
    m_item->AddTempFile(nullptr);
    m_item->IncPlayableTempFiles();
  }
  Finish();
}

void CFetchDlg::OnTimer(UINT_PTR id) {
  if (id == kWatchTimerId) return OnWatchTick();
  if (id != kEndTimerId) return;
  KillEndTimer();
  Succeed();
}

void CFetchDlg::WatchTransfer(bool restartClock) {
  if (restartClock) m_fetchBegan = GetTickCount();
  m_received = 0;
  m_watch.Start(m_hwnd, m_bounds);
}

void CFetchDlg::EndWatch() { m_watch.Stop(m_hwnd); }

// A trickle moves bytes, so the idle time-outs never end it; an endless
// stream moves plenty.
void CFetchDlg::OnWatchTick() {
  // A tick left over after the operation ended, or after its end timer was armed, only stops the
  // watch.
  if (!m_watch.Running() || !m_working || m_endTimer) return EndWatch();
  const DWORD now = GetTickCount();
  std::string hint;
  // Unsigned subtraction survives tick-count wraparound: if it began at 0xFFFFFF00 and now is
  // 0x100, the elapsed time is 0x200.
  if (now - m_fetchBegan >= m_bounds.maxMs)
    hint = m_bounds.LongText();
  else if (m_watch.Slow(now, m_received, m_bounds))
    hint = m_bounds.SlowText("Download");
  if (hint.empty()) return;
  EndWatch();
  SetStatus("Error: " + hint);
  Abandon(hint);
}

void CFetchDlg::TakeData(int32_t received, int32_t total) {
  m_received = received;
  std::string hint;
  if (DiskShort())
    hint = kDiskShortHint;
  else if (received > m_bounds.maxBytes)
    hint = m_bounds.LargeText();
  // The disk check runs before the size check, so a short disk wins when both apply.
  if (hint.empty()) return ReportProgress(received, total);
  EndWatch();
  SetStatus("Error: " + hint);
  Abandon(hint);
}

void CFetchDlg::ArmEndTimer() {
  m_endTimer = SetTimer(m_hwnd, kEndTimerId, kEndTimerMs, nullptr);
}

void CFetchDlg::KillEndTimer() {
  if (m_endTimer) KillTimer(m_hwnd, kEndTimerId);
  m_endTimer = 0;
}

void CFetchDlg::ReportProgress(int32_t received, int32_t total) {
  const clock_t now = clock();
  // The check is strict: with the last report at 1000, a call at 1500 is skipped and one at 1501
  // reports.
  if (now - m_lastProgress <= kProgressEvery) return;
  m_progress[0] = 1;
  m_progress[1] = received;
  m_progress[2] = total;
  MailStatus(3, m_progress, "Downloading");
  SetStatus(FormatText("Received %d out of %d bytes.", m_progress[1], m_progress[2]));
  m_lastProgress = now;
}

void CFetchDlg::ReadLimits() {
  const int idle = m_frame.IndexInt("idleTimeout");
  // A missing, zero or negative setting falls back to the default.
  m_idleMs = idle > 0 ? static_cast<UINT>(idle) : kDefaultIdleMs;
  m_bounds.Read(m_frame);
  m_minFreeSpace = 0;
  if (CIniManager* ini = m_frame.Ini()) {
    const int mb = ini->GetInt(InCurrentDirectory("TezParam.inx").c_str(), "Notifications",
                               "minRecSpace");
    // The cast to 64 bits comes before the multiply, so 5000 MB gives 5,000,000,000 rather than
    // overflowing an int.
    if (mb > 0) m_minFreeSpace = static_cast<uint64_t>(mb) * 1000000u;
  }
}

bool CFetchDlg::DiskShort() const {
  char full[MAX_PATH];
  char* name = nullptr;
  DWORD n = GetFullPathNameA(m_outputFile.c_str(), MAX_PATH, full, &name);
  // When the path cannot be resolved, or the buffer is too small, the disk is not treated as
  // short, so the fetch goes on.
  if (!n || n >= MAX_PATH) return false;
  if (name) *name = '\0';  // the folder, with its trailing separator
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExA(full, &available, nullptr, nullptr)) return false;
  // Space equal to the minimum already counts as short; with no minimum, only a completely full
  // disk does.
  return available.QuadPart <= m_minFreeSpace;
}

bool FileSize32(const std::string& path, int32_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return false;
  // A 3 GB file has a high part of 0 and a low part of 0xC0000000, which is above the ceiling, so
  // its size is held to 0x7fffffff.
  size = info.nFileSizeHigh || info.nFileSizeLow > 0x7fffffff
             ? 0x7fffffff : static_cast<int32_t>(info.nFileSizeLow);
  return true;
}
