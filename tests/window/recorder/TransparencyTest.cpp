// Every operation through the recorder against the bank alone, under Wine: each case runs on a
// freshly loaded bank once through the bank's own DLLs and once through the recorder's, which
// passes the calls on to the same bank; the results, the outputs and the last errors must be
// the same. Then the recording holds a line for every operation.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/LastError.h"
#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"
#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

using Seen = std::vector<std::string>;

// What a call gave its caller, as text: "result=1", "deviceId=4660", "lastError=31"...
template <class T>
void Note(Seen& seen, const char* what, T value) {
  // Numbers go through std::to_string, so a double is compared to six decimals: 36.5 becomes
  // "36.500000". Text has no such overload, which is why names and data bytes are pushed as hex
  // instead.
  seen.push_back(std::string(what) + "=" + std::to_string(value));
}

// Two uppercase digits a byte with nothing between them: {0x12, 0x34, 0xAB} gives "1234AB", and a
// length of zero gives an empty text.
std::string Hex(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

// Runs `wait` on a thread of its own, lets `meanwhile` act once the card's request is pending
// (or at once, when the wait is meant to fail at once), and notes the wait's result and last
// error on its thread.
void Waited(Seen& seen, int card, const std::function<std::uint32_t()>& wait,
            const std::function<void()>& meanwhile) {
  std::uint32_t result = 0;
  std::uint32_t lastError = 0;
  std::thread waiter([&] {
    // The last error belongs to the thread, so it is cleared and read on the waiter itself; the
    // caller's thread would never see what the wait set.
    SetLastError(0);
    result = wait();
    lastError = GetLastError();
  });
  // An empty `meanwhile` means that the wait has to end by itself. Otherwise the action is held
  // back until the request is pending, so that an interrupt or an abort does not come before there
  // is a wait to end.
  if (meanwhile) {
    cardsim_wait_until_pending(card, 60000);
    meanwhile();
  }
  // The join comes before the results are read: it makes the waiter's writes visible here and
  // keeps the captured locals alive as long as the thread. A wait that never ends would hang the
  // test at this line.
  waiter.join();
  // Noted by the calling thread after the join, so whatever `meanwhile` notes stands first in the
  // list: "abort=..." before "result=...".
  Note(seen, "result", result);
  Note(seen, "lastError", lastError);
}

// One row of the table. `run` takes the library pair as its argument so that the same steps can
// run on the bank and on the recorder; `name` becomes the end of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct Case {
  const char* name;
  std::function<Seen(const DriverTable&)> run;
};

// `bufferSize` is what the call is told about the buffer, which really holds 256 bytes; a larger
// value would let the call write past `name`.
Seen Query(const DriverTable& d, std::int32_t card, std::uint32_t bufferSize) {
  Seen seen;
  std::uint32_t deviceId = 0, base = 0, nameSize = bufferSize;
  char name[256] = {};
  SetLastError(0);
  Note(seen, "result", d.QueryCardInfo(card, &deviceId, &base, &nameSize, name));
  Note(seen, "lastError", GetLastError());
  Note(seen, "deviceId", deviceId);
  Note(seen, "base", base);
  Note(seen, "nameSize", nameSize);
  // The whole buffer is compared, including the bytes past the reported size, so a recorder that
  // writes more or less of it than the bank does is noticed even when the name reads the same.
  seen.push_back("name=" + Hex(reinterpret_cast<std::uint8_t*>(name), sizeof name));
  return seen;
}

template <class Call>
Seen Once(Call call) {
  Seen seen;
  // A starting value other than 0 tells a call that leaves the last error alone
  // ("lastError=12345") from one that sets it to 0.
  SetLastError(12345);
  Note(seen, "result", call());
  Note(seen, "lastError", GetLastError());
  return seen;
}

const Case kCases[] = {
    {"GetNumCards", [](const DriverTable& d) { return Once([&] { return d.GetNumCards(); }); }},
    {"QueryCardInfo", [](const DriverTable& d) { return Query(d, kWatchdogCard, 256); }},
    {"QueryCardInfoShortBuffer", [](const DriverTable& d) { return Query(d, kCOSTwoCard, 4); }},
    {"QueryCardInfoNoSuchCard", [](const DriverTable& d) { return Query(d, 4, 256); }},
    {"WaitForIRQ",
     [](const DriverTable& d) {
       Seen seen;
       Waited(
           seen, kGenericCard, [&] { return d.WaitForIRQ(kGenericCard); },
           [] { cardsim_raise_interrupt(kGenericCard); });
       return seen;
     }},
    {"WaitForIRQAborted",
     [](const DriverTable& d) {
       Seen seen;
       Waited(
           seen, kGenericCard, [&] { return d.WaitForIRQ(kGenericCard); },
           [&] { Note(seen, "abort", d.AbortRequest(kGenericCard)); });
       return seen;
     }},
    {"WaitForIRQFailed",
     [](const DriverTable& d) {
       Seen seen;
       // The failure is arranged before the wait starts, so the wait returns without an interrupt
       // and Waited gets no action.
       cardsim_fail_wait(kGenericCard, 1, 31);
       Waited(seen, kGenericCard, [&] { return d.WaitForIRQ(kGenericCard); }, {});
       return seen;
     }},
    {"WaitForIRQAlreadyPending",
     [](const DriverTable& d) {
       Seen seen;
       Waited(
           seen, kGenericCard, [&] { return d.WaitForIRQ(kGenericCard); },
           [&] {
             // The second wait runs to its end while the first is still pending, so its result and
             // last error are noted before those of the first. Both can share `seen` because the
             // outer Waited adds to it only after this action has returned.
             Waited(seen, kGenericCard, [&] { return d.WaitForIRQ(kGenericCard); }, {});
             // Ends the first wait; without it the outer join would not return.
             d.AbortRequest(kGenericCard);
           });
       return seen;
     }},
    {"COSWaitForIRQ",
     [](const DriverTable& d) {
       Seen seen;
       // Two groups of three bytes each. The waiter fills the array, and it is read only after
       // Waited has joined that thread.
       std::uint8_t data[6] = {};
       const std::uint8_t inputs[] = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
       Waited(
           seen, kCOSTwoCard, [&] { return d.COSWaitForIRQ(kCOSTwoCard, 2, data); },
           [&] { cardsim_set_inputs(kCOSTwoCard, inputs, sizeof inputs); });
       seen.push_back("data=" + Hex(data, sizeof data));
       return seen;
     }},
    {"COSWaitForIRQWrongGroups",
     [](const DriverTable& d) {
       Seen seen;
       // Filled with nines so that a failing call that touches the buffer shows: left alone, it
       // reads "data=090909".
       std::uint8_t data[3] = {9, 9, 9};
       Waited(seen, kCOSTwoCard, [&] { return d.COSWaitForIRQ(kCOSTwoCard, 1, data); }, {});
       seen.push_back("data=" + Hex(data, sizeof data));
       return seen;
     }},
    {"AbortRequestNothingPending",
     [](const DriverTable& d) { return Once([&] { return d.AbortRequest(kGenericCard); }); }},
    {"WDGInit",
     [](const DriverTable& d) { return Once([&] { return d.WDGInit(kWatchdogCard); }); }},
    {"WDGHandleIRQ",
     [](const DriverTable& d) {
       Seen seen = Once([&] { return d.WDGHandleIRQ(kWatchdogCard, 5); });
       // Looks at the card's own state besides the result, so a recorder that answered correctly
       // without passing the call on would still differ.
       Note(seen, "armed", cardsim_has_pending(kWatchdogCard));
       return seen;
     }},
    {"WDGSetTimeout",
     [](const DriverTable& d) {
       return Once([&] { return d.WDGSetTimeout(kWatchdogCard, 2000.0, 2.08333); });
     }},
    {"WDGSetResetDuration",
     [](const DriverTable& d) {
       return Once([&] { return d.WDGSetResetDuration(kWatchdogCard, 1.0, 2.08333); });
     }},
    {"WDGStartPetStop",
     [](const DriverTable& d) {
       // The three calls depend on their order and run one after another on the same card; the
       // list holds a result and a last error for each, six entries in all.
       Seen seen = Once([&] { return d.WDGStart(kWatchdogCard); });
       const Seen pet = Once([&] { return d.WDGPet(kWatchdogCard); });
       const Seen stop = Once([&] { return d.WDGStop(kWatchdogCard); });
       seen.insert(seen.end(), pet.begin(), pet.end());
       seen.insert(seen.end(), stop.begin(), stop.end());
       return seen;
     }},
    {"WDGReadTemp",
     [](const DriverTable& d) { return Once([&] { return d.WDGReadTemp(kWatchdogCard); }); }},
    {"WDGReadTempNotAWatchdog",
     [](const DriverTable& d) { return Once([&] { return d.WDGReadTemp(kGenericCard); }); }},
    {"WDGReadStatus",
     [](const DriverTable& d) { return Once([&] { return d.WDGReadStatus(kWatchdogCard); }); }},
    {"EmergencyReboot",
     [](const DriverTable& d) {
       Seen seen = Once([&] { return d.EmergencyReboot(); });
       // Counted by the bank, so it shows that the request arrived. The comparison needs the bank
       // loaded before each run to start this count afresh.
       Note(seen, "requests", cardsim_reboot_requests());
       return seen;
     }},
    {"PortsWrittenAndRead",
     [](const DriverTable& d) {
       SetLastError(12345);
       d.OutPortB(0x2CB, 0x5A);
       Seen seen;
       // Taken before the reads below, so it is the last error after the write alone. Reading the
       // same port back then shows whether the byte got through.
       Note(seen, "lastError", GetLastError());
       Note(seen, "read", d.InPortB(0x2CB));
       Note(seen, "flag", d.InPortB(0x300 + 4));
       return seen;
     }},
    {"PortDriverMissing",
     [](const DriverTable& d) {
       // Replaces the bank that was loaded for the case. It stays last in the table because the
       // recording test loads the mixed bank once and then runs every case in turn.
       cardsim::LoadScenarioText("port_driver_missing = true");
       return Once([&] { return d.InPortB(0x61); });
     }},
};

std::wstring RecordingPath() { return ProgramFolder() + L"transparency.jsonl"; }

struct Tables {
  DriverTable bank;
  DriverTable recorder;
  bool loaded = false;
};

// Both pairs of libraries, the recorder's told where the bank's are and where to record.
const Tables& Loaded() {
  // Loaded once per process, at first use, and shared by all tests. The variables are set before
  // the libraries are loaded, so that the recorder finds them whenever it first looks.
  static const Tables tables = [] {
    const std::wstring folder = ProgramFolder();
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (folder + L"sim").c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", RecordingPath().c_str());
    Tables loaded;
    loaded.loaded =
        loaded.bank.Load(folder + L"sim\\") && loaded.recorder.Load(folder + L"record\\");
    return loaded;
  }();
  return tables;
}

// A test ends the process moments after its first call through the recorder.
class RecorderBoxShown : public ::testing::Environment {
 public:
  void TearDown() override {
    // With no recorder loaded no box would come, and the wait would run through its 3000 attempts
    // of 10 ms, about 30 s.
    if (Loaded().loaded) {
      EXPECT_TRUE(RecorderBoxShownBeforeTheExit());
    }
  }
};
// Registered while statics are initialised, before the tests run; the framework owns the object
// and deletes it.
const auto* const kRecorderBoxShown = ::testing::AddGlobalTestEnvironment(new RecorderBoxShown);

class TransparencyTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(Loaded().loaded); }

  static Seen RunOn(const DriverTable& table) {
    // Loaded anew before each of the two runs, so that pending requests, port values or counts
    // left by the first cannot change the second.
    EXPECT_EQ(cardsim::LoadScenarioText(kMixedBank), "");
    return GetParam().run(table);
  }
};

TEST_P(TransparencyTest, TheCallerSeesWhatTheBankAloneGives) {
  const Seen alone = RunOn(Loaded().bank);
  const Seen recorded = RunOn(Loaded().recorder);
  // Two empty lists would be equal and prove nothing.
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(recorded, alone);
}

INSTANTIATE_TEST_SUITE_P(Operations, TransparencyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The operations the recording's lines name, once the writer has written them all.
std::set<std::string> RecordedOperations(std::size_t expected) {
  std::set<std::string> operations;
  // Reads the file again every 10 ms, for at least 6 s at worst, until enough different names are
  // there. On a timeout it returns what it found, so the caller's comparison shows which are
  // absent.
  for (int attempt = 0; attempt < 600 && operations.size() < expected; ++attempt) {
    Sleep(10);
    operations.clear();
    std::ifstream file{std::filesystem::path(RecordingPath())};
    std::string line;
    // The first line is the header, which the test checks separately.
    std::getline(file, line);
    while (std::getline(file, line)) {
      // Parsed without exceptions: a line that is not JSON comes back as discarded and fails the
      // expectation below. Lines without "op", such as notes, are passed over.
      const auto event = nlohmann::json::parse(line, nullptr, false);
      EXPECT_FALSE(event.is_discarded()) << line;
      if (event.contains("op")) operations.insert(event["op"].get<std::string>());
    }
  }
  return operations;
}

TEST(RecordingOfTheTable, HoldsEveryOperationAfterItsHeader) {
  ASSERT_TRUE(Loaded().loaded);
  ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), "");
  // Runs the cases itself rather than relying on the tests above, so it also holds when run alone.
  // Their results are ignored; only the recorded lines count.
  for (const Case& each : kCases) each.run(Loaded().recorder);
  std::set<std::string> described;
  for (const auto& operation : driver::kOperations) described.emplace(operation.name);
  // Equal sets check both ways: an operation of the driver's table that no case calls fails here,
  // and so does a recorded name the table lacks.
  EXPECT_EQ(RecordedOperations(described.size()), described);

  std::ifstream file{std::filesystem::path(RecordingPath())};
  std::string header;
  ASSERT_TRUE(std::getline(file, header));
  const auto first = nlohmann::json::parse(header);
  EXPECT_EQ(first["format"], "irqpanel-recording");
  // The header must name the bank's library in "sim", to which the calls are passed on, and not
  // the recorder's own in "record".
  EXPECT_EQ(first["TALWDM"].get<std::string>().ends_with("\\sim\\TALWDM.dll"), true) << header;
}

}  // namespace
