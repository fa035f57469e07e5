#include "sim/Bank.h"

// The replay's face of the driver's operations: a wait answered as its recorded counterpart,
// an abort that ends a replayed wait, and the replay's wait endings and events run on the
// cards. The other operations take their recorded answers through Recorded<Operation>.

#include <chrono>
#include <optional>
#include <thread>

#include "driver/Errors.h"
#include "files/OutputFile.h"
#include "files/SystemText.h"
#include "sim/files/BankFile.h"

namespace cardsim {

namespace {

// How long the report at the process's end waits for a bank another thread may hold.
constexpr auto kReportPatience = std::chrono::milliseconds(200);

}  // namespace

void Bank::StartReplay(const ReplaySettings& settings) {
  replay_.reset();
  if (settings.recording) replay_ = std::make_unique<replay::Replay>(settings, clock_.NowUs());
}

std::uint32_t Bank::ReplayWait(Lock& lock, Card& card, const replay::Call& recorded,
                               const std::shared_ptr<Waiter>& waiter) {
  // On the clock, the card's recorded events end its waits.
  if (replay_->Timing() == ReplayTiming::Clock) return Block(lock, card, waiter);
  // A recorded refusal answers only a wait the bank refuses itself, for a request pending.
  if (card.HasPending()) return Block(lock, card, waiter);
  const auto index = static_cast<std::int32_t>(&card - cards_.data());
  replay_->Pending(index, recorded, waiter.get(), caughtUpUs_);
  Reschedule();
  const std::uint32_t error = Block(lock, card, waiter);
  // Ended some other way (the scenario model's own interrupt), it must not be ended again. A
  // load meanwhile replaced the replay, which never knew the wait.
  if (replay_) replay_->Ended(index, waiter.get());
  return error;
}

void Bank::ReplayAbort(std::int32_t card, bool aborted) {
  if (replay_ && aborted) replay_->Aborted(card, caughtUpUs_);
}

void Bank::RunReplayed() {
  replay::Due due;
  if (!replay_->TakeDue(caughtUpUs_, due)) return;
  Card* card = Find(due.card);
  if (card == nullptr) return;
  const bool failure = due.kind == replay::Event::Kind::Failure;
  const bool taken = card->EndWait(static_cast<const Waiter*>(due.wait),
                                   due.kind == replay::Event::Kind::Inputs ? due.inputs : nullptr,
                                   failure ? due.error : 0, caughtUpUs_ / 1000, woken_);
  if (taken || due.wait != nullptr) return;
  // On the clock: a failure is the answer to a wait, so the card's next wait gets it; an
  // interrupt with no wait pending is lost, as on the card.
  if (failure) {
    card->FailWait(1, due.error);
  } else {
    replay_->Lost(due);
  }
}

std::vector<std::string> Bank::DescribeReplay() {
  const Lock lock(Enter());
  if (!replay_) return {"the bank replays no recording"};
  return replay_->Describe(clock_.NowUs(), false);
}

void Bank::WriteReplayReport() {
  // Read at the end: nothing in the bank or its callers sets the environment.
  const std::optional<std::string> path = files::Variable(kReplayReportVariable);
  if (!path) return;
  // On Windows the other threads are gone by now; one may have left the mutex held.
  std::unique_lock<threading::Mutex> held(mutex_, std::defer_lock);
  const auto deadline = std::chrono::steady_clock::now() + kReportPatience;
  while (!held.try_lock()) {
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!replay_) return;
  std::string text;
  for (const std::string& line : replay_->Describe(clock_.NowUs(), true)) text += line + '\n';
  // Made whole beside its name and renamed into place: a link planted at the name is replaced,
  // never written through. Nobody is left at the process's end to hear of a failure.
  files::OutputFile report = files::OutputFile::Create(*path);
  if (report.IsOpen() && report.Write(text)) report.PutInPlace();
}

}  // namespace cardsim
