// TezHttpGet.dll freed by its host without TezItemOperator_Close, as a host
// that knows only the library's Initialize2 may do: nothing of the library
// (its status dialog, the key hook of that dialog) may outlive it, or the
// host's later messages run code that is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "../http/HttpTestSupport.h"
#include "TezItemOperatorApi.h"

namespace {

LONG g_accessViolations = 0;

LONG CALLBACK CountAccessViolations(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
    InterlockedIncrement(&g_accessViolations);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Dialog windows of this thread, found without a message to any of them
// (a window procedure of a freed library would run).
int ThreadDialogs() {
  int n = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND wnd, LPARAM lp) CALLBACK -> BOOL {
        char name[16] = "";
        GetClassNameA(wnd, name, sizeof name);
        if (strcmp(name, "#32770") == 0) ++*reinterpret_cast<int*>(lp);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

TEST(HttpGetUnload, FreedWithoutCloseItLeavesNothingBehind) {
  PVOID handler = AddVectoredExceptionHandler(1, CountAccessViolations);
  ASSERT_TRUE(handler);
  HWND host = CreateWindowExA(0, "STATIC", "unload test host", 0, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(host);

  HMODULE module = LoadLibraryA("TezHttpGet.dll");
  ASSERT_TRUE(module);
  auto init2 = reinterpret_cast<TezItemOperator_Initialize2_t>(
      reinterpret_cast<void*>(GetProcAddress(module, "TezItemOperator_Initialize2")));
  ASSERT_TRUE(init2);
  ASSERT_EQ(1, init2(host, "\\\\.\\mailslot\\unused", nullptr, 0, 0));
  ASSERT_TRUE(OwnDialog("Brindale Http Get"));
  ASSERT_EQ(1, ThreadDialogs());
  ASSERT_TRUE(FreeLibrary(module));
  ASSERT_FALSE(GetModuleHandleA("TezHttpGet.dll")) << "the library stayed loaded";

  EXPECT_EQ(0, ThreadDialogs());
  // Messages retrieved by the host and its window's end pass every hook
  // and window procedure left on this thread.
  PostMessageA(host, WM_NULL, 0, 0);
  PostMessageA(host, WM_KEYDOWN, VK_TAB, 0);
  QueueQuiet();
  DestroyWindow(host);
  QueueQuiet();
  RemoveVectoredExceptionHandler(handler);
  EXPECT_EQ(0, g_accessViolations);
}

}  // namespace
