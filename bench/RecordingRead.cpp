// A timed run: how fast a long recording is read, and with how much memory, at several lengths.
// For each length it writes a recording of a flood (three cards' waits, one of change of state,
// and a port read now and then) in a folder of its own, then runs itself again, once a
// measurement, so that each peak is the reading's alone: `cardctl check FILE`'s reading through,
// `cardctl summary FILE`'s, and the bank's start of a replay of the file CARDSIM_REPLAY names
// (its first lines read, the window free to start). Prints each run's speed in MB a second (the
// start: its seconds) and its peak memory. Natively and under Wine, a few minutes; the lengths
// in MB may be given as arguments (4300: a recording past 4 GiB).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim/files/BankFile.h"
#include "sim/files/RecordingSummary.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

constexpr int kRuns = 2;
// The lengths tried by default, in MB: the same reading must be as fast, in the same room, at
// each.
constexpr std::uint64_t kDefaultLengthsMb[] = {100, 400, 1600};

// The process's peak memory so far, in bytes: its resident set's on Linux, its working set's on
// Windows.
double PeakBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024;
#endif
}

void WriteFlood(const std::string& path, std::uint64_t fileBytes) {
  std::ofstream file(path, std::ios::binary);
  file << R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.000Z",)"
          R"("clock":"us since start, monotonic high-resolution","TALWDM":"C:\\windows\\)"
          R"(system32\\TALWDM.dll","KEVRA32":"C:\\windows\\system32\\KEVRA32.dll"})"
          "\n"
          R"({"op":"GetNumCards","thread":36,"call_us":12823,"return_us":13451,"result":3})"
          "\n";
  const char* const kQueries[] = {
      R"("card":0,"nameSizeIn":256,"result":1,"deviceId":28672,"base":640,"nameSize":13,"name":"47656E65726963204361726400")",
      R"("card":1,"nameSizeIn":256,"result":1,"deviceId":31264,"base":704,"nameSize":20,"name":"434F5320436172642028322067726F7570732900")",
      R"("card":2,"nameSizeIn":256,"result":1,"deviceId":28672,"base":736,"nameSize":13,"name":"47656E65726963204361726400")"};
  for (const char* query : kQueries)
    file << R"({"op":"QueryCardInfo","thread":36,"call_us":13473,"return_us":13476,)" << query
         << "}\n";
  std::int64_t us = 20000;
  for (std::uint64_t k = 0; file.tellp() < static_cast<std::streamoff>(fileBytes); ++k) {
    const int card = static_cast<int>(k % 3);
    const auto times = [&] {
      file << R"(,"call_us":)" << us << R"(,"return_us":)"
           << us + 7 + static_cast<std::int64_t>(k % 13);
    };
    file << R"({"op":")" << (card == 1 ? "COSWaitForIRQ" : "WaitForIRQ") << R"(","thread":)"
         << 264 + card * 4;
    times();
    if (card == 1) {
      file << R"(,"card":1,"groups":2,"result":1,"data":"123456ABCDEF"})" << '\n';
    } else {
      file << R"(,"card":)" << card << R"(,"result":1})" << '\n';
    }
    if (k % 1000 == 999) {
      file << R"({"op":"InPortB","thread":36)";
      times();
      file << R"(,"port":740,"result":1})" << '\n';
    }
    us += 9;
  }
}

// One measurement in this process: the seconds the reading took, its peak and the file's size.
int Measure(const std::string& what, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  std::string problem;
  if (what == "check") {
    problem = cardsim::LoadBankFile(path, std::nullopt).loaded.error;
  } else if (what == "summary") {
    problem = cardsim::replay::SummarizeRecordingFile(path).error;
  } else {
    problem = cardsim::LoadNamedFile(std::nullopt, path)->loaded.error;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!problem.empty()) {
    std::printf("%s: %s\n", what.c_str(), problem.c_str());
    return EXIT_FAILURE;
  }
  const auto bytes = static_cast<double>(std::filesystem::file_size(path));
  if (what == "start") {
    std::printf("%-7s %7.1f MB in %6.3f s, peak memory %6.1f MB\n", what.c_str(), bytes / 1e6,
                seconds, PeakBytes() / 1e6);
  } else {
    std::printf("%-7s %7.1f MB in %6.3f s: %6.1f MB/s, peak memory %6.1f MB\n", what.c_str(),
                bytes / 1e6, seconds, bytes / 1e6 / seconds, PeakBytes() / 1e6);
  }
  std::fflush(stdout);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]).find_first_not_of("0123456789") != std::string::npos)
    return Measure(argv[1], argv[2]);
  std::vector<std::uint64_t> lengthsMb(std::begin(kDefaultLengthsMb), std::end(kDefaultLengthsMb));
  if (argc > 1) {
    lengthsMb.clear();
    for (int arg = 1; arg < argc; ++arg) lengthsMb.push_back(std::stoull(argv[arg]));
  }
  // A folder of this run's own: another run's files never mix with these.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("recording-read-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directory(folder);
  int failed = 0;
  for (const std::uint64_t megabytes : lengthsMb) {
    const std::string path = (folder / "flood.jsonl").string();
    WriteFlood(path, megabytes * 1'000'000);
    for (int run = 0; run < kRuns; ++run) {
      for (const char* what : {"check", "summary", "start"}) {
        std::string command = std::string("\"") + argv[0] + "\" " + what + " \"" + path + "\"";
#ifdef _WIN32
        command = "\"" + command + "\"";  // cmd.exe takes the outer quotes off
#endif
        // NOLINTNEXTLINE(cert-env33-c,concurrency-mt-unsafe): this program again, on one thread
        failed += std::system(command.c_str()) != 0;
      }
    }
    std::filesystem::remove(path);
  }
  std::filesystem::remove(folder);
  return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
