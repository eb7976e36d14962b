// The player object: prepares a file, runs one decoding thread per playback
// and carries the caller's requests to it through the shared record. Its
// operations may be called from several threads; they take turns.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <memory>

#include "FrameHeader.h"
#include "PlaybackShared.h"
#include "Player.h"

class StreamPlayer final : public Player {
 public:
  StreamPlayer();
  ~StreamPlayer();

  void Delete() override;
  void Play() override;
  int Open(const char* path, HWND notify, HWND trackbar) override;
  void Stop() override;
  void Pause() override;
  void SkipForward() override;
  void SkipBack() override;
  int SeekToFrame(int frame) override;
  int HoldTrackbar() override;
  int SetVolume(unsigned right, unsigned left) override;
  int GetDuration(const char* path) override;
  PlayerFileInfo* GetFileInfo(const char* path) override;
  int IsDeviceAvailable() override;
  int OpenGrowing(const char* path, int expectedSize, HWND notify, HWND trackbar) override;

  int TotalFrames() const { return total_; }
  int Step() const { return step_; }

 private:
  static const int kMaxPath = 1023;

  // A file's reader and first header, built before any of it is installed:
  // building may show a box, under which the caller's windows may open and
  // play another file.
  struct Preparation {
    std::unique_ptr<FrameReader> reader;
    std::unique_ptr<FrameHeader> header;
    bool prepared = false;
  };

  // A prepared file and the playback of it: the record its decoding thread
  // shares with the player (reader, header, lock, requests), made for that
  // thread alone. The player holds it, and so does every stop that waits
  // for the thread, so it is freed only once the thread is over.
  struct Playback {
    Playback();
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    PlaybackShared shared;
    HWAVEOUT device = nullptr;  // the sink opens the device into it
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    volatile LONG terminated = 0;
  };

  // The player's calls take turns under this lock. A call lets go of it
  // while it waits for a decoding thread or shows a box; a thread waiting
  // for it handles what other threads send it meanwhile (a call holding the
  // lock may send to a trackbar of the waiting thread).
  class CallLock {
   public:
    CallLock();
    ~CallLock();
    void Enter();
    void Leave();
    // Lets go of every hold this thread has; Reenter takes them back.
    int LeaveAll();
    void Reenter(int holds);

   private:
    HANDLE mutex_;
    int depth_ = 0;  // holds of the owning thread
  };
  class Turn;     // a call's hold of the lock
  class LetGo;    // the lock let go for a wait or a box

  int OpenFile(const char* path, bool growing, int expectedSize, HWND notify, HWND trackbar);
  bool PathFits(const char* path);
  Preparation Build(const char* path, bool growing, int expectedSize, HWND owner);
  bool Install(Preparation& p, unsigned call);
  bool Running() const { return current_ && current_->thread; }
  void StopLocked();
  void RequestStop(Playback& p, bool paused);
  static void EndThread(Playback& p);
  static void Terminate(Playback& p);
  void Resume(Playback& p);
  static int CurrentFrame(Playback& p);
  static void RequestSeek(Playback& p, int frame);

  CallLock lock_;
  std::shared_ptr<Playback> current_;  // none when nothing is prepared or after a stop
  FrameHeader header_;                 // first header as read at preparation
  char path_[kMaxPath + 1] = {};
  bool growing_ = false;
  int expectedSize_ = 0;
  int total_ = 0;
  int step_ = 1;
  HWND trackbar_ = nullptr;

  // Counts the calls that start, end or replace a playback: a call that
  // let go of the lock (for a box or a wait) installs and reports nothing
  // when another came in meanwhile; that call's outcome stands.
  unsigned calls_ = 0;

  bool prepared_ = false;
  bool playing_ = false;
  bool paused_ = false;
  bool outputActive_ = false;
  bool seeking_ = false;
  HWND notify_ = nullptr;
};
