/*
 * Walks the running executable's import table in memory, finds the slot through which its code
 * calls a named DLL function, and swaps the address there. Calls that other modules make, or that
 * go through GetProcAddress, do not use this slot and are unaffected.
 */
#include "bench/win32/ImportPatch.h"

#include <windows.h>

#include <cstring>

namespace bench {

// The library name is compared without regard to case, the function name exactly. Only the first
// match is replaced.
void* PatchImport(const char* library, const char* function, void* replacement) {
  auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (const auto* dll =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       dll->Name != 0; ++dll) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), library) != 0) continue;
    // The loader overwrites FirstThunk with resolved addresses, while OriginalFirstThunk keeps the
    // names; the two arrays run in step, so a name's index is its slot's.
    const DWORD namesAt = dll->OriginalFirstThunk != 0 ? dll->OriginalFirstThunk : dll->FirstThunk;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesAt);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) != 0) continue;
      DWORD protection = 0;
      // The slot may lie in a read-only page, so it is made writable for the store and then given
      // back its former protection.
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      void* const original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
      return original;
    }
  }
  return nullptr;
}

}  // namespace bench
