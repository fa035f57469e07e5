#pragma once

// A file written as a whole and put at its name only then: made new beside its name with only
// its user's access (0600; under Windows a descriptor whose one entry is the user's), never
// through a link, and put in place by a rename that replaces the name, never what a link at it
// points to. Whatever another account planted at the name is left as it was: a link's target is
// never written or deleted, and a folder, a device or a pipe at the name is refused. A file never
// put in place is removed by its handle.

#include <cstdint>
#include <string>
#include <string_view>

namespace files {

class OutputFile {
 public:
#if defined(_WIN32)
  using Handle = void*;
#else
  using Handle = int;
#endif

  struct Options {
    bool hidden = false;         // Windows: the file's hidden attribute
    bool deleteOnClose = false;  // removed when its handle is closed
  };

  // A new file beside `path` (UTF-8), or one that is not open, whose Problem() says why not.
  static OutputFile Create(const std::string& path, Options options);
  static OutputFile Create(const std::string& path) { return Create(path, Options{}); }

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes a file never put in place.
  ~OutputFile();

  bool IsOpen() const;
  // Every byte, or false with Problem() set.
  bool Write(std::string_view bytes);
  // Renames the file to its name, replacing what is there unless `replace` is false (then a
  // name taken is ERROR_ALREADY_EXISTS, or EEXIST, in Error()); false with Problem() set.
  bool PutInPlace(bool replace = true);
  // The open handle, which the caller closes from now on.
  Handle Release();
  // The name it was made for, as given.
  const std::string& Path() const { return path_; }
  // The one line "PATH: WHY" of the last failure.
  std::string Problem() const;
  // Its words: "cannot be written (WORDS)", or what is at the name when that is no file.
  std::string Why() const;
  // The system's code of the last failure; 0 when the name holds no file.
  unsigned long Error() const { return error_; }

 private:
  OutputFile(std::string path, Handle handle);
  static OutputFile Failed(const std::string& path, unsigned long error);

  std::string path_;
  Handle handle_;
  bool placed_ = false;
  bool noFileThere_ = false;
  unsigned long error_ = 0;
#if defined(_WIN32)
  std::wstring madeAs_;  // the new file's own name beside `path_`
  bool deleteOnClose_ = false;
#else
  std::string madeAs_;
#endif
};

}  // namespace files
