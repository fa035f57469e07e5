// cardctl against the panel's real window: IrqPanel.exe started with its control channel on,
// driven by cardctl.exe as a person at a second terminal would, and read from its real labels.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cardctl/Ask.h"
#include "sim/control/Protocol.h"
#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"

namespace {

// Nothing live: events come only from cardctl.
constexpr const char* kBank = R"(
[[card]]
device_id = 0x1234
base = 0x280
name = "Generic"

[[card]]
device_id = 0x7A10
base = 0x2A0
name = "COS One"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog"
)";

// Every descendant window of `window` of this class.
void CollectOfClass(HWND window, const char* className, std::vector<HWND>& found) {
  // Goes depth first, so a match comes before matches inside it, and callers that take the front
  // get the first in that order. Window class names ignore case, hence `_stricmp`.
  for (HWND child : ChildrenOf(window)) {
    if (_stricmp(ClassOf(child).c_str(), className) == 0) found.push_back(child);
    CollectOfClass(child, className, found);
  }
}

// Gives each test a panel of its own: SetUp writes the bank to a scenario file, names the file and
// the channel in the environment and starts the panel. Tests then act on it from two sides,
// through window messages and through the channel, and compare what each side reports.
class CardctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at once off each other's channel; the scenario
    // file takes its name from this too.
    channel_ = "cardctl-test-" + std::to_string(GetCurrentProcessId());
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    scenario_ = std::wstring(folder) + Wide(channel_) + L".toml";
    HANDLE file =
        CreateFileW(scenario_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, kBank, static_cast<DWORD>(std::string(kBank).size()), &written, nullptr);
    CloseHandle(file);
    // Both variables must be set before the panel starts, as a process gets its environment at its
    // start. The cardctl runs that follow inherit the same channel name.
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", scenario_.c_str());
    SetEnvironmentVariableA(cardsim::control::kChannelVariable, channel_.c_str());

    panel_ = std::make_unique<Program>(L"IrqPanel.exe", L"");
    main_ = panel_->AwaitWindow("TALWDM Sample");
    ASSERT_NE(main_, nullptr);
  }

  void TearDown() override {
    // The panel goes before its scenario file is deleted. Clearing the variables keeps this test's
    // settings from the next one in the same process.
    panel_.reset();
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", nullptr);
    SetEnvironmentVariableA(cardsim::control::kChannelVariable, nullptr);
    DeleteFileW(scenario_.c_str());
  }

  void Choose(int card) const {
    HWND list = ChildrenOfClass("ComboBox").front();
    // `card` is the index in the list, from 0. CB_SETCURSEL changes the selection without telling
    // the parent, so the notification a user's choice would cause is sent by hand.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(card), 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }

  void Click(const std::string& button) const {
    HWND found = FindDescendant(main_, "Button", button);
    ASSERT_NE(found, nullptr) << button;
    // SendMessageW returns once the button has handled the click, so a cardctl run after it comes
    // later than whatever the click does at once.
    SendMessageW(found, BM_CLICK, 0, 0);
  }

  std::vector<HWND> ChildrenOfClass(const char* className) const {
    std::vector<HWND> found;
    CollectOfClass(main_, className, found);
    return found;
  }

  bool LabelShows(const std::string& text) const {
    return FindDescendant(main_, "Static", text) != nullptr;
  }

  std::string LogView() const { return TextOf(ChildrenOfClass("Edit").front()); }

  std::string channel_;
  std::wstring scenario_;
  std::unique_ptr<Program> panel_;
  HWND main_ = nullptr;
};

TEST_F(CardctlTest, ThePanelCountsTheInterruptsCardctlRaises) {
  Click("Detect Generic IRQs");
  const Outcome irq = Cardctl("irq 0 3");
  EXPECT_EQ(irq.exitCode, 0U) << irq.err;
  EXPECT_EQ(irq.out, "3 of 3 interrupts taken\n");
  EXPECT_EQ(irq.err, "");
  // The panel updates its label in its own time, not cardctl's, so the label is polled.
  EXPECT_TRUE(Eventually([&] { return LabelShows("3 IRQ(s) detected"); }));

  const Outcome cards = Cardctl("cards");
  EXPECT_EQ(cards.exitCode, 0U);
  // Card 0 has a wait pending again after its three interrupts, because detection goes on; the
  // other two cards were never started.
  EXPECT_EQ(cards.out,
            "0: device 0x1234, base 0x280, \"Generic\", generic, an interrupt wait pending\n"
            "1: device 0x7A10, base 0x2A0, \"COS One\", change of state, 1 group, nothing pending\n"
            "2: device 0x7B00, base 0x300, \"Watchdog\", watchdog, nothing pending\n");
}

TEST_F(CardctlTest, TwoIrqsAtOnceEachGetEveryInterruptTheyAskFor) {
  Click("Detect Generic IRQs");
  Outcome runs[2];
  {
    std::vector<std::jthread> both;
    // Each thread writes only its own element of `runs`, and the block's end joins both before the
    // results are read. The label must then reach 500 + 500 = 1000.
    for (Outcome& run : runs) both.emplace_back([&run] { run = Cardctl("irq 0 500"); });
  }
  for (const Outcome& run : runs) {
    EXPECT_EQ(run.exitCode, 0U) << run.err;
    EXPECT_EQ(run.out, "500 of 500 interrupts taken\n");
  }
  EXPECT_TRUE(Eventually([&] { return LabelShows("1000 IRQ(s) detected"); }));
}

TEST_F(CardctlTest, ThePanelShowsTheInputsCardctlSets) {
  Choose(1);
  Click("Detect COS IRQs");
  // Inputs are read as hexadecimal with or without `0x` and in either case, and shown as two
  // capital digits: `ab` becomes AB and `0x5` becomes 05.
  const Outcome inputs = Cardctl("inputs 1 12 ab 0x5");
  EXPECT_EQ(inputs.exitCode, 0U) << inputs.err;
  EXPECT_EQ(inputs.out, "card 1's inputs are now 12 AB 05; a wait took them\n");
  EXPECT_TRUE(Eventually([&] { return LabelShows("  12 AB 05"); }));
}

TEST_F(CardctlTest, ExpiringTheWatchdogDuringTheTimingTestIsAnEarlyTimeOut) {
  Choose(2);
  Click("Test Watchdog Timing");
  // Asked before expiring, to show that the click did start the watchdog. Only the start of the
  // answer is compared; what follows the timeout is left open.
  const Outcome state = Cardctl("watchdog 2");
  EXPECT_EQ(state.exitCode, 0U);
  EXPECT_TRUE(state.out.starts_with("card 2: started, timeout 2000 ms, ")) << state.out;
  // The test pets once a second; the first tick that finds the flag down says so.
  const Outcome expire = Cardctl("expire 2");
  EXPECT_EQ(expire.out, "the watchdog of card 2 timed out\n");
  EXPECT_TRUE(Eventually([&] { return LogView().ends_with("Watchdog timed out early!\r\n\r\n"); }))
      << LogView();
}

TEST_F(CardctlTest, AFailureIsOneLineOnStandardErrorWithItsExitCode) {
  struct Case {
    std::string arguments;
    DWORD exitCode;
    std::string err;
  };
  // 4 + 5000 = 5004 bytes, beyond the limit of 4096.
  const std::string tooLong = "irq " + std::string(5000, '0');
  // No detection was started here, so no card has a wait pending. `irq 0 2` therefore takes 0 of
  // 2, and `inputs` sets its values but still counts as a failure, as no wait took them.
  const std::vector<Case> cases = {
      {"frob 1", 1,
       "error: unknown command 'frob'; the commands are cards, irq, inputs, storm, period, "
       "input-period, fail, delay, temp, status, reboot, watchdog, expire, trace, stats, replay, "
       "help\n"},
      {"irq 3", 1, "error: no card 3: the bank has cards 0 to 2\n"},
      {"temp 0 40", 1, "error: card 0 is not a watchdog card\n"},
      {tooLong, 1, "error: the line is longer than 4096 bytes\n"},
      // Done only in part.
      {"irq 0 2", 1, "error: 0 of 2 interrupts taken: card 0 has nothing pending\n"},
      {"inputs 1 12 34 56", 1, "error: card 1's inputs are now 12 34 56; no wait was pending\n"},
  };
  for (const Case& each : cases) {
    // Cut to 20 characters, so that the overlong line does not flood a failure message.
    SCOPED_TRACE(each.arguments.substr(0, 20));
    const Outcome run = Cardctl(each.arguments);
    EXPECT_EQ(run.exitCode, each.exitCode);
    EXPECT_EQ(run.err, each.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Cardctl("storm 0 off").exitCode, 0U) << "the bank keeps working";

  // Changes the name only for cardctl runs started from here on; the panel keeps its channel. Exit
  // code 2 means that nothing was reached, while 1 means that an error was answered.
  SetEnvironmentVariableA(cardsim::control::kChannelVariable, "nosuch");
  const Outcome nowhere = Cardctl("cards");
  EXPECT_EQ(nowhere.exitCode, 2U);
  EXPECT_EQ(nowhere.err,
            "error: no control channel 'nosuch': no program runs with CARDSIM_CONTROL=nosuch\n");
  EXPECT_EQ(nowhere.out, "");
}

// A raw client of the channel, which may send a line in parts.
class Client {
 public:
  explicit Client(const std::string& channel) : pipe_(OpenChannel(channel, problem_)) {}
  ~Client() {
    if (Connected()) CloseHandle(pipe_);
  }
  // A copy would close the same pipe handle a second time.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return pipe_ != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return pipe_; }
  void Send(const std::string& bytes) const {
    DWORD written = 0;
    WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  // Whether something came to read, or the bank closed its end.
  bool Answered() const {
    // Peeking neither blocks nor takes bytes. It fails once the other end is closed, which counts
    // as answered, so a caller can poll this and then call Answer without waiting for long.
    DWORD available = 0;
    return !PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) || available > 0;
  }
  // Up to and with the empty line that ends an answer.
  std::string Answer() const {
    std::string received;
    char byte = 0;
    DWORD got = 0;
    // Reads byte by byte so that nothing of a following answer is taken along. A lone line end is
    // an answer without lines. A closed pipe ends the loop too, and what came so far is returned,
    // possibly nothing.
    while (!(received == "\n" || received.ends_with("\n\n")) &&
           ReadFile(pipe_, &byte, 1, &got, nullptr) && got == 1) {
      received += byte;
    }
    return received;
  }

 private:
  // Declared before `pipe_`, as members are made in this order and OpenChannel is given this
  // string while `pipe_` is being made.
  std::string problem_;
  HANDLE pipe_;
};

// Clients that hold their places by using them: each asks and reads an answer every half second,
// while this lives.
class BusyClients {
 public:
  BusyClients(const std::string& channel, int count) {
    for (int client = 0; client < count; ++client)
      clients_.push_back(std::make_unique<Client>(channel));
    // Started only once the list is complete; from then on the list does not change, so Connected
    // can go through it beside this thread.
    keeper_ = std::jthread([this](const std::stop_token& stop) {
      while (!stop.stop_requested()) {
        for (const auto& client : clients_) {
          client->Send("reboot ok\n");
          client->Answer();
        }
        // A stop is noticed only after this pause, so destroying the object can take half a second
        // or more.
        Sleep(500);
      }
    });
  }
  bool Connected() const {
    return std::all_of(clients_.begin(), clients_.end(),
                       [](const auto& client) { return client->Connected(); });
  }

 private:
  std::vector<std::unique_ptr<Client>> clients_;
  std::jthread keeper_;  // stops and ends before the clients go
};

TEST_F(CardctlTest, TwoClientsAtOnceAndManyOneAfterAnother) {
  const Client first(channel_);
  ASSERT_TRUE(first.Connected());
  // Holds a place with an unfinished line, which must not keep the second client from being
  // answered.
  first.Send("storm 0");  // the rest of its line comes later
  const Client second(channel_);
  ASSERT_TRUE(second.Connected());
  // Two lines in one write, the first ended by CR LF: each gets its own answer, in order.
  second.Send("reboot fail\r\nwatchdog 1\n");
  EXPECT_EQ(second.Answer(), "EmergencyReboot fails\n\n");
  EXPECT_EQ(second.Answer(), "error: card 1 is not a watchdog card\n\n");
  first.Send(" off\n");
  EXPECT_EQ(first.Answer(), "card 0 no longer storms\n\n");

  // Fifty is far more than the eight served at once, so this passes only if places come free
  // again.
  for (int client = 0; client < 50; ++client) {
    const Reply reply = Ask(channel_, "reboot ok");
    ASSERT_TRUE(reply.reached) << client;
    EXPECT_EQ(reply.lines, std::vector<std::string>{"EmergencyReboot succeeds"});
  }
}

TEST_F(CardctlTest, ClientsBeyondTheFewServedAtOnceAreRefusedAndTheBankGoesOn) {
  constexpr int kServed = 8;
  // More than the threads a process has room for, had each client one.
  constexpr int kRefused = 700;
  // The text of one error line. On the raw channel the empty line that ends an answer follows it,
  // hence `refusal + "\n"` below; cardctl prints the line alone.
  const std::string refusal =
      "error: the control channel serves 8 clients at once; try again when one has gone\n";
  auto served = std::make_unique<BusyClients>(channel_, kServed);
  ASSERT_TRUE(served->Connected());
  // Clients beyond them: they open the channel and send nothing.
  std::vector<std::unique_ptr<Client>> idle;
  // All are opened before any answer is read, so that the 700 are connected together.
  for (int client = 0; client < kRefused; ++client) {
    idle.push_back(std::make_unique<Client>(channel_));
    ASSERT_TRUE(idle.back()->Connected()) << client;
  }
  for (int client = 0; client < kRefused; ++client) {
    // Polled first because Answer blocks until something comes, and a client never answered would
    // hang the test instead of failing it.
    ASSERT_TRUE(Eventually([&] { return idle[client]->Answered(); })) << client;
    EXPECT_EQ(idle[client]->Answer(), refusal + "\n") << client;
  }
  const Outcome refused = Cardctl("cards");
  EXPECT_EQ(refused.exitCode, 1U);
  EXPECT_EQ(refused.err, refusal);

  // Stops the busy clients and closes their pipes. The bank notices in its own time, so the next
  // cardctl is retried until it is served.
  served.reset();
  idle.clear();
  EXPECT_TRUE(Eventually([&] { return Cardctl("cards").exitCode == 0; }));
  Click("Detect Generic IRQs");
  const Outcome irq = Cardctl("irq 0 3");
  EXPECT_EQ(irq.out, "3 of 3 interrupts taken\n") << irq.err;
  EXPECT_TRUE(Eventually([&] { return LabelShows("3 IRQ(s) detected"); }));
}

TEST_F(CardctlTest, AClientThatLeavesItsAnswersUnreadIsDisconnected) {
  // All but one of the clients served at once hold their places; the last sends lines and
  // reads nothing.
  const BusyClients served(channel_, 7);
  ASSERT_TRUE(served.Connected());
  const Client deaf(channel_);
  ASSERT_TRUE(deaf.Connected());
  std::string lines;
  // Only 3600 bytes to send, but each line asks for a list of over 200 bytes, so more than 100,000
  // bytes of answers pile up unread.
  for (int line = 0; line < 600; ++line) lines += "cards\n";
  // Its answers fill the pipe and then wait for it, until the bank gives up on it.
  deaf.Send(lines);
  // With seven busy clients and the deaf one, all eight places are taken. `deaf` stays open to the
  // end of the test, so this can succeed only once the bank itself has dropped a client.
  EXPECT_TRUE(Eventually([&] {
    const Reply reply = Ask(channel_, "reboot ok");
    return reply.reached && reply.lines == std::vector<std::string>{"EmergencyReboot succeeds"};
  }));
}

TEST_F(CardctlTest, ClientsThatSayNothingAreDisconnectedAndTheNextIsServed) {
  std::vector<std::unique_ptr<Client>> silent;
  for (int client = 0; client < 8; ++client) {
    silent.push_back(std::make_unique<Client>(channel_));
    ASSERT_TRUE(silent.back()->Connected()) << client;
  }
  // They hold every place, for a few seconds.
  EXPECT_EQ(Cardctl("reboot ok").exitCode, 1U);
  // The silent clients still hold their handles, so a place comes free only by the bank closing
  // one.
  EXPECT_TRUE(Eventually([&] {
    const Reply reply = Ask(channel_, "reboot ok");
    return reply.reached && reply.lines == std::vector<std::string>{"EmergencyReboot succeeds"};
  }));
  // Each goes its own few seconds after it came.
  for (const auto& client : silent) {
    EXPECT_TRUE(Eventually([&] { return client->Answered(); }));
    // Empty rather than a refusal: these clients were given places and then closed without a word.
    EXPECT_EQ(client->Answer(), "") << "closed with nothing to read";
  }
}

TEST_F(CardctlTest, ALineMustComeWholeWithinItsTimeHoweverItTrickles) {
  // Eight clients take every place, and each sends a byte of a line that never ends every
  // second, for as long as the test runs.
  std::vector<std::unique_ptr<Client>> trickling;
  for (int client = 0; client < 8; ++client) {
    trickling.push_back(std::make_unique<Client>(channel_));
    ASSERT_TRUE(trickling.back()->Connected()) << client;
  }
  const DWORD start = GetTickCount();
  // The bytes never include a line end. Were the time counted anew from each byte, these clients
  // would keep their places for ever. Declared after the clients it uses, so if an assertion
  // leaves the test early, the thread is stopped and joined before they go.
  std::jthread trickle([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      for (const auto& client : trickling) client->Send("c");
      Sleep(1000);
    }
  });
  EXPECT_EQ(Cardctl("reboot ok").exitCode, 1U) << "they hold every place";
  const bool served = Eventually([&] {
    const Reply reply = Ask(channel_, "reboot ok");
    return reply.reached && reply.lines == std::vector<std::string>{"EmergencyReboot succeeds"};
  });
  ASSERT_TRUE(served) << "while they trickle";
  // The unsigned difference stays right even if the tick count wraps to zero in between.
  std::printf("A ninth client was served %lu ms after the trickling began.\n",
              GetTickCount() - start);
  // The thread is still sending meanwhile; writes to a pipe already closed fail, and Send ignores
  // that.
  for (const auto& client : trickling) {
    EXPECT_TRUE(Eventually([&] { return client->Answered(); }));
    EXPECT_EQ(client->Answer(), "") << "closed with nothing to read";
  }
  trickle.request_stop();
  trickle.join();

  // In parts within the time, it is answered.
  const Client slow(channel_);
  ASSERT_TRUE(slow.Connected());
  // The parts join to `reboot ok` and a line end. The last is sent about 3000 ms after the first,
  // which must lie within the time allowed for a line.
  for (const char* part : {"reb", "oot o", "k\n"}) {
    slow.Send(part);
    Sleep(1500);
  }
  EXPECT_EQ(slow.Answer(), "EmergencyReboot succeeds\n\n");
}

TEST_F(CardctlTest, OnlyTheUserWhoRunsTheBankMayOpenIt) {
  const Client client(channel_);
  ASSERT_TRUE(client.Connected());
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // `owner` and `access` point into `descriptor`, so it is freed only after the last check.
  ASSERT_EQ(GetSecurityInfo(client.Handle(), SE_KERNEL_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &access, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // The SID lies in this buffer behind the TOKEN_USER, and `self` points into it; the token itself
  // can be closed once the buffer is filled.
  char user[256] = {};
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
  CloseHandle(token);
  const PSID self = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;

  EXPECT_TRUE(EqualSid(owner, self));
  // A null access list would let everyone in, so it must exist and hold exactly one entry, which
  // allows this user.
  ASSERT_NE(access, nullptr);
  ASSERT_EQ(access->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(access, 0, &entry));
  const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // An entry stores its SID in place from `SidStart` on, so the address of that field is the SID.
  // EqualSid takes no pointer to const, hence the cast.
  EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), self));
  LocalFree(descriptor);
}

}  // namespace
