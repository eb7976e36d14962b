// The tests' main: runs every test, then, before the process ends, waits
// until each of its threads has finished starting.
//
// A test program makes threads of its own, and GoogleTest makes one more
// for each thread that reports a result. Under Wine, ending the process
// while such a thread is still being set up (before it runs any code of the
// program) can kill the Wine loader itself with a segmentation fault, after
// the tests have all passed. A thread has finished starting once it has been
// announced to the program (the TLS callback below); the process then ends
// only when every thread Windows lists for it has been announced.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Threads that have started and not yet ended, the main thread not counted.
volatile LONG g_running = 0;

void NTAPI OnThread(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&g_running);
  if (reason == DLL_THREAD_DETACH) InterlockedDecrement(&g_running);
}

// The threads Windows lists for this process, or -1 when it cannot tell.
LONG ListedThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = GetCurrentProcessId();
  LONG count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == self) ++count;
  CloseHandle(snapshot);
  return count;
}

// Waits until every listed thread but this one has started (or ended), for
// at most `limitMs`.
void AwaitThreadsStarted(DWORD limitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    const LONG listed = ListedThreads();
    if (listed < 0 || listed <= g_running + 1) return;
    if (GetTickCount() - start >= limitMs) {
      std::fprintf(stderr, "test main: %ld of %ld threads still starting at the end\n",
                   listed - 1 - g_running, listed - 1);
      return;
    }
    Sleep(10);
  }
}

}  // namespace

// Called by the loader for every thread that starts or ends.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK brindaleTestThreadCallback = OnThread;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  AwaitThreadsStarted(30000);
  return result;
}
