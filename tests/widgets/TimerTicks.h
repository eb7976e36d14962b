// Waiting on a timer's ticks instead of a time: a check that a timer does
// NOT tick (stopped, freed, hidden) lasts until a running timer of the same
// kind and period, started after it, has ticked.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "../forms/Pump.h"
#include "ThreadedTimer.h"

// Handles messages until a timer of this kind and period, started now, has
// ticked `ticks` times: a timer of the same kind and period that still runs
// has ticked by then too. The test fails when the ticks do not come.
inline void TicksPassed(UINT interval, int ticks, bool threaded = true, bool sync = true) {
  TThreadedTimer witness(nullptr);
  witness.SetThreaded(threaded);
  witness.SetSyncEvent(sync);
  witness.SetInterval(interval);
  std::atomic<int> seen{0};
  witness.SetOnTimer([&seen](TObject*) { ++seen; });
  if (!PumpUntil([&] { return seen >= ticks; }, 30000))
    ADD_FAILURE() << "a timer of " << interval << " ms did not tick " << ticks << " times";
}
