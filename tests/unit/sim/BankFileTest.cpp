// What the bank and cardctl's check make of a file: its kind judged once, and a hostile file
// refused with one line naming it, never read without bound.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/files/BankFile.h"
#include "sim/files/FileText.h"

namespace {

namespace fs = std::filesystem;
using cardsim::FileKind;

constexpr const char* kRecording =
    R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.123Z",)"
    R"("clock":"us since start, monotonic high-resolution","TALWDM":"T","KEVRA32":"K"})"
    "\n"
    R"({"op":"GetNumCards","thread":9,"call_us":10,"return_us":12,"result":0})"
    "\n";
constexpr const char* kScenario = "[[card]]\ndevice_id = 0x1234\nbase = 0x280\n";

// Files of a test's own, removed with it.
class BankFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // remove takes away a symbolic link itself and not its target, so the links to devices can be
    // in this list.
    for (const fs::path& path : made_) fs::remove(path);
  }

  // Writes the text's bytes unchanged, with no newline added, so a test sets the exact length of
  // each line and can write bytes that are not UTF-8.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = Made(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path.string();
  }

  // A file of `bytes` zeros that takes no room on the disk.
  std::string Sparse(const std::string& name, std::uintmax_t bytes) {
    std::string path = Write(name, "");
    fs::resize_file(path, bytes);
    return path;
  }

  // Opening a pipe to read blocks until a writer opens it. A reader that opened the file before
  // looking at its type would hang the test here.
  std::string Fifo(const std::string& name) {
    const fs::path path = Made(name);
    mkfifo(path.c_str(), 0600);
    return path.string();
  }

  // The file's type has to be judged through the link: the name ends like a scenario's or a
  // recording's, but what it leads to is a device.
  std::string LinkTo(const std::string& name, const fs::path& target) {
    const fs::path path = Made(name);
    fs::create_symlink(target, path);
    return path.string();
  }

 private:
  fs::path Made(const std::string& name) {
    // Noted before the file exists, so TearDown also removes what a test that failed halfway left
    // behind.
    made_.push_back(fs::path(::testing::TempDir()) / ("cardsim-" + name));
    // Clears what an earlier run left: mkfifo and create_symlink both fail when the path is
    // already taken.
    fs::remove(made_.back());
    return made_.back();
  }

  std::vector<fs::path> made_;
};

TEST_F(BankFileTest, AHostileFileIsOneLineNamingItAndItsProblem) {
  // A problem of the file is the same whatever it is named as; one of its text comes when it is
  // read as what its first line says it is.
  struct Case {
    std::string path;
    std::string error;  // after the path
    // True for a problem found without reading the text. Such a file gets the same error whichever
    // kind is expected of it.
    bool ofTheFile = false;
    FileKind kind = FileKind::Scenario;  // what it holds, when the problem is of its text
  };
  constexpr const char* kNotAFile =
      ": not a regular file; a scenario or a recording is a file, never a device, a folder or a "
      "pipe";
  // 10001 parts in about 20000 bytes: far over the limit of 65 parts, yet under the 65536 bytes of
  // a line, so the limit on parts is the one that refuses it.
  std::string dotted = "a";
  for (int part = 0; part < 10000; ++part) dotted += ".a";
  std::string deepArrays = "a = ";
  for (int level = 0; level < 100000; ++level) deepArrays += "[\n";
  // The size of 4 GiB and one byte would be 1 if it were cut to 32 bits, and would then pass the
  // limit. large.jsonl is called a scenario because its zeros are no recording's header, whatever
  // its name says. In the last case 0xC3 opens a sequence of two bytes and 0x28 cannot continue
  // it.
  const std::vector<Case> cases = {
      {"/dev/zero", kNotAFile, true},
      {LinkTo("urandom.toml", "/dev/urandom"), kNotAFile, true},
      {LinkTo("zero.jsonl", "/dev/zero"), kNotAFile, true},
      {fs::path(::testing::TempDir()).string(), kNotAFile, true},
      // No writer ever comes.
      {Fifo("fifo.toml"), kNotAFile, true},
      {Sparse("large.jsonl", (std::uintmax_t{4} << 30) + 1),
       ": the file is too large: 4294967297 bytes; a scenario holds at most 256 "
       "MiB"},
      {Sparse("line.toml", 300'000'000),
       ": the file is too large: 300000000 bytes; a scenario holds at most 256 MiB"},
      {Write("long.toml", "# a\n" + std::string(cardsim::kMostLineBytes + 1, 'x') + "\n"),
       ":2: the line is longer than 65536 bytes"},
      {Write("long.jsonl", std::string(kRecording) + "{\"note\":\"" +
                               std::string(cardsim::kMostLineBytes, 'x') + "\"}\n"),
       ":3: the line is longer than 65536 bytes", false, FileKind::Recording},
      {Write("dotted.toml", dotted + " = 1\n"),
       ":1: a key or a table's name has more than 65 parts"},
      {Write("header.toml", "\n[" + dotted + "]\n"),
       ":2: a key or a table's name has more than 65 parts"},
      {Write("arrays.toml", deepArrays), ":257: arrays or { } tables nest more than 256 deep"},
      {Write("twice.toml", std::string(kScenario) + "base = 0x2A0\n"), ":4: 'base' is set twice"},
      {Write("table-twice.toml", "[a]\nb = 1\n[a]\n"), ":3: the table 'a' is there twice"},
      {Write("utf8.toml", std::string(kScenario) + "name = \"\xC3\x28\"\n"),
       ":4: a byte sequence that is not UTF-8 text, as a scenario is"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.path);
    // A problem of the text is tried under its own kind alone; under the other the file would be
    // refused for its kind before its text mattered.
    const std::vector<FileKind> named = each.ofTheFile
                                            ? std::vector{FileKind::Scenario, FileKind::Recording}
                                            : std::vector{each.kind};
    for (const FileKind expected : named) {
      EXPECT_EQ(cardsim::LoadBankFile(each.path, expected).loaded.error, each.path + each.error);
    }
    // With no kind expected, the loader judges by content and has to arrive at the same error,
    // with no card left from the part it had read.
    const cardsim::LoadedFile judged = cardsim::LoadBankFile(each.path, std::nullopt);
    EXPECT_EQ(judged.loaded.error, each.path + each.error);
    EXPECT_TRUE(judged.loaded.scenario.cards.empty());
  }
}

TEST_F(BankFileTest, AFileIsJudgedByWhatItHoldsAndRefusedUnderTheOtherKindsVariable) {
  // The endings are swapped on purpose: a loader that went by the name would take each file for
  // the other kind.
  const std::string scenario = Write("kind.jsonl", kScenario);
  const std::string recording = Write("kind.toml", kRecording);

  const cardsim::LoadedFile asScenario = cardsim::LoadBankFile(scenario, std::nullopt);
  EXPECT_EQ(asScenario.kind, FileKind::Scenario);
  EXPECT_EQ(asScenario.loaded.error, "");
  EXPECT_EQ(asScenario.loaded.scenario.cards.size(), 1U);
  const cardsim::LoadedFile asRecording = cardsim::LoadBankFile(recording, std::nullopt);
  EXPECT_EQ(asRecording.kind, FileKind::Recording);
  EXPECT_EQ(asRecording.loaded.error, "");
  EXPECT_NE(asRecording.loaded.scenario.replay.recording, nullptr);

  EXPECT_EQ(cardsim::LoadBankFile(recording, FileKind::Scenario).loaded.error,
            recording + ": a recording, not a scenario; name it in CARDSIM_REPLAY");
  EXPECT_EQ(cardsim::LoadBankFile(scenario, FileKind::Recording).loaded.error,
            scenario + ": a scenario, not a recording; name it in CARDSIM_SCENARIO");
}

TEST_F(BankFileTest, TheEnvironmentNamesOneFileOrTheDemo) {
  const std::string scenario = Write("named.toml", kScenario);
  const std::string recording = Write("named.jsonl", kRecording);
  // With neither variable set the result is an empty optional, not a file with an error, and so
  // the caller can tell the demo from a failure.
  EXPECT_FALSE(cardsim::LoadNamedFile(std::nullopt, std::nullopt)) << "the demo";
  EXPECT_EQ(cardsim::LoadNamedFile(scenario, std::nullopt)->loaded.error, "");
  EXPECT_EQ(cardsim::LoadNamedFile(std::nullopt, recording)->loaded.error, "");
  EXPECT_EQ(cardsim::LoadNamedFile(recording, std::nullopt)->loaded.error,
            recording + ": a recording, not a scenario; name it in CARDSIM_REPLAY");
  EXPECT_EQ(cardsim::LoadNamedFile(std::nullopt, scenario)->loaded.error,
            scenario + ": a scenario, not a recording; name it in CARDSIM_SCENARIO");
  // Both files are good on their own, so the error comes from the two being set together. It names
  // the variables instead of a path, and neither file's cards are taken.
  const std::optional<cardsim::LoadedFile> both = cardsim::LoadNamedFile(scenario, recording);
  EXPECT_EQ(both->loaded.error,
            "CARDSIM_SCENARIO and CARDSIM_REPLAY are both set; a bank takes one of them");
  EXPECT_TRUE(both->loaded.scenario.cards.empty());
}

TEST_F(BankFileTest, AFileAtItsLimitsIsRead) {
  // The two characters of \"# \" and the rest make exactly kMostLineBytes; the newline is not
  // counted.
  std::string text = "# " + std::string(cardsim::kMostLineBytes - 2, 'x') + "\n";
  // 64 times \"a.\" and the last \"a\" make 65 parts, the most a key may have.
  for (int part = 0; part < 64; ++part) text += "a.";
  text += "a = 1\n";
  const std::string path = Write("limits.toml", text);
  const cardsim::FileText read = cardsim::ReadFileText(path);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.text, text);
  // Deep, but not too deep: the parser reads it; the scenario knows no such key.
  EXPECT_EQ(cardsim::LoadBankFile(path, FileKind::Scenario).loaded.error,
            path + ":2: unknown key 'a'");
}

}  // namespace
