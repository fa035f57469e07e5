#pragma once

// The one recording of the process and the maker's libraries it passes calls to, in
// cardrec.dll, which the recorder's TALWDM.dll and KEVRA32.dll share. Made at the first call,
// never destroyed.

#include "driver/Operations.h"
#include "recorder/RecorderApi.h"
#include "recorder/Recording.h"

namespace recorder::win32 {

using AnyFunction = void (*)();

class CARDREC_API Session {
 public:
  // At first use: opens the recording (CARDREC_FILE, or a new dated file in the user's
  // temporary folder), loads the maker's libraries from the system folder or
  // CARDREC_DRIVER_DIR, and tells in one box where it records and every problem it met.
  static Session& Get();
  // At process exit: what is still queued goes to the file, if a session was made.
  static void WriteAtExit();

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Null when the recording could not be opened: the calls then only pass on.
  Recording* Recorded() const { return recording_; }
  // The maker's operation, or null when its library was refused or did not load.
  AnyFunction Find(driver::Library library, const char* name) const;

 private:
  Session();
  // The box's button: a mark of the moment, and the box says how to cut around it.
  static void KeepTheLastMinutes();

  Recording* recording_ = nullptr;
  bool ring_ = false;        // the recording keeps only its last minutes (CARDREC_KEEP_MB)
  void* libraries_[2] = {};  // the maker's modules, by driver::Library
};

}  // namespace recorder::win32
