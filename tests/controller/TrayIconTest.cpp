// The icon list and the tray icon in this process: the stored form of the
// list, its change notices, the tip and the animation thread.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Application.h"
#include "IconList.h"
#include "Streams.h"
#include "TrayShell.h"

namespace {

// A 16 x 16 icon of one colour.
HICON MakeIcon(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP image = CreateCompatibleBitmap(screen, 16, 16);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, image);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r = {0, 0, 16, 16};
  FillRect(dc, &r, brush);
  SelectObject(dc, mask);
  PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ICONINFO info = {TRUE, 0, 0, mask, image};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(image);
  DeleteObject(mask);
  return icon;
}

void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    Application->ProcessMessages();
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

TEST(IconList, StoredFormKeepsEmptyEntriesAndRejectsShortData) {
  TIconList list;
  TIcon red, blue;
  red.SetHandle(MakeIcon(RGB(255, 0, 0)));
  blue.SetHandle(MakeIcon(RGB(0, 0, 255)));
  list.Add(&red);
  list.Put(1, nullptr);  // at the end: a new, empty entry
  list.Add(&blue);
  EXPECT_TRUE(list.NeedsStoring(nullptr));

  TMemoryStream stream;
  list.WriteData(stream);
  stream.SetPosition(0);
  TIconList copy;
  copy.ReadData(stream);
  ASSERT_EQ(copy.GetCount(), 3);
  EXPECT_FALSE(copy.Get(0)->Empty());
  EXPECT_TRUE(copy.Get(1)->Empty());
  EXPECT_FALSE(copy.Get(2)->Empty());
  EXPECT_FALSE(copy.NeedsStoring(&list));
  copy.Exchange(0, 2);
  EXPECT_TRUE(copy.NeedsStoring(&list));
  TIconList none;
  EXPECT_FALSE(none.NeedsStoring(nullptr));

  // An entry that claims more bytes than the stream holds.
  TMemoryStream bad;
  bad.WriteDWord(2);
  bad.WriteDWord(0);
  bad.WriteDWord(5000);
  bad.WriteDWord(0);
  bad.SetPosition(0);
  EXPECT_ANY_THROW(copy.ReadData(bad));
  EXPECT_EQ(copy.GetCount(), 1);
}

TEST(IconList, ChangesAreNoticedOnceAnUpdateEnds) {
  TIconList list;
  int notices = 0;
  list.SetNotify([&](TIconList*, void*) { ++notices; }, nullptr);
  TIcon red;
  red.SetHandle(MakeIcon(RGB(255, 0, 0)));
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(&red);
  list.Add(&red);
  list.EndUpdate();
  EXPECT_EQ(notices, 0);
  list.EndUpdate();
  EXPECT_EQ(notices, 1);
  list.Get(1)->SetHandle(MakeIcon(RGB(0, 255, 0)));  // an icon in the list changes
  EXPECT_EQ(notices, 2);
  list.Assign(&red);
  EXPECT_EQ(list.GetCount(), 1);
  list.Assign(nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

// One of the list's own icons becomes the whole list: it is copied before
// the entries go.
TEST(IconList, OwnIconBecomesTheOnlyIcon) {
  TIconList list;
  TIcon red, blue;
  red.SetHandle(MakeIcon(RGB(255, 0, 0)));
  blue.SetHandle(MakeIcon(RGB(0, 0, 255)));
  list.Add(&red);
  list.Add(&blue);
  list.Add(&red);
  TMemoryStream want;
  blue.SaveToStream(&want);
  list.Assign(list.Get(1));
  ASSERT_EQ(list.GetCount(), 1);
  ASSERT_FALSE(list.Get(0)->Empty());
  TMemoryStream got;
  list.Get(0)->SaveToStream(&got);
  ASSERT_EQ(got.Size(), want.Size());
  EXPECT_EQ(std::memcmp(got.Memory(), want.Memory(), static_cast<size_t>(want.Size())), 0);
}

// Waits until the animation has shown each of its first frames.
bool FramesShown(const TTrayIcon& tray, int frames) {
  std::vector<bool> seen(size_t(frames), false);
  const DWORD start = GetTickCount();
  while (std::find(seen.begin(), seen.end(), false) != seen.end()) {
    if (GetTickCount() - start > 30000) return false;
    const int frame = tray.Frame();
    if (frame >= 0 && frame < frames) seen[size_t(frame)] = true;
    Pump(2);
  }
  return true;
}

TEST(TrayIcon, TipAndAnimation) {
  Application->Initialize();
  TTrayIcon tray(nullptr);
  tray.SetAnimated(true);
  EXPECT_FALSE(tray.Animated());  // nothing to animate
  tray.SetHint("Brindale|more");
  EXPECT_EQ(tray.ShortHint(), "Brindale");
  tray.SetHint(std::string(80, 'x'));
  EXPECT_EQ(tray.ShortHint(), std::string(63, 'x'));

  TIcon frames[3];
  for (int i = 0; i < 3; ++i) frames[i].SetHandle(MakeIcon(RGB(80 * i, 0, 0)));
  tray.Icon()->Assign(&frames[0]);
  tray.SetInterval(5);
  for (TIcon& frame : frames) tray.Icons()->Add(&frame);
  tray.SetAnimated(true);
  ASSERT_TRUE(tray.Animated());
  // The list is refilled and animation switched while the thread steps.
  for (int round = 0; round < 50; ++round) {
    tray.BeginIconsUpdate();
    tray.Icons()->Clear();
    for (int i = 0; i <= round % 3; ++i) tray.Icons()->Add(&frames[i]);
    tray.EndIconsUpdate();
    if (round % 10 == 0) {
      tray.SetAnimated(false);
      tray.SetAnimated(true);
    }
    Pump(2);
  }
  tray.BeginIconsUpdate();
  for (int i = tray.Icons()->GetCount(); i < 3; ++i) tray.Icons()->Add(&frames[i]);
  tray.EndIconsUpdate();
  ASSERT_TRUE(tray.Added());
  EXPECT_TRUE(FramesShown(tray, 3)) << "waited 30 s for the animation to show each frame";
  tray.SetAnimated(false);
  EXPECT_EQ(tray.Frame(), 0);
  tray.BeginIconsUpdate();
  tray.Icons()->Clear();
  tray.EndIconsUpdate();
  EXPECT_FALSE(tray.Animated());
}

// A tray icon whose animation of two frames has stepped through them.
struct AnimatedTray {
  AnimatedTray() {
    for (int i = 0; i < 2; ++i) frames[i].SetHandle(MakeIcon(RGB(0, 0, 90 * i)));
    tray.Icon()->Assign(&frames[0]);
    tray.SetInterval(5);
    for (TIcon& frame : frames) tray.Icons()->Add(&frame);
    tray.SetAnimated(true);
    stepped = FramesShown(tray, 2);
  }
  ~AnimatedTray() { tray.SetAnimated(false); }
  bool initialized = [] {
    Application->Initialize();
    return true;
  }();
  TIcon frames[2];
  TTrayIcon tray{nullptr};
  bool stepped = false;
};

// Another thread holds the icon's lock, as the animation does while it
// hands the icon and the tip to the shell, and does `holding` under it;
// `write`, on a thread of its own, waits for the lock: `kept` holds until
// the lock is free.
void WriteWaitsForTheLock(TTrayIcon& tray, const std::function<void()>& holding,
                          const std::function<void()>& write, const std::function<bool()>& kept) {
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    tray.BeginIconsUpdate();
    holding();
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    tray.EndIconsUpdate();
  });
  if (WaitForSingleObject(held, 30000) == WAIT_OBJECT_0) {
    std::thread writer([&] {
      write();
      SetEvent(written);
    });
    // What must not happen has no event of its own: the writer is given a
    // second.
    EXPECT_EQ(WaitForSingleObject(written, 1000), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(kept());
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(written, 30000), WAIT_OBJECT_0);
    writer.join();
  } else {
    ADD_FAILURE() << "waited 30 s for the lock";
    SetEvent(release);
  }
  holder.join();
  for (HANDLE event : {held, release, written}) CloseHandle(event);
}

TEST(TrayIcon, HintIsWrittenUnderTheLockTheAnimationReadsItWith) {
  AnimatedTray animated;
  ASSERT_TRUE(animated.stepped) << "waited 30 s for the animation to step";
  TTrayIcon& tray = animated.tray;
  tray.SetHint("before");
  // The new hint waits for the lock, the old one is still what the
  // animation reads.
  WriteWaitsForTheLock(
      tray, [] {}, [&] { tray.SetHint(std::string(200, 'h')); },
      [&] { return tray.Hint() == "before"; });
  EXPECT_EQ(tray.ShortHint(), std::string(63, 'h'));
}

TEST(TrayIcon, AnimationEndedByAnEmptyListIsTurnedOffUnderTheLock) {
  AnimatedTray animated;
  ASSERT_TRUE(animated.stepped) << "waited 30 s for the animation to step";
  TTrayIcon& tray = animated.tray;
  // The list is emptied under the lock; a change of the icon meanwhile
  // turns the animation off only once the lock is free.
  WriteWaitsForTheLock(
      tray, [&] { tray.Icons()->Clear(); }, [&] { tray.Icon()->Assign(&animated.frames[1]); },
      [&] { return tray.Animated(); });
  EXPECT_FALSE(tray.Animated());
}

// Whether the shell holds the tray's icon: a change of nothing to it
// succeeds only then.
bool ShellHoldsIcon(const TTrayIcon& tray) {
  NOTIFYICONDATAA data = {};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = tray.WindowHandle();
  data.uID = 0;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

TEST(TrayIcon, AddedAgainWhenTheShellRestarts) {
  Application->Initialize();
  TIcon icon;
  icon.SetHandle(MakeIcon(RGB(0, 0, 200)));
  TTrayIcon tray(nullptr);
  tray.SetHint("Brindale");
  tray.Icon()->Assign(&icon);
  ASSERT_TRUE(tray.Added());
  ASSERT_TRUE(ShellHoldsIcon(tray));
  // The shell restarts: its icons are gone, and it tells every top-level
  // window that its taskbar is there again.
  NOTIFYICONDATAA data = {};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = tray.WindowHandle();
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
  ASSERT_FALSE(ShellHoldsIcon(tray));
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  const DWORD start = GetTickCount();
  while (!ShellHoldsIcon(tray) && GetTickCount() - start < 30000) Pump(20);
  EXPECT_TRUE(ShellHoldsIcon(tray)) << "waited 30 s for the icon to be added again";
  EXPECT_TRUE(tray.Added());
}

int ThreadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
    n += entry.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snap);
  return n;
}

bool ThreadsAtMost(int n) {
  const DWORD start = GetTickCount();
  while (ThreadsOfThisProcess() > n) {
    if (GetTickCount() - start > 30000) return false;
    Pump(20);
  }
  return true;
}

TEST(TrayIcon, EmptiedListEndsTheAnimationThreadBeforeANewOne) {
  Application->Initialize();
  TIcon frames[2];
  for (int i = 0; i < 2; ++i) frames[i].SetHandle(MakeIcon(RGB(0, 90 * i, 0)));
  TTrayIcon tray(nullptr);
  tray.Icon()->Assign(&frames[0]);
  tray.SetInterval(20);
  // Threads the system may start for the icon show no sign of being done:
  // a moment for them before counting.
  Pump(100);
  const int before = ThreadsOfThisProcess();
  ASSERT_GT(before, 0);
  // Emptying the list turns the animation off; switching it on again
  // (as every run's icon does) must leave one thread, not one more each time.
  for (int round = 0; round < 5; ++round) {
    for (TIcon& frame : frames) tray.Icons()->Add(&frame);
    tray.SetAnimated(true);
    ASSERT_TRUE(tray.Animated());
    // The list is emptied while the thread steps.
    ASSERT_TRUE(FramesShown(tray, 2)) << "waited 30 s for the animation to step";
    tray.Icons()->Clear();
    EXPECT_FALSE(tray.Animated());
  }
  for (TIcon& frame : frames) tray.Icons()->Add(&frame);
  tray.SetAnimated(true);
  // An ended thread may linger a moment in the list; one left running stays.
  EXPECT_TRUE(ThreadsAtMost(before + 1)) << "more than one animation thread after 30 s";
  tray.SetAnimated(false);
  EXPECT_TRUE(ThreadsAtMost(before)) << "the animation thread still there after 30 s";
}

}  // namespace
