// The control channel's commands, line in and answer out, against the bank on its manual clock.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/control/CommandLines.h"
#include "sim/control/Commands.h"
#include "tests/unit/sim/SimTest.h"

namespace {

using cardsim::control::Answer;
using Lines = std::vector<std::string>;

// With a limit of zero, a command that would wait for a driver call to show up gives its answer at
// once, so "irq 0" on an idle card reports "0 of 1 interrupt taken" instead of holding up the
// table.
constexpr auto kNoPatience = std::chrono::milliseconds(0);
// Gives a worker thread time to start its next wait while a command is still trying to hand over
// an interrupt.
constexpr auto kPatience = std::chrono::milliseconds(kGenerous);
constexpr int kWatchdog = 3;

// Both the missing-command and the unknown-command errors end with this text, word for word. It
// names 17 commands, the number of lines that help must answer with, so a new command changes this
// string and that count together.
const std::string kCommandList =
    "the commands are cards, irq, inputs, storm, period, input-period, fail, delay, temp, "
    "status, reboot, watchdog, expire, trace, stats, replay, help";

// Each test starts from a freshly loaded mixed bank of four cards: 0 generic, 1 and 2 change of
// state with one and two groups, 3 a watchdog. Tests that need another bank load it over this one.
class CommandTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    Load(kMixedBank);
  }

  // Hands the line straight to the command layer, with no connection in between. It is static, so
  // that client threads can call it without the fixture object.
  static Lines Run(const std::string& line) { return Answer(line, kPatience); }
};

// A command line and the exact lines it must answer. An empty answer means that the command
// succeeds with nothing to print, as "trace take" does on an empty trace.
struct Case {
  std::string line;
  Lines answer;
};

// The rows run in order against one bank and are not independent: "storm 0 off" follows "storm 0
// on", and "trace take" finds the trace that the row before it switched on. Keep that order when
// adding rows.
TEST_F(CommandTest, GoodLinesAnswerWithWhatTheyDid) {
  const Lines cards = {
      R"(0: device 0x1234, base 0x280, "Generic", generic, nothing pending)",
      R"(1: device 0x7A10, base 0x2A0, "COS One", change of state, 1 group, nothing pending)",
      R"(2: device 0x7A20, base 0x2C0, "COS Two", change of state, 2 groups, nothing pending)",
      R"(3: device 0x7B00, base 0x300, "Watchdog", watchdog, nothing pending)"};
  // Numbers may be decimal or hexadecimal with 0x: 0x3E3 is 3*256 + 14*16 + 3 = 995. Input bytes
  // are hexadecimal with or without the prefix, and one digit is enough, so "12 0x3f A" becomes 12
  // 3F 0A. That row answers with an error because no wait took the change, yet the inputs are set
  // all the same.
  const std::vector<Case> cases = {
      {"cards", cards},
      {" \tcards  ", cards},
      {"irq 0", {"error: 0 of 1 interrupt taken: card 0 has nothing pending"}},
      {"irq\t0 1000", {"error: 0 of 1000 interrupts taken: card 0 has nothing pending"}},
      {"inputs 1 12 0x3f A", {"error: card 1's inputs are now 12 3F 0A; no wait was pending"}},
      {"storm 0 on", {"card 0 storms: every wait gets an interrupt at once"}},
      {"storm 0 off", {"card 0 no longer storms"}},
      {"period 0 500", {"card 0 interrupts every 500 ms"}},
      {"period 0 0", {"card 0 no longer interrupts on its own"}},
      {"period 0 2147483647", {"card 0 interrupts every 2147483647 ms"}},
      {"input-period 2 700", {"card 2's inputs count up every 700 ms"}},
      {"input-period 2 0", {"card 2's inputs no longer change on their own"}},
      {"fail 0 31", {"the next wait of card 0 fails with error 31"}},
      {"fail 0 0x3E3 3", {"wait 3 from now of card 0 fails with error 995"}},
      {"fail 0 31 0", {"no wait of card 0 is set to fail"}},
      {"delay 1 250", {"waits on card 1 return 250 ms after their interrupt"}},
      {"delay 1 0", {"waits on card 1 return at their interrupt"}},
      {"temp 3 41.25", {"card 3 reads a temperature of 41.25"}},
      {"temp 3 -4", {"card 3 reads a temperature of -4"}},
      {"status 3 0x1a3", {"card 3 reads a status of 0x1A3"}},
      {"status 3 4294967295", {"card 3 reads a status of 0xFFFFFFFF"}},
      {"reboot fail", {"EmergencyReboot fails"}},
      {"reboot ok", {"EmergencyReboot succeeds"}},
      {"watchdog 3", {"card 3: not started, timeout 1000 ms, running flag 1, no handler armed"}},
      {"trace on",
       {"trace on: every driver operation from now on, until taken (the newest 32 MiB)"}},
      {"trace take", {}},
      {"trace off", {"trace off"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.line);
    EXPECT_EQ(Answer(each.line, kNoPatience), each.answer);
  }
  // The texts of help are free to change; the test holds just their number, one line for each name
  // in kCommandList.
  EXPECT_EQ(Answer("help", kNoPatience).size(), 17U) << "a line a command";
}

// A line that is refused must leave the bank as it was. Therefore the state is compared after the
// whole table has run, not just the error texts.
TEST_F(CommandTest, BadLinesAnswerWithOneErrorLineAndChangeNothing) {
  // Many rows sit one step past a limit: COUNT 0 and 1001 around 1 to 1000, 2147483648 just above
  // the largest signed 32-bit number, and 0x100000000 just above the largest unsigned one. Quoted
  // input is cut to 40 characters and "...": of 'x' and sixty 'y', the answer keeps 'x' and 39
  // 'y'. A card number too large for an integer type is still reported as a missing card, not as a
  // malformed number.
  const std::vector<Case> cases = {
      {"", {"error: no command; " + kCommandList}},
      {"   ", {"error: no command; " + kCommandList}},
      {"frob 1", {"error: unknown command 'frob'; " + kCommandList}},
      {"CARDS", {"error: unknown command 'CARDS'; " + kCommandList}},
      {"cards 0", {"error: usage: cards"}},
      {"irq", {"error: usage: irq CARD [COUNT]"}},
      {"irq x", {"error: 'x' is not a card number"}},
      {"irq -1", {"error: '-1' is not a card number"}},
      {"irq +1", {"error: '+1' is not a card number"}},
      {"irq 4", {"error: no card 4: the bank has cards 0 to 3"}},
      {"irq 99999999999", {"error: no card 99999999999: the bank has cards 0 to 3"}},
      {"irq 0 0", {"error: COUNT must be a number from 1 to 1000, not '0'"}},
      {"irq 0 1001", {"error: COUNT must be a number from 1 to 1000, not '1001'"}},
      {"irq 0 1 2", {"error: usage: irq CARD [COUNT]"}},
      {"inputs 0 1 2 3", {"error: card 0 has no change-of-state inputs"}},
      {"inputs 1 12 34", {"error: card 1 takes 3 input bytes (3 a group), not 2"}},
      {"inputs 1 12 34 56 78", {"error: card 1 takes 3 input bytes (3 a group), not 4"}},
      {"inputs 1 12 345 56", {"error: '345' is not a byte (two hexadecimal digits, such as 3F)"}},
      {"inputs 1 12 0x 56", {"error: '0x' is not a byte (two hexadecimal digits, such as 3F)"}},
      {"storm 0", {"error: usage: storm CARD on|off"}},
      {"storm 0 ON", {"error: usage: storm CARD on|off"}},
      {"period 0 2147483648",
       {"error: MS must be a number from 0 to 2147483647, not '2147483648'"}},
      {"period 0 0x", {"error: MS must be a number from 0 to 2147483647, not '0x'"}},
      {"input-period 0 10", {"error: card 0 has no change-of-state inputs"}},
      {"fail 0 0", {"error: ERROR must be a number from 1 to 4294967295, not '0'"}},
      {"fail 0", {"error: usage: fail CARD ERROR [NTH]"}},
      {"delay 0 -5", {"error: MS must be a number from 0 to 2147483647, not '-5'"}},
      {"temp 0 40", {"error: card 0 is not a watchdog card"}},
      {"temp 3 1e5", {"error: VALUE must be a decimal number such as 36.5, not '1e5'"}},
      {"temp 3 nan", {"error: VALUE must be a decimal number such as 36.5, not 'nan'"}},
      {"status 3 0x100000000",
       {"error: VALUE must be a number from 0 to 4294967295, not '0x100000000'"}},
      {"reboot", {"error: usage: reboot ok|fail"}},
      {"watchdog 1", {"error: card 1 is not a watchdog card"}},
      {"expire 3", {"error: the watchdog of card 3 is not started"}},
      {"trace", {"error: usage: trace on|off|take"}},
      {"irq 0\x01", {"error: the line holds a character that is not printable ASCII"}},
      {"irq 0 \xC3\xA9", {"error: the line holds a character that is not printable ASCII"}},
      {"irq " + std::string(60, '7'),
       {"error: no card " + std::string(40, '7') + "...: the bank has cards 0 to 3"}},
      {"x" + std::string(60, 'y'),
       {"error: unknown command 'x" + std::string(39, 'y') + "...'; " + kCommandList}},
  };
  // Taken before the first bad line, as the state that must still stand after the last one.
  const Lines before = Answer("cards", kNoPatience);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.line);
    EXPECT_EQ(Answer(each.line, kNoPatience), each.answer);
  }
  EXPECT_EQ(Answer("cards", kNoPatience), before);
  // The cards listing shows neither temperature nor status, so these two are read through the
  // driver. 36.5 and 0x1A3 are the values the mixed bank gives card 3, which the refused temp and
  // status lines must not have touched.
  EXPECT_EQ(WDGReadTemp(kWatchdog), 36.5);
  EXPECT_EQ(WDGReadStatus(kWatchdog), 0x1A3U);
}

// With no cards there is no range to quote, so the error says that the bank is empty where it
// would otherwise say "cards 0 to 3".
TEST_F(CommandTest, AnEmptyBankSaysSo) {
  Load("");
  EXPECT_EQ(Run("cards"), Lines{"the bank has no cards"});
  EXPECT_EQ(Run("irq 0"), Lines{"error: no card 0: the bank has no cards"});
}

// A name's letters beyond ASCII are UTF-8 in the answer, as cardctl prints it.
TEST_F(CommandTest, ANameIsShownPrintableWhateverItsEscapes) {
  Load(
      "[[card]]\ndevice_id = 1\nbase = 2\nname = \"A\\tB\\nC\\u007F\"\nquery_fails = true\n"
      "[[card]]\ndevice_id = 1\nbase = 3\nname = \"COS Caf\\u00E9\"\n");
  EXPECT_EQ(
      Run("cards"),
      (Lines{R"(0: device 0x1, base 0x2, "A?B?C?", generic, fails its query, nothing pending)",
             "1: device 0x1, base 0x3, \"COS Caf\xC3\xA9\", generic, nothing pending"}));
}

// The worker has no wait pending for a moment between two interrupts. The command has to wait for
// the next one each time, or some of the five would find nobody and be lost.
TEST_F(CommandTest, IrqRaisesEachInterruptForTheWaitThatFollows) {
  // A plain integer is enough, since the worker alone writes it and the test reads it after join.
  std::uint32_t counted = 0;
  std::thread worker([&] {
    while (WaitForIRQ(0) != 0) ++counted;
  });
  EXPECT_EQ(Run("irq 0 5"), Lines{"5 of 5 interrupts taken"});
  // By now the worker must be in its sixth wait. Aborting earlier would find nothing to abort, and
  // the loop, which ends when WaitForIRQ returns 0, would leave join hanging.
  ASSERT_TRUE(WaitUntilPending(0));
  AbortRequest(0);
  worker.join();
  EXPECT_EQ(counted, 5U);
}

// A hundred clients compete for the waits of one worker. No client may count an interrupt that
// another one's wait took, and none may give up early because others got in first.
TEST_F(CommandTest, IrqsAtOnceEachGetEveryInterruptTheyAskFor) {
  constexpr int kClients = 100;
  constexpr std::uint32_t kEach = 5;
  std::uint32_t counted = 0;
  std::thread worker([&] {
    while (WaitForIRQ(0) != 0) ++counted;
  });
  // Sized before the threads start: each one writes to its own element, and the vector must not
  // move them by growing.
  std::vector<Lines> answers(kClients);
  {
    // The inner block is the join: leaving it destroys the jthreads, which waits for every client,
    // so the answers are complete before they are read.
    std::vector<std::jthread> clients;
    for (Lines& answer : answers) {
      clients.emplace_back([&answer] { answer = Run("irq 0 " + std::to_string(kEach)); });
    }
  }
  ASSERT_TRUE(WaitUntilPending(0));
  AbortRequest(0);
  worker.join();
  for (const Lines& answer : answers) EXPECT_EQ(answer, Lines{"5 of 5 interrupts taken"});
  // Each interrupt reported as taken ended exactly one wait, so 100 clients with 5 each make 500.
  EXPECT_EQ(counted, kClients * kEach);
}

// A pending request of the other kind is no reason to keep trying: the answer names what the card
// is waiting for and what it does not take.
TEST_F(CommandTest, IrqSaysWhatThePendingRequestTakesInstead) {
  // Declared before the call that fills it, so that it is destroyed after it.
  std::array<std::uint8_t, 3> data{};
  BlockingCall cosWait(1, [&] { return COSWaitForIRQ(1, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(1));
  EXPECT_EQ(Run("irq 1 2"), Lines{"error: 0 of 2 interrupts taken: card 1 has a change-of-state "
                                  "wait pending, which takes no generic interrupt"});
  // The refused interrupts left the wait pending, which is why the inputs command below can still
  // end it.
  EXPECT_EQ(
      Run("cards")[1],
      R"(1: device 0x7A10, base 0x2A0, "COS One", change of state, 1 group, a change-of-state wait pending)");

  // Three notations on one line, upper case, lower case and with a prefix, all come back as two
  // upper-case digits.
  EXPECT_EQ(Run("inputs 1 AB cd 0xEF"),
            Lines{"card 1's inputs are now AB CD EF; a wait took them"});
  EXPECT_EQ(cosWait.Get().value, 1U);
  EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0xAB, 0xCD, 0xEF}));
}

// The storm has to reach a wait that was already blocked when the command came, as well as one
// that starts afterwards.
TEST_F(CommandTest, StormMeetsThePendingWaitAndEveryLaterOne) {
  BlockingCall pending = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  Run("storm 0 on");
  EXPECT_EQ(pending.Get().value, 1U);
  // Nobody raises an interrupt here and the clock stands still, so the storm alone ends this wait.
  EXPECT_EQ(StartWait(0).Get().value, 1U);
  Run("storm 0 off");
  BlockingCall calm = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  EXPECT_FALSE(calm.Returned());
}

TEST_F(CommandTest, PeriodsCountFromTheCommand) {
  // Moved off the start so that the periods begin at 1000: the inputs are due at 1000 + 200 = 1200
  // and the interrupt at 1000 + 300 = 1300.
  AdvanceTo(1000);
  Run("period 0 300");
  Run("input-period 1 200");
  BlockingCall wait = StartWait(0);
  std::array<std::uint8_t, 3> data{};
  BlockingCall cosWait(1, [&] { return COSWaitForIRQ(1, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(0));
  ASSERT_TRUE(WaitUntilPending(1));
  // One millisecond before the earlier of the two is due, both calls must still be blocked.
  AdvanceTo(1199);
  EXPECT_FALSE(wait.Returned());
  EXPECT_FALSE(cosWait.Returned());
  AdvanceTo(1200);
  EXPECT_EQ(cosWait.Get().value, 1U);
  EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0x01, 0x02, 0x04})) << "counted up by one";
  AdvanceTo(1300);
  EXPECT_EQ(wait.Get().value, 1U);

  Run("period 0 0");
  BlockingCall quiet = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  // From 1300 to 5000 a period of 300 ms would have come round twelve times, so a generator that
  // was still running would have ended this wait.
  AdvanceTo(5000);
  EXPECT_FALSE(quiet.Returned());
}

// Runs the time-out twice without moving the clock to its deadline: first with a handler armed,
// then with a plain wait pending. The two leave the watchdog in different states, which the two
// closing errors tell apart.
TEST_F(CommandTest, ExpireTimesTheWatchdogOutAsItsDeadlineWould) {
  // With the timeout at 2000 ms and the clock moved on by 500, the watchdog command has to report
  // 1500 ms left.
  WDGSetTimeout(kWatchdog, 2000.0, 2.08333);
  WDGStart(kWatchdog);
  AdvanceTo(500);
  EXPECT_EQ(
      Run("watchdog 3"),
      Lines{"card 3: started, timeout 2000 ms, 1500 ms left, running flag 1, no handler armed"});
  WDGHandleIRQ(kWatchdog, 5);
  EXPECT_EQ(
      Run("cards")[3],
      R"(3: device 0x7B00, base 0x300, "Watchdog", watchdog, a watchdog handler armed (action 5))");
  EXPECT_EQ(Run("watchdog 3"), Lines{"card 3: started, timeout 2000 ms, 1500 ms left, running "
                                     "flag 1, handler armed with action 5"});

  EXPECT_EQ(Run("expire 3"), Lines{"the watchdog of card 3 timed out"});
  // A program can also see the time-out on the card's port: bit 0 at base + 4 reads 0 afterwards.
  EXPECT_EQ(InPortB(0x300 + 4) & 1, 0);
  EXPECT_EQ(cardsim_last_watchdog_action(kWatchdog), 5);
  // Action 5 disables the watchdog.
  EXPECT_EQ(Run("watchdog 3"),
            Lines{"card 3: not started, timeout 2000 ms, running flag 0, no handler armed"});
  EXPECT_EQ(Run("expire 3"), Lines{"error: the watchdog of card 3 is not started"});

  // No handler is armed this time, so nothing disables the watchdog at its time-out. It stays
  // started but timed out, and a further expire is refused with "timed out already" instead of
  // "not started".
  WDGStart(kWatchdog);
  BlockingCall wait = StartWait(kWatchdog);
  ASSERT_TRUE(WaitUntilPending(kWatchdog));
  EXPECT_EQ(Run("expire 3"), Lines{"the watchdog of card 3 timed out"});
  EXPECT_EQ(wait.Get().value, 1U) << "the time-out's interrupt";
  EXPECT_EQ(Run("expire 3"), Lines{"error: the watchdog of card 3 has timed out already"});
}

// The other tests compare answers with texts; here each setting is checked through the driver
// function that an application would call.
TEST_F(CommandTest, SettingsReachTheDriversAnswers) {
  Run("temp 3 41.5");
  Run("status 3 0x05");
  Run("reboot fail");
  EXPECT_EQ(WDGReadTemp(kWatchdog), 41.5);
  EXPECT_EQ(WDGReadStatus(kWatchdog), 0x05U);
  EXPECT_EQ(EmergencyReboot(), 0U);
  Run("reboot ok");
  EXPECT_EQ(EmergencyReboot(), 1U);

  Run("fail 0 31");
  // Get returns without an interrupt or a step of the clock because the wait fails as it starts.
  const CallResult failed = StartWait(0).Get();
  EXPECT_EQ(failed.value, 0U);
  EXPECT_EQ(failed.lastError, 31U);

  Run("delay 0 100");
  BlockingCall late = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  // The wait takes the interrupt now, but its return is held until the clock has moved 100 ms on.
  EXPECT_EQ(cardsim_raise_interrupt(0), 1);
  EXPECT_FALSE(late.Returned());
  AdvanceTo(100);
  EXPECT_EQ(late.Get().value, 1U);
}

// Commands look at the same bank as the driver calls do, yet must leave no trace lines of their
// own, or watching the bank would change what is recorded.
TEST_F(CommandTest, TheTraceShowsTheDriversCallsAndNoneOfTheCommands) {
  Run("trace on");
  GetNumCards();
  Run("cards");
  Run("watchdog 3");
  Answer("irq 0", kNoPatience);
  WDGReadTemp(kWatchdog);
  EXPECT_EQ(Run("trace take"), (Lines{"GetNumCards()", "WDGReadTemp(3)"}));
  // A take empties the trace, so the same lines are not handed out twice.
  EXPECT_EQ(Run("trace take"), Lines{});
  Run("trace off");
  // Made while the trace is off, so it must not turn up once tracing starts again.
  GetNumCards();
  Run("trace on");
  EXPECT_EQ(Run("trace take"), Lines{});
}

// The empty line tells a client where an answer ends. An answer without lines is therefore a lone
// line feed, not an empty string.
TEST(WireAnswerTest, EveryAnswerEndsWithAnEmptyLineAndATooLongLineIsAnError) {
  cardsim_use_manual_clock();
  ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), "");
  using cardsim::control::Line;
  using cardsim::control::WireAnswer;
  EXPECT_EQ(WireAnswer(Line{"storm 0 off", false}, kNoPatience), "card 0 no longer storms\n\n");
  EXPECT_EQ(WireAnswer(Line{"trace take", false}, kNoPatience), "\n");
  // A line that was too long arrives with no text and its flag set. The flag has to be looked at
  // first, or the answer would be "no command".
  EXPECT_EQ(WireAnswer(Line{"", true}, kNoPatience),
            "error: the line is longer than 4096 bytes\n\n");
}

// A take removes the lines from the bank before they are sent. If sending fails, Undelivered puts
// them back, so that the next take finds them.
TEST(WireAnswerTest, ATraceTakeThatDidNotReachItsClientGoesBackToTheBank) {
  cardsim_use_manual_clock();
  ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), "");
  using cardsim::control::Line;
  using cardsim::control::WireAnswer;
  cardsim_start_trace();
  GetNumCards();
  // Written with odd spacing, since Undelivered has to recognise a take by its words as the
  // command parser does, not by comparing the text.
  const Line take{" trace\ttake ", false};
  const std::string lost = WireAnswer(take, kNoPatience);
  ASSERT_EQ(lost, "GetNumCards()\n\n");
  // Recorded between the lost take and its return. The lines put back have to go ahead of it, so
  // that the trace stays in the order of the calls.
  WDGReadTemp(3);
  cardsim::control::Undelivered(take, lost);
  // Only a take's lines go back.
  cardsim::control::Undelivered(Line{"cards", false}, lost);
  cardsim::control::Undelivered(Line{"", true}, lost);
  EXPECT_EQ(WireAnswer(take, kNoPatience), "GetNumCards()\nWDGReadTemp(3)\n\n");
  // The answer to an empty take holds nothing but its closing line. Putting that back must not add
  // a blank line to the trace.
  cardsim::control::Undelivered(take, "\n");
  EXPECT_EQ(WireAnswer(take, kNoPatience), "\n");
  // A take leaves the trace running, as the call recorded after the first one shows, so the test
  // switches it off itself.
  cardsim_stop_trace();
}

TEST(CommandLinesTest, CutsLinesWhereverTheBytesBreakAndDropsTooLongOnes) {
  using cardsim::control::Line;
  struct Chunks {
    std::vector<std::string> chunks;
    std::vector<std::pair<std::string, bool>> lines;  // text, too long
    bool inLine;                                      // a line begun after the chunks
  };
  const std::string longest(4096, 'a');
  const std::vector<Chunks> cases = {
      {{"cards\n"}, {{"cards", false}}, false},
      {{"car", "ds", "\nirq 0\r\n", "trace"}, {{"cards", false}, {"irq 0", false}}, true},
      {{"a\r", "\n\n"}, {{"a", false}, {"", false}}, false},
      {{"\r"}, {}, true},
      {{"a\rb\n"}, {{"a\rb", false}}, false},
      {{longest + "\n"}, {{longest, false}}, false},
      {{longest, "\r", "\n"}, {{longest, false}}, false},
      {{longest + "a\n", "cards\n"}, {{"", true}, {"cards", false}}, false},
      {{longest, "a", std::string(100000, 'b'), "\ncards\n"},
       {{"", true}, {"cards", false}},
       false},
      {{longest + "a"}, {}, true},
      {{longest + "\r\r\n"}, {{"", true}}, false},
  };
  for (const Chunks& each : cases) {
    cardsim::control::CommandLines reader;
    std::vector<std::pair<std::string, bool>> lines;
    for (const std::string& chunk : each.chunks) {
      for (const Line& line : reader.Add(chunk)) lines.emplace_back(line.text, line.tooLong);
    }
    EXPECT_EQ(lines, each.lines) << each.chunks.front().substr(0, 20);
    EXPECT_EQ(reader.InLine(), each.inLine) << each.chunks.front().substr(0, 20);
  }
}

}  // namespace
