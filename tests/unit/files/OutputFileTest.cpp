// A file made beside its name and renamed into place: what was at the name is replaced, never
// written through; a device, a folder or a pipe there is refused; a file never put in place
// leaves nothing behind; and what is made is its user's alone, whatever the umask.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/InputFile.h"
#include "files/OutputFile.h"

namespace {

namespace fs = std::filesystem;

// A missing file and an empty one both come back as "", so compare with non-empty text to prove
// that a file exists. Links are followed: the text is that of whatever the name leads to.
std::string Text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Truncates what is there, through a link if the name is one. The temporary stream closes at the
// end of the statement, so the text is on file before the caller goes on.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test starts in an empty folder named by process id. The constructor clears what an earlier
// process with the same id may have left, since a stray name would fail the checks made with
// Others.
class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest()
      : folder_(fs::path(::testing::TempDir()) / ("output-file-" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
  }
  ~OutputFileTest() override { fs::remove_all(folder_); }

  // The names in the folder besides `except`.
  std::vector<std::string> Others(const std::vector<std::string>& except) const {
    // Directory order is unspecified, so compare the result with an empty list or sort it first. A
    // failed comparison prints the names left over.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(except.begin(), except.end(), name) == except.end()) names.push_back(name);
    }
    return names;
  }

  fs::path folder_;
};

TEST_F(OutputFileTest, WhatIsAtTheNameIsReplacedNeverWrittenThrough) {
  const fs::path target = folder_ / "target";
  Write(target, "the target's own\n");
  const fs::path hard = folder_ / "hard";
  Write(hard, "the hard link's own\n");
  struct Case {
    std::string name;
    // A plain function pointer is enough because the lambdas below capture nothing; paths reach
    // them as arguments.
    void (*plant)(const fs::path& name, const fs::path& target, const fs::path& hard);
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&, const fs::path&, const fs::path&) {}},
      {"a symlink", [](const fs::path& name, const fs::path& to,
                       const fs::path&) { fs::create_symlink(to, name); }},
      {"a hard link", [](const fs::path& name, const fs::path&,
                         const fs::path& hard) { fs::create_hard_link(hard, name); }},
      {"a file",
       [](const fs::path& name, const fs::path&, const fs::path&) { Write(name, "old\n"); }},
  };
  // umask returns the previous mask, kept for restoring at the end. The local hides the function's
  // name, hence the :: on both calls.
  const mode_t umask = ::umask(0);  // the widest: what is made is 0600 all the same
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const fs::path name = folder_ / "out";
    // Removes the name itself, not what a symlink leads to, and is no error in the first round,
    // when nothing is there.
    fs::remove(name);
    each.plant(name, target, hard);
    files::OutputFile file = files::OutputFile::Create(name.string());
    ASSERT_TRUE(file.IsOpen()) << file.Problem();
    EXPECT_TRUE(fs::exists(name) == (each.name != "nothing")) << "nothing at the name until placed";
    ASSERT_TRUE(file.Write("ours\n"));
    ASSERT_TRUE(file.PutInPlace()) << file.Problem();
    // Looks at the name without following it. Text and fs::status below do follow links, so they
    // alone could not tell a replaced symlink from one written through.
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(Text(name), "ours\n");
    EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Text(target), "the target's own\n");
    // A hard link shares its content with "out", so truncating and writing in place would have
    // changed this text too.
    EXPECT_EQ(Text(hard), "the hard link's own\n");
    EXPECT_EQ(Others({"target", "hard", "out"}), std::vector<std::string>{});
  }
  ::umask(umask);
}

TEST_F(OutputFileTest, AFolderOrAPipeAtTheNameIsRefusedAndTouched) {
  const fs::path folder = folder_ / "folder";
  fs::create_directory(folder);
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // One of each refused kind; /dev/null lies outside the test's folder.
  for (const fs::path& name : {folder, fifo, fs::path("/dev/null")}) {
    SCOPED_TRACE(name.string());
    const files::OutputFile file = files::OutputFile::Create(name.string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Problem(),
              name.string() + ": a device, a folder or a pipe; name a file to write");
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A refused Create must not leave its temporary file behind either.
  EXPECT_EQ(Others({"folder", "fifo"}), std::vector<std::string>{});
}

TEST_F(OutputFileTest, AFileNeverPutInPlaceLeavesNothing) {
  const fs::path name = folder_ / "kept";
  Write(name, "the old one\n");
  {
    // The inner block destroys the file before the checks, with "half" written but PutInPlace
    // never called.
    files::OutputFile file = files::OutputFile::Create(name.string());
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("half"));
  }
  EXPECT_EQ(Text(name), "the old one\n");
  EXPECT_EQ(Others({"kept"}), std::vector<std::string>{});
}

TEST_F(OutputFileTest, AFileAtItsNameIsKeptWhenNotToBeReplaced) {
  const fs::path name = folder_ / "taken";
  Write(name, "first\n");
  files::OutputFile file = files::OutputFile::Create(name.string());
  ASSERT_TRUE(file.Write("second\n"));
  // With false, a taken name makes the placing fail. Create and Write have already succeeded by
  // then, so the conflict shows only here, as EEXIST.
  EXPECT_FALSE(file.PutInPlace(false));
  EXPECT_EQ(file.Error(), static_cast<unsigned long>(EEXIST));
  EXPECT_EQ(Text(name), "first\n");
}

// The reading's half: the file opened is the one read, whatever is renamed over its name.
TEST_F(OutputFileTest, AnInputFileReadsWhatItOpenedWhateverIsRenamedOverItsName) {
  const fs::path name = folder_ / "read";
  Write(name, "the opened one\n");
  std::string problem;
  files::InputFile file = files::InputFile::Open(name.string(), problem);
  ASSERT_TRUE(file.IsOpen()) << problem;
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The rename takes the name away from the opened file, but its content lives on while it is held
  // open.
  fs::rename(fifo, name);
  char text[64];
  const std::optional<std::size_t> got = file.Read(text, sizeof text);
  ASSERT_TRUE(got);
  // Read gives the byte count, here 15, and the buffer has no terminator to rely on, so the string
  // is built from both.
  EXPECT_EQ(std::string(text, *got), "the opened one\n");
  // A new Open goes by the name, finds the pipe now there and refuses it.
  EXPECT_FALSE(files::InputFile::Open(name.string(), problem).IsOpen());
  EXPECT_EQ(problem, name.string() +
                         ": not a regular file; a scenario or a recording is a file, never a "
                         "device, a folder or a pipe");
}

}  // namespace
