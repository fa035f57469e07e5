#include "recorder/win32/Session.h"

#include <windows.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "recorder/CompressedFile.h"
#include "recorder/Platform.h"
#include "recorder/Ring.h"
#include "recorder/win32/DriverLibrary.h"
#include "recorder/win32/RecorderBox.h"
#include "recorder/win32/RecordingFile.h"
#include "recorder/win32/RingParts.h"
#include "recorder/win32/Text.h"
#include "recorder/win32/Versions.h"
#include "recording/Format.h"

namespace recorder::win32 {

namespace {

// Set once the constructor has returned, so WriteAtExit finds either null or a finished session;
// calling Get there could make one at exit.
std::atomic<Session*> made{nullptr};

constexpr const wchar_t* kFileNames[] = {L"TALWDM.dll", L"KEVRA32.dll"};
// The recording's last calls are written as the panel ends.
constexpr const char* kCloseFirst = "Close IrqPanel before you send the file.";

// The writer thread and the box's thread run in this module: it stays loaded for as long as
// the process lives.
void KeepLoaded() {
  static const char kInThisModule = 0;
  HMODULE module = nullptr;
  // The address of a static in this module identifies it without its file name; once pinned, no
  // later FreeLibrary can unload it.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
}

// The most megabytes CARDREC_MAX_MB and CARDREC_KEEP_MB take: a terabyte.
constexpr std::uint32_t kMostMegabytes = std::uint32_t{1} << 20;

// A variable's whole number of megabytes from 1 to `most`; none when it is not one.
std::optional<std::uint32_t> Megabytes(const std::string& text, std::uint32_t most) {
  std::uint32_t megabytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
  if (error == std::errc() && end == text.data() + text.size() && megabytes > 0 &&
      megabytes <= most) {
    return megabytes;
  }
  return std::nullopt;
}

// CARDREC_MAX_MB, or no limit but the disk's room; a value that is not a whole number of
// megabytes is a problem for the box.
std::uint32_t MaxMegabytes(std::string& problem) {
  const auto value = Environment(L"CARDREC_MAX_MB");
  if (!value) return Recording::kNoLimit;
  const std::string text = Utf8(*value);
  if (const std::optional<std::uint32_t> megabytes = Megabytes(text, kMostMegabytes))
    return *megabytes;
  problem = "CARDREC_MAX_MB is \"" + text + "\", not a whole number of megabytes from 1 to " +
            std::to_string(kMostMegabytes) + ": the recording has no limit but the disk's room.";
  return Recording::kNoLimit;
}

// CARDREC_KEEP_MB: the ring's megabytes, none without it; a value that is not a whole number of
// megabytes is a problem for the box, and the recording is one file.
std::optional<std::uint32_t> KeepMegabytes(std::string& problem) {
  const auto value = Environment(L"CARDREC_KEEP_MB");
  if (!value) return std::nullopt;
  const std::string text = Utf8(*value);
  const std::optional<std::uint32_t> megabytes = Megabytes(text, kMostMegabytes);
  if (!megabytes) {
    problem = "CARDREC_KEEP_MB is \"" + text + "\", not a whole number of megabytes from 1 to " +
              std::to_string(kMostMegabytes) + ": the recording is one file.";
  }
  return megabytes;
}

// CARDREC_GZIP=1: the recording is compressed; any other value is a problem for the box, and the
// recording is plain text.
bool Compressed(std::string& problem) {
  const auto value = Environment(L"CARDREC_GZIP");
  if (!value || *value == L"1") return value.has_value();
  problem = "CARDREC_GZIP is \"" + Utf8(*value) + "\", not 1: the recording is plain text.";
  return false;
}

// How long after a mark the ring keeps on with its parts.
constexpr std::int64_t kAfterMarkUs = 60'000'000;

// The recording's file as the recorder writes it: the file, or a ring of parts from it, each
// compressed or not.
std::unique_ptr<Output> Kept(RecordingFile& file, std::optional<std::uint32_t> keepMegabytes,
                             bool compressed) {
  std::unique_ptr<Output> first = std::move(file.file);
  if (compressed) first = std::make_unique<CompressedFile>(std::move(first));
  if (!keepMegabytes) return first;
  const std::int64_t startUs = MonotonicUs();
  return std::make_unique<Ring>(
      std::make_unique<RingParts>(file.path, compressed), std::move(first),
      std::uint64_t{*keepMegabytes} << 20, [startUs] { return MonotonicUs() - startUs; },
      kAfterMarkUs, [](const std::string& text) { TellInBox(text, false); });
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

void Session::KeepTheLastMinutes() {
  const Session* session = made;
  if (session == nullptr || session->recording_ == nullptr) return;
  Recording& recording = *session->recording_;
  const std::int64_t atUs = recording.NowUs();
  const std::string text = recording.Mark("made in the recorder's box");
  const std::string number =
      text.substr(recording::note::kMark.size(), text.find(':') - recording::note::kMark.size());
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(atUs) / 1e6);
  const std::string marked = "Marked: mark " + number + ", " + seconds + " s into the recording. ";
  TellInBox(session->ring_ ? marked + "The minutes before it and the minute after it are kept " +
                                 "beside the ring; this box names them in a minute."
                           : marked + "The engineer keeps the minute before it with\r\n" +
                                 "cardctl cut RECORDING mark:" + number + " -60s +10s OUT",
            false);
}

void Session::WriteAtExit() {
  const Session* session = made;
  if (session != nullptr && session->recording_ != nullptr) session->recording_->WriteAtExit();
}

Session::Session() {
  KeepLoaded();
  const std::wstring paths[] = {DriverLibraryPath(kFileNames[0]), DriverLibraryPath(kFileNames[1])};
  std::string told;
  std::vector<std::string> problems;
  std::string limitProblem;
  std::uint32_t maxMegabytes = MaxMegabytes(limitProblem);
  if (!limitProblem.empty()) problems.push_back(limitProblem);
  std::string keepProblem;
  const std::optional<std::uint32_t> keepMegabytes = KeepMegabytes(keepProblem);
  if (!keepProblem.empty()) problems.push_back(keepProblem);
  // A ring has no end but the disk's.
  if (keepMegabytes) maxMegabytes = Recording::kNoLimit;

  std::string compressProblem;
  const bool compressed = Compressed(compressProblem);
  if (!compressProblem.empty()) problems.push_back(compressProblem);

  RecordingFile file = OpenRecordingFile(compressed);
  const std::string where = Utf8(file.path);
  if (file.file == nullptr) {
    problems.push_back("IrqPanel's recorder could not create the recording\r\n" + where + "\r\n" +
                       file.problem + "\r\nIrqPanel runs on without recording.");
  } else {
    using namespace recording::header;  // NOLINT(google-build-using-namespace): the header's names
    const HeaderFields header = {{kPanel, Utf8(ProgramPath())},
                                 {kPanelVersion, FileVersion(ProgramPath())},
                                 {kRecorderVersion, FileVersion(RecorderPath())},
                                 {kWindows, WindowsVersion()},
                                 {kTalwdm, Utf8(paths[0])},
                                 {kTalwdmVersion, FileVersion(paths[0])},
                                 {kKevra32, Utf8(paths[1])},
                                 {kKevra32Version, FileVersion(paths[1])}};
    const std::wstring firstPath = file.path;
    const std::string in = keepMegabytes ? "the newest of the parts from\r\n" + where : where;
    ring_ = keepMegabytes.has_value();
    recording_ = new Recording(Kept(file, keepMegabytes, compressed), header, maxMegabytes,
                               [in](const std::string& why) {
                                 TellInBox("IrqPanel's recorder stopped recording: " + why +
                                               "\r\nThe recording up to then is in\r\n" + in,
                                           true);
                               });
    const std::string recording = std::string("IrqPanel is recording this session") +
                                  (compressed ? ", compressed (CARDREC_GZIP)," : "");
    told = recording + " to\r\n" + where + "\r\n" + kCloseFirst;
    if (keepMegabytes) {
      told = recording + (compressed ? " " : ", ") + "keeping only its last " +
             std::to_string(*keepMegabytes) + " MB (CARDREC_KEEP_MB) in parts:\r\n" + where +
             "\r\nthen " + Utf8(PartPath(firstPath, 2)) + " and on\r\n" + kCloseFirst;
    }
  }

  for (int library = 0; library < 2; ++library) {
    const LoadedLibrary loaded = LoadDriverLibrary(paths[library], kFileNames[library]);
    libraries_[library] = loaded.module;
    if (loaded.module != nullptr) continue;
    if (recording_ != nullptr) recording_->AddNote(loaded.note);
    problems.push_back(loaded.box);
  }
  if (libraries_[0] == nullptr || libraries_[1] == nullptr) {
    problems.push_back("IrqPanel runs on, but every call to a library that did not load fails.");
  }
  for (const std::string& problem : problems) told += (told.empty() ? "" : "\r\n\r\n") + problem;
  if (recording_ != nullptr) OnKeepInBox(&KeepTheLastMinutes);
  TellInBox(told, !problems.empty());
}

AnyFunction Session::Find(driver::Library library, const char* name) const {
  const auto module = static_cast<HMODULE>(libraries_[static_cast<int>(library)]);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<AnyFunction>(GetProcAddress(module, name));
}

}  // namespace recorder::win32
