#include "fuzz/FakeDriver.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/DeviceKinds.h"
#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"

namespace {

constexpr std::uint8_t kWideCount = 0xFF;
// Thousands of cards make a run a thousand times slower than a few, and once the fuzzer holds
// one such input, every change to its count bytes makes another: only one input in this many
// of those asking for a wide count gets it: the ones whose hash falls in the lowest part of its
// range. The fuzzer cannot aim at that, so slow runs stay a small share of its time.
constexpr std::uint32_t kWideShare = 64;
constexpr std::uint32_t kNameBufferSize = 256;
constexpr std::uint32_t kSmallCounts = 65;

constexpr auto kKnownDeviceIds = [] {
  std::array<std::uint32_t, std::size(driver::kKnownDevices)> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = driver::kKnownDevices[i].deviceId;
  return ids;
}();

constexpr std::uint8_t kWritesDeviceId = 1;
constexpr std::uint8_t kWritesBase = 2;
constexpr std::uint8_t kTerminates = 4;

// FNV-1a.
std::uint32_t Hash(std::span<const std::uint8_t> bytes) {
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

[[noreturn]] void NotAtDiscovery(const char* operation) {
  std::fprintf(stderr, "discovery called %s\n", operation);
  std::abort();
}

FakeDriver* current = nullptr;

}  // namespace

FakeDriver::FakeDriver(std::span<const std::uint8_t> input) : input_(input) {
  current = this;
  const std::uint8_t count = input_.Byte();
  if (count == kWideCount && Hash(input) < UINT32_MAX / kWideShare) {
    // Every card gets the answer past the end of the input: thousands of cards with answers
    // of their own would only repeat what the small counts try.
    cardCount_ = input_.Word32();
    input_ = FuzzInput();
  } else {
    cardCount_ = count % kSmallCounts;
  }
}

FakeDriver::~FakeDriver() { current = nullptr; }

FakeDriver& FakeDriver::Current() {
  if (current == nullptr) NotAtDiscovery("the driver with no input to answer from");
  return *current;
}

std::uint32_t FakeDriver::Query(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                                std::uint32_t* nameSize, char* name) {
  QueryAnswer answer;
  answer.card = card;
  answer.sizeGiven = *nameSize;
  // All of it, as a real driver may: ASan catches a buffer smaller than the size given.
  static constexpr char kZeros[kNameBufferSize] = {};
  answer.bufferWasZero =
      answer.sizeGiven == kNameBufferSize && std::memcmp(name, kZeros, kNameBufferSize) == 0;

  answer.result = input_.Pick({0, 1});
  const std::uint32_t id = input_.Pick(kKnownDeviceIds);
  const std::uint8_t flags = input_.Byte();
  const std::uint32_t baseAnswer = input_.Pick({0, 0x80, 0xFFF, 0x1000, 0xFFFFFFFF});
  const std::uint32_t length = input_.Word16() % (std::uint64_t{answer.sizeGiven} + 1);
  for (std::uint32_t i = 0; i < length; ++i) answer.written += static_cast<char>(input_.Byte());
  if ((flags & kTerminates) != 0 && length < answer.sizeGiven) answer.written += '\0';
  answer.nameSize = input_.Pick({length + 1, 0, 1, 2, 255, 256, 257, 0x80000000, 0xFFFFFFFF});

  if ((flags & kWritesDeviceId) != 0) *deviceId = id;
  if ((flags & kWritesBase) != 0) *base = baseAnswer;
  std::copy(answer.written.begin(), answer.written.end(), name);
  *nameSize = answer.nameSize;
  answer.base = *base;
  queries_.push_back(answer);
  return answer.result;
}

std::uint16_t FakeDriver::ReadPort(std::uint32_t port) {
  const auto value = static_cast<std::uint16_t>(input_.Pick({kPortDriverMissing}));
  portReads_.push_back({port, value});
  return value;
}

// ---- The operations ----

std::uint32_t GetNumCards(void) { return FakeDriver::Current().CardCount(); }

std::uint32_t QueryCardInfo(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                            std::uint32_t* nameSize, char* name) {
  return FakeDriver::Current().Query(card, deviceId, base, nameSize, name);
}

// Its result is not used.
std::uint32_t WDGInit(std::int32_t) { return 1; }

std::uint16_t InPortB(std::uint32_t port) { return FakeDriver::Current().ReadPort(port); }

// The refresh of a change-of-state card acknowledges it; nothing to answer.
void OutPortB(std::uint32_t, std::uint8_t) {}

std::uint32_t WaitForIRQ(std::int32_t) { NotAtDiscovery("WaitForIRQ"); }
std::uint32_t COSWaitForIRQ(std::int32_t, std::uint32_t, std::uint8_t*) {
  NotAtDiscovery("COSWaitForIRQ");
}
std::uint32_t AbortRequest(std::int32_t) { NotAtDiscovery("AbortRequest"); }
std::uint32_t WDGHandleIRQ(std::int32_t, std::uint32_t) { NotAtDiscovery("WDGHandleIRQ"); }
double WDGSetTimeout(std::int32_t, double, double) { NotAtDiscovery("WDGSetTimeout"); }
double WDGSetResetDuration(std::int32_t, double, double) { NotAtDiscovery("WDGSetResetDuration"); }
std::uint32_t WDGStart(std::int32_t) { NotAtDiscovery("WDGStart"); }
std::uint32_t WDGStop(std::int32_t) { NotAtDiscovery("WDGStop"); }
std::uint32_t WDGPet(std::int32_t) { NotAtDiscovery("WDGPet"); }
double WDGReadTemp(std::int32_t) { NotAtDiscovery("WDGReadTemp"); }
std::uint32_t WDGReadStatus(std::int32_t) { NotAtDiscovery("WDGReadStatus"); }
std::uint32_t EmergencyReboot(void) { NotAtDiscovery("EmergencyReboot"); }
