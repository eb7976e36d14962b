// Checks that something does NOT happen in this process: they wait until
// what would have made it has been handled.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Pump.h"

// Handles messages until one posted now, behind those already queued, has
// been handled, twice over (what their handling posted is handled too): a
// check that something does NOT happen rests on this. The test fails when
// the marker is not handled in time.
inline bool PostedHandled() {
  static bool handled;
  static HWND marker = AllocateHWnd([](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_APP) return DefWindowProcA(w, msg, wp, lp);
    handled = true;
    return 0;
  });
  for (int round = 0; round < 2; ++round) {
    handled = false;
    PostMessageA(marker, WM_APP, 0, 0);
    if (!PumpUntil([] { return handled; }, 30000)) {
      ADD_FAILURE() << "a message posted to this thread was not handled";
      return false;
    }
  }
  return true;
}

// Handles messages until a window timer of this period, started now, has
// ticked `ticks` times: a window timer of this thread with the same period
// that still runs (one that should have stopped) has ticked by then too.
// The test fails when the ticks do not come.
inline bool WindowTicksPassed(UINT interval, int ticks) {
  TTimer witness(nullptr);
  int seen = 0;
  witness.SetInterval(interval);
  witness.SetOnTimer([&seen](TObject*) { ++seen; });
  if (PumpUntil([&] { return seen >= ticks; }, 30000)) return true;
  ADD_FAILURE() << "a timer of " << interval << " ms did not tick " << ticks << " times";
  return false;
}
