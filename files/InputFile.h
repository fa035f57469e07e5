#pragma once

// A file opened once, by its name, to be read, and judged by what was opened: only a regular
// file is kept, never a device, a folder or a pipe. The judgement is of the handle (GetFileType
// and GetFileInformationByHandle under Windows, fstat elsewhere), never of the name, so a link
// to a device is refused too and a name swapped after the opening changes nothing: the file is
// read through that handle alone. Opening never waits, not even for a pipe's writer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace files {

class InputFile {
 public:
  // `path` in UTF-8. The file, or one closed and `problem` set to the one line "PATH: ..."
  // that says why not.
  static InputFile Open(const std::string& path, std::string& problem);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool IsOpen() const;
  // Its size when it was opened; it may grow while it is read.
  std::uint64_t Size() const { return size_; }
  // Up to `size` bytes from where the reading is; 0 at the end. None on an error, which
  // Problem() words.
  std::optional<std::size_t> Read(char* into, std::size_t size);
  // Back to the file's start.
  bool Rewind();
  // As it was opened, UTF-8.
  const std::string& Path() const { return path_; }
  // "PATH: cannot read the file (WORDS)", of the last error.
  std::string Problem() const;

 private:
#if defined(_WIN32)
  using Handle = void*;
#else
  using Handle = int;
#endif
  InputFile(std::string path, Handle handle, std::uint64_t size);

  std::string path_;
  Handle handle_;
  std::uint64_t size_ = 0;
  unsigned long error_ = 0;
};

}  // namespace files
