// The status dialog of a fetch plug-in: one link fetched into one output
// file at a time. It keeps the link and output fields, the progress the
// host is told of, and the end timer that hands a complete file to the
// item once the control has settled.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "ItemOperatorDlg.h"
#include "TransferWatch.h"

constexpr UINT_PTR kEndTimerId = 6171;
constexpr UINT kEndTimerMs = 3000;
constexpr clock_t kProgressEvery = 500;
// How long a server may stay silent during a fetch, unless the library's
// section of the index file sets idleTimeout (milliseconds).
constexpr UINT kDefaultIdleMs = 30000;
// The error hint of a fetch stopped for the free space kept for recording.
constexpr char kDiskShortHint[] = "Not enough disk space.";

// The entries that every fetch dialog's message map starts with (stopId:
// its stop button).
#define TEZ_FETCH_DLG_ENTRIES(Class, stopId)                 \
  TEZ_ITEM_OPERATOR_DLG_ENTRIES(Class),                      \
  TEZ_ON_MESSAGE(WM_TEZ_OP_START, &Class::OnStartMessage),   \
  TEZ_ON_MESSAGE(WM_TEZ_OP_STOP, &Class::OnStopMessage),     \
  TEZ_ON_COMMAND(stopId, &Class::OnStopButton)

class CFetchDlg : public CItemOperatorDlg {
 protected:
  // linkId, outputId: the dialog's link and output file fields.
  CFetchDlg(CItemOperatorFrame& frame, HWND parent, int paneId, int linkId, int outputId);

  // Starts the fetch of m_link into m_outputFile.
  virtual void Start() = 0;
  // Stops the operation at the user's or the host's word.
  virtual void Stop() = 0;
  // Ends the operation in work.
  virtual void Finish() = 0;
  // Removes what the operation in work has written so far.
  virtual void DropOutput() = 0;
  // Ends the transfer in work as an item error with this hint.
  virtual void Abandon(const std::string& hint) = 0;
  // Ends the control's transfer, if one runs.
  virtual void CancelTransfer() = 0;

  void ExchangeFields(bool save) override;
  // The end timer hands the file over; the watch timer looks at progress.
  void OnTimer(UINT_PTR id) override;
  LRESULT OnStartMessage(WPARAM, LPARAM);
  LRESULT OnStopMessage(WPARAM, LPARAM);
  LRESULT OnStopButton(WPARAM, LPARAM);

  // The item becomes the one in work; closing leaves it as taken here.
  void TakeItem(CDataItem* item);
  // Posts the start of the operation in work.
  void PostStart();
  // Makes way for a new operation: the one in work ends now, as its own
  // (a complete file is handed over, a transfer is stopped). The "get"
  // button's own fetch gives way without a word.
  void EndPrevious();
  // The dialog is going away: the operation in work ends with its stop,
  // its item as fetched when the file is complete, else as it was taken.
  void EndAtClose();
  // The file is complete: the item takes it as playable.
  void Succeed();
  void ArmEndTimer();
  void KillEndTimer();
  // Shows and mails the bytes so far, at most once in kProgressEvery.
  void ReportProgress(int32_t received, int32_t total);
  // Data of the transfer in work came: past a bound (the disk's kept
  // space, the size ceiling) the transfer is abandoned, else its progress
  // is reported.
  void TakeData(int32_t received, int32_t total);
  // Reads the bounds of the next fetch: the idle time-out, the rate floor
  // and ceilings, and the free space ([Notifications] minRecSpace,
  // millions of bytes) that a fetch leaves on the disk.
  void ReadLimits();
  // The transfer starts: its progress is watched against the rate floor
  // and its time against the ceiling, which runs on from the operation's
  // first transfer unless restartClock.
  void WatchTransfer(bool restartClock);
  // The transfer has ended: nothing is watched.
  void EndWatch();
  // True when the output file's disk has no more free space than a fetch
  // must leave.
  bool DiskShort() const;

  std::string m_link;
  std::string m_outputFile;
  int32_t m_start = 0;
  int32_t m_finish = 0;
  clock_t m_lastProgress = 0;
  int m_progress[3] = {1, 0, 0};
  int m_working = 0;  // between the start and the end of an operation
  UINT m_idleMs = kDefaultIdleMs;
  uint64_t m_minFreeSpace = 0;
  TransferBounds m_bounds;
  int m_ownFetch = 0;  // the operation in work is the "get" button's

 private:
  void OnWatchTick();

  int m_linkId;
  int m_outputId;
  // A start is posted and not yet taken: a start left queued by an
  // operation that gave way meanwhile finds none.
  int m_startPending = 0;
  int32_t m_itemTimes[3] = {0, 0, 0};  // the item's download times when taken
  CRateWatch m_watch;
  DWORD m_fetchBegan = 0;
  int64_t m_received = 0;  // the transfer's bytes so far
};

// The size of a file, held to 0x7fffffff; false when there is none.
bool FileSize32(const std::string& path, int32_t& size);
