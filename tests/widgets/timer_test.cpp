// The timer with its own thread: ticks on the main thread, a zero interval
// or a missing handler stops it, a new handler keeps its period, a new
// interval or a restart begins a whole period, and after its destruction no
// tick comes.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "../forms/Pump.h"
#include "Application.h"
#include "ThreadedTimer.h"
#include "TimerTicks.h"

TEST(ThreadedTimer, TicksOnTheMainThreadInBothModes) {
  Application->Initialize();
  for (bool threaded : {true, false}) {
    TThreadedTimer timer(nullptr);
    timer.SetThreaded(threaded);
    timer.SetInterval(20);
    int ticks = 0;
    DWORD thread = 0;
    timer.SetOnTimer([&](TObject* sender) {
      EXPECT_EQ(sender, &timer);
      thread = GetCurrentThreadId();
      ++ticks;
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 30000)) << threaded;
    EXPECT_EQ(thread, GetCurrentThreadId());
    timer.SetEnabled(false);
    int stopped = ticks;
    TicksPassed(20, 3, threaded);
    EXPECT_EQ(ticks, stopped) << threaded;
  }
}

TEST(ThreadedTimer, ZeroIntervalRaisesNothing) {
  for (bool threaded : {true, false}) {
    TThreadedTimer timer(nullptr);
    timer.SetThreaded(threaded);
    timer.SetInterval(0);
    int ticks = 0;
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    TicksPassed(20, 3, threaded);
    EXPECT_EQ(ticks, 0);
  }
}

TEST(ThreadedTimer, NewHandlerKeepsThePeriod) {
  // A new handler given far more often than the period does not put the
  // tick off: a handler that started a new period would keep it away.
  TThreadedTimer timer(nullptr);
  timer.SetInterval(1000);
  int ticks = 0;
  auto count = [&](TObject*) { ++ticks; };
  timer.SetOnTimer(count);
  EXPECT_TRUE(PumpUntil([&] {
    timer.SetOnTimer(count);
    return ticks > 0;
  }, 30000)) << "no tick while the handler was replaced";
}

TEST(ThreadedTimer, AReApplyBeginsAWholeNewPeriod) {
  TThreadedTimer timer(nullptr);
  timer.SetInterval(1000);
  int ticks = 0;
  timer.SetOnTimer([&](TObject*) { ++ticks; });
  // A longer interval set right after a tick: what was left of the old
  // period brings no tick.
  ASSERT_TRUE(PumpUntil([&] { return ticks == 1; }, 30000));
  timer.SetInterval(60000);
  TicksPassed(1000, 2);
  EXPECT_EQ(ticks, 1) << "the old period ended in a tick";
  // Switched off for longer than a period and on again: the first tick
  // comes a whole period after the switch, not at once.
  timer.SetInterval(1000);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 2; }, 30000));
  timer.SetEnabled(false);
  TicksPassed(1000, 2);
  timer.SetEnabled(true);
  TicksPassed(300, 1);
  EXPECT_EQ(ticks, 2) << "a tick came at once after the switch";
  EXPECT_TRUE(PumpUntil([&] { return ticks == 3; }, 30000));
}

TEST(ThreadedTimer, NoTickAfterDestruction) {
  // Direct ticks on the timer's thread, and ticks handed to the main thread.
  for (bool sync : {false, true}) {
    std::atomic<int> ticks{0};
    auto* timer = new TThreadedTimer(nullptr);
    timer->SetSyncEvent(sync);
    timer->SetInterval(1);
    timer->SetOnTimer([&](TObject*) {
      ++ticks;
      Sleep(1);
    });
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 5; }, 30000));
    delete timer;
    int atEnd = ticks;
    TicksPassed(1, 5, true, sync);
    EXPECT_EQ(ticks, atEnd) << sync;
  }
}

TEST(ThreadedTimer, HandlerMayFreeItsTimer) {
  for (bool threaded : {true, false})
    for (bool sync : {true, false}) {
      if (!threaded && !sync) continue;
      std::atomic<int> ticks{0};
      auto* timer = new TThreadedTimer(nullptr);
      timer->SetThreaded(threaded);
      timer->SetSyncEvent(sync);
      timer->SetInterval(10);
      timer->SetOnTimer([&ticks](TObject* sender) {
        if (++ticks == 1) delete static_cast<TThreadedTimer*>(sender);
      });
      ASSERT_TRUE(PumpUntil([&] { return ticks > 0; }, 30000)) << threaded << sync;
      TicksPassed(10, 3, threaded, sync);
      EXPECT_EQ(ticks, 1) << threaded << sync;
    }
}

// A handler that raises leaves the timer outside its tick: destroyed later
// from the main thread, the timer ends its thread there and then, with the
// next tick already waiting for the main thread.
TEST(ThreadedTimer, RaisingHandlerLeavesTheTickBehind) {
  Application->Initialize();
  int raised = 0;
  Application->OnException = [&](TObject*, const Exception&) { ++raised; };
  auto* timer = new TThreadedTimer(nullptr);
  timer->SetInterval(1);
  timer->SetOnTimer([](TObject*) { throw Exception("tick failed"); });
  ASSERT_TRUE(PumpUntil([&] { return raised > 0; }, 30000));
  // Waits without taking it (nor marking it seen).
  ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30000, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0)
      << "no tick came for the main thread";
  delete timer;
  EXPECT_FALSE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) << "the timer's thread outlived the timer";
  Application->ProcessMessages();
  Application->OnException = nullptr;
}
