/*
 * Redirects one imported function of the running program for as long as an ImportHook lives. The
 * constructor walks the main module's import directory to the named DLL, compared without case,
 * and the named function, compared with case. It saves the address held in that function's
 * import-address slot and writes the replacement there. The destructor writes the saved address
 * back.
 */
#include <windows.h>

#include <string.h>

#include "TestKit.h"

namespace testkit {

namespace {

// The slot of the test program's import table through which it calls
// `function` of `dll`, or null.
void** ImportSlot(const char* dll, const char* function) {
  BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name;
       ++d) {
    if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // Imports by ordinal carry no name to compare, so they are passed over.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void Store(void** slot, void* value) {
  DWORD old;
  // The slot's page may be read-only, so it is made writable for the store and its old protection
  // is put back afterwards.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* function, void* replacement)
    : slot_(ImportSlot(dll, function)) {
  // Without a slot the hook changes nothing, and the destructor has nothing to restore.
  if (!slot_) return;
  original_ = *slot_;
  Store(slot_, replacement);
}

ImportHook::~ImportHook() {
  if (slot_) Store(slot_, original_);
}

}  // namespace testkit
