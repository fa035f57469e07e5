// A timed run: how fast a long recording is read, and with how much memory. It writes
// recordings of a flood (three cards' waits, one of change of state, and a port read now and
// then) of three sizes in a folder of its own (with --beyond-4gib, a fourth of 4.5 GB, once,
// then removed), then runs itself again, once a measurement, so that each peak is the reading's
// alone: `cardctl check FILE`'s reading of the whole file (the reading a replay does as it goes),
// the bank's load of the file CARDSIM_REPLAY names (its first part, before the panel's window
// comes), `cardctl summary FILE`'s reading, and the floor, the same file read and its lines
// counted. Prints each measurement, then for each size and reading the median of its runs
// against the floor's and the goals: the speed (for the load, the time to the window), and the
// peak memory, bounded whatever the file's size. Natively and under Wine, about a minute.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/GoalLine.h"
#include "bench/Median.h"
#include "bench/PrivateFolder.h"
#include "sim/files/BankFile.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/RecordingTally.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

constexpr std::uintmax_t kFileSizes[] = {50'000'000, 100'000'000, 200'000'000};
constexpr std::uintmax_t kBeyond4GiB = 4'500'000'000;
constexpr int kRuns = 3;
constexpr const char* kReadings[] = {"floor", "check", "load", "summary"};
#ifdef _WIN32
constexpr double kSpeedGoalMBs = 150;
#else
constexpr double kSpeedGoalMBs = 300;
#endif
// The reading's own memory, whatever the file's size: the first part a replay starts with, 16 to
// 20 MB, and room for it to grow by half.
constexpr double kPeakGoalMB = 24;
// The panel's window starts within this of its start, and no later with a longer recording.
constexpr double kStartGoalSeconds = 2;
constexpr double kStartGrowth = 1.5;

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

void WriteFlood(const std::string& path, std::uintmax_t bytes) {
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
  for (std::uint64_t k = 0; file.tellp() < static_cast<std::streamoff>(bytes); ++k) {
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

// The floor of any reading: the file read in large blocks and its lines counted.
std::string CountLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot open " + path;
  std::vector<char> block(1 << 20);
  std::uint64_t lines = 0;
  while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0)
    lines +=
        static_cast<std::uint64_t>(std::count(block.data(), block.data() + file.gcount(), '\n'));
  return lines > 0 ? "" : "no lines in " + path;
}

struct Measured {
  double seconds = 0;
  double peakBytes = 0;
};

// One measurement in this process, left in `result` for the run that started it.
int Measure(const std::string& what, const std::string& path, const std::string& result) {
  const auto start = std::chrono::steady_clock::now();
  std::string problem;
  if (what == "floor") {
    problem = CountLines(path);
  } else if (what == "check") {
    const cardsim::LoadedFile file = cardsim::LoadBankFile(path, std::nullopt);
    problem = file.loaded.error;
    if (problem.empty())
      problem = cardsim::replay::TallyRecording(*file.loaded.scenario.replay.recording).error;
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
  std::ofstream(result) << seconds << ' ' << PeakBytes() << '\n';
  return EXIT_SUCCESS;
}

// This program again, on one measurement.
std::optional<Measured> MeasureApart(const char* program, const char* what, const std::string& path,
                                     const std::string& result) {
  std::string command =
      std::string("\"") + program + "\" " + what + " \"" + path + "\" \"" + result + "\"";
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd.exe takes the outer quotes off
#endif
  // NOLINTNEXTLINE(cert-env33-c,concurrency-mt-unsafe): this program again, on one thread
  if (std::system(command.c_str()) != 0) return std::nullopt;
  Measured measured;
  if (!(std::ifstream(result) >> measured.seconds >> measured.peakBytes)) return std::nullopt;
  return measured;
}

// A reading's median time and peak memory over its runs.
struct Medians {
  double seconds = 0;
  double peakMB = 0;
};

Medians MediansOf(const std::vector<Measured>& runs) {
  std::vector<double> seconds;
  std::vector<double> peaks;
  for (const Measured& run : runs) {
    seconds.push_back(run.seconds);
    peaks.push_back(run.peakBytes / 1e6);
  }
  return {bench::Median(seconds), bench::Median(peaks)};
}

// The goals of one reading of one file against the floor's of the same file; for the bank's
// load, the window's start also against its start with the smallest file (`firstStart`).
void PrintGoals(const std::string& what, double megabytes, const Medians& reading,
                const Medians& floor, double firstStart) {
  const std::string of = what + " " + bench::Amount(megabytes, "MB");
  const double floorMBs = megabytes / floor.seconds;
  if (what == "load") {
    bench::PrintGoal({of + ", the window's start (the floor reads the file in " +
                          bench::Amount(floor.seconds, "s") + ")",
                      bench::Amount(reading.seconds, "s"), bench::Amount(kStartGoalSeconds, "s"),
                      reading.seconds / kStartGoalSeconds, bench::Better::Lower, 1});
    bench::PrintGoal({of + ", the window's start, whatever the length",
                      bench::Amount(reading.seconds, "s"),
                      "its start with the smallest file " + bench::Amount(firstStart, "s"),
                      reading.seconds / firstStart, bench::Better::Lower, kStartGrowth});
  } else {
    const double speed = megabytes / reading.seconds;
    bench::PrintGoal({of + ", speed (the floor's " + bench::Amount(floorMBs, "MB/s") + ", " +
                          bench::Amount(speed / floorMBs, "of it") + ")",
                      bench::Amount(speed, "MB/s"), bench::Amount(kSpeedGoalMBs, "MB/s"),
                      speed / kSpeedGoalMBs, bench::Better::Higher, 1});
  }
  // The process itself, as the floor's peak shows it, is no part of the reading's.
  const double ownMB = reading.peakMB - floor.peakMB;
  bench::PrintGoal({of + ", peak memory above the floor's " + bench::Amount(floor.peakMB, "MB") +
                        ", whatever the size",
                    bench::Amount(ownMB, "MB"), bench::Amount(kPeakGoalMB, "MB"),
                    ownMB / kPeakGoalMB, bench::Better::Lower, 1});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) return Measure(argv[1], argv[2], argv[3]);
  const bool beyond4GiB = argc == 2 && std::string(argv[1]) == "--beyond-4gib";
  if (argc != 1 && !beyond4GiB) {
    std::printf("usage: %s [--beyond-4gib]\n", argv[0]);
    return EXIT_FAILURE;
  }
  std::vector<std::uintmax_t> sizes(std::begin(kFileSizes), std::end(kFileSizes));
  if (beyond4GiB) sizes.push_back(kBeyond4GiB);
  const bench::PrivateFolder folder;
  const std::string result = folder.File("result").string();
  bool failed = false;
  std::optional<double> firstStart;
  for (const std::uintmax_t size : sizes) {
    const std::string path = folder.File("recording.jsonl").string();
    WriteFlood(path, size);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::map<std::string, std::vector<Measured>> runs;
    // The file beyond 4 GiB once: it takes a minute to write and read.
    const int runsOfSize = size == kBeyond4GiB ? 1 : kRuns;
    for (int run = 0; run < runsOfSize && !failed; ++run) {
      for (const char* what : kReadings) {
        const std::optional<Measured> measured = MeasureApart(argv[0], what, path, result);
        failed = !measured;
        if (failed) break;
        std::printf("%-5s %6.1f MB in %6.3f s: %7.1f MB/s, peak memory %6.1f MB, %.2f x the file\n",
                    what, megabytes, measured->seconds, megabytes / measured->seconds,
                    measured->peakBytes / 1e6, measured->peakBytes / 1e6 / megabytes);
        std::fflush(stdout);
        runs[what].push_back(*measured);
      }
    }
    if (failed) break;
    const Medians floor = MediansOf(runs["floor"]);
    if (!firstStart) firstStart = MediansOf(runs["load"]).seconds;
    for (const char* what : {"check", "load", "summary"})
      PrintGoals(what, megabytes, MediansOf(runs[what]), floor, *firstStart);
    std::fflush(stdout);
    std::filesystem::remove(path);
  }
  return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
