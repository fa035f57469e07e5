#include "sim/files/HeaderWords.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "recording/Format.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

// The field's text, none when the header does not hold it (a recorder before it wrote it).
std::optional<std::string> Field(const RecordingHeader& header, std::string_view name) {
  const auto found = std::find_if(header.texts.begin(), header.texts.end(),
                                  [&](const auto& field) { return field.first == name; });
  if (found == header.texts.end()) return std::nullopt;
  return Printable(found->second);
}

std::string Version(const std::optional<std::string>& version) {
  if (!version) return "its version not recorded";
  if (version->empty()) return "a file without a version";
  return "version " + *version;
}

std::string Library(const RecordingHeader& header, std::string_view name,
                    std::string_view versionField) {
  const std::optional<std::string> path = Field(header, name);
  const std::optional<std::string> version = Field(header, versionField);
  std::string line = std::string(name) + " " + (path ? *path : std::string("(no path recorded)"));
  if (version == recording::header::kMissing) return line + ": no such file";
  return line + ", " + Version(version);
}

}  // namespace

std::vector<std::string> HeaderLines(const std::string& path, const RecordingHeader& header) {
  using namespace recording::header;  // NOLINT(google-build-using-namespace): the header's names
  const std::optional<std::string> panel = Field(header, kPanel);
  const std::optional<std::string> windows = Field(header, kWindows);
  const std::optional<std::string> recorder = Field(header, kRecorderVersion);
  return {path + ": made by the panel " + (panel ? *panel : std::string("(path not recorded)")) +
              " (" + Version(Field(header, kPanelVersion)) + ") through the recorder (" +
              Version(recorder) + ") on Windows " +
              (windows && !windows->empty() ? *windows : std::string("(version not recorded)")),
          path + ": " + Library(header, kTalwdm, kTalwdmVersion),
          path + ": " + Library(header, kKevra32, kKevra32Version)};
}

}  // namespace cardsim::replay
