#include "recorder/win32/Session.h"

#include <windows.h>

#include <atomic>
#include <utility>

#include "recorder/win32/DriverLibrary.h"
#include "recorder/win32/MessageAside.h"
#include "recorder/win32/RecordingFile.h"
#include "recorder/win32/Text.h"

namespace recorder::win32 {

namespace {

std::atomic<Session*> made{nullptr};

constexpr const wchar_t* kFileNames[] = {L"TALWDM.dll", L"KEVRA32.dll"};

// The writer thread and the message boxes' threads run in this module: it stays loaded for as
// long as the process lives.
void KeepLoaded() {
  static const char kInThisModule = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
}

}  // namespace

Session& Session::Get() {
  static Session* const session = [] {
    auto* created = new Session();
    made = created;
    return created;
  }();
  return *session;
}

void Session::WriteAtExit() {
  const Session* session = made;
  if (session != nullptr && session->recording_ != nullptr) session->recording_->WriteAtExit();
}

Session::Session() {
  KeepLoaded();
  const std::wstring paths[] = {DriverLibraryPath(kFileNames[0]), DriverLibraryPath(kFileNames[1])};

  RecordingFile file = OpenRecordingFile();
  if (file.file == nullptr) {
    ShowMessageAside(L"IrqPanel's recorder could not create the recording " + file.path + L" (" +
                     file.problem + L"). IrqPanel runs on without recording.");
  } else {
    recording_ = new Recording(std::move(file.file), Utf8(paths[0]), Utf8(paths[1]));
    if (!file.named) ShowMessageAside(L"IrqPanel is recording this session to\n" + file.path);
  }

  for (int library = 0; library < 2; ++library) {
    const LoadedLibrary loaded = LoadDriverLibrary(paths[library], kFileNames[library]);
    libraries_[library] = loaded.module;
    if (loaded.module != nullptr) continue;
    if (recording_ != nullptr) recording_->AddNote(Utf8(loaded.problem));
    ShowMessageAside(L"IrqPanel's recorder " + loaded.problem);
  }
}

AnyFunction Session::Find(driver::Library library, const char* name) const {
  const auto module = static_cast<HMODULE>(libraries_[static_cast<int>(library)]);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<AnyFunction>(GetProcAddress(module, name));
}

}  // namespace recorder::win32
