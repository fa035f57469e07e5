#include "sim/control/Commands.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "sim/AnsiText.h"
#include "sim/CardSimControl.h"
#include "sim/control/Arguments.h"
#include "sim/control/CommandHelp.h"
#include "sim/control/Protocol.h"
#include "sim/files/Words.h"

namespace cardsim::control {

namespace {

using Lines = std::vector<std::string>;

// Each interrupt may wait for up to the patience, so this also bounds how long one irq line can
// keep its caller.
constexpr std::uint32_t kMostInterrupts = 1000;
// The largest signed 32-bit value, nearly 25 days in milliseconds.
constexpr std::uint32_t kLongestMs = 0x7FFFFFFF;  // as a scenario file allows
constexpr std::uint32_t kLargestWord = 0xFFFFFFFF;

// Lives for one command: `args` refers to a local of Answer(), so a Context must not be kept after
// the run.
struct Context {
  Arguments& args;
  std::chrono::milliseconds patience;
};

// Undelivered() knows a failed answer by this prefix, so every error has to be built here.
Lines Error(const std::string& problem) { return {std::string(kErrorPrefix) + problem}; }

// The attribute has the compiler check the arguments against the format, as it does for printf.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  // Longer text is cut to 511 characters, as vsnprintf keeps the last place for the terminating
  // zero.
  std::array<char, 512> text{};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return text.data();
}

std::string Hex(std::uint32_t value) { return Format("0x%X", static_cast<unsigned>(value)); }

std::string Kind(const CardsimCardState& state) {
  // The order decides: a card with both a watchdog and change-of-state groups is shown as a
  // watchdog.
  if (state.watchdog != 0) return "watchdog";
  if (state.cosGroups != 0) return "change of state, " + Plural(state.cosGroups, "group", "groups");
  return "generic";
}

std::string Pending(const CardsimCardState& state) {
  switch (state.pending) {
    case kCardsimWaitPending:
      return "an interrupt wait pending";
    case kCardsimCosWaitPending:
      return "a change-of-state wait pending";
    case kCardsimHandlerArmed:
      return "a watchdog handler armed (action " + std::to_string(state.armedAction) + ")";
    default:
      return "nothing pending";
  }
}

// The card changed between reading it and acting on it: the bank was replaced meanwhile.
Lines Replaced(const CardArgument& card) {
  return Error("card " + std::to_string(card.index) + " changed meanwhile; try again");
}

// The count must fit an int, or the cast changes it.
int Patience(const Context& context) { return static_cast<int>(context.patience.count()); }

Lines Cards(Context& context) {
  if (!context.args.Done()) return Error(context.args.Problem());
  Lines lines;
  CardsimCardState state{};
  for (int card = 0; cardsim_card_state(card, &state) != 0; ++card) {
    lines.push_back(std::to_string(card) + ": device " + Hex(state.deviceId) + ", base " +
                    Hex(state.base) + ", \"" + Printable(Utf8FromAnsi(state.name)) + "\", " +
                    Kind(state) + (state.queryFails != 0 ? ", fails its query, " : ", ") +
                    Pending(state));
  }
  if (lines.empty()) lines.emplace_back("the bank has no cards");
  return lines;
}

Lines Irq(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  // More() is false when COUNT is left out, but also after a bad CARD; the 1 is not used then, as
  // Done() reports the problem first.
  const std::optional<std::uint32_t> count =
      args.More() ? args.Number("COUNT", 1, kMostInterrupts) : 1;
  if (!args.Done()) return Error(args.Problem());
  std::uint32_t taken = 0;
  // Stops at the first interrupt that no wait takes. If that is the third of "irq 0 5", the answer
  // is an error that begins "2 of 5 interrupts taken".
  while (taken < *count && cardsim_raise_interrupt_within(card->index, Patience(context)) != 0) {
    ++taken;
  }
  std::string answer =
      std::to_string(taken) + " of " + Plural(*count, "interrupt", "interrupts") + " taken";
  if (taken == *count) return {answer};
  // Read afresh, since card->state dates from before the interrupts were raised.
  CardsimCardState now{};
  cardsim_card_state(card->index, &now);
  return Error(answer + ": card " + std::to_string(card->index) + " has " + Pending(now) +
               (now.pending == kCardsimNothingPending ? "" : ", which takes no generic interrupt"));
}

Lines Inputs(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  std::vector<std::uint8_t> bytes;
  // A bad byte ends the loop as well: it records a problem, which makes More() false.
  while (args.More()) {
    if (const std::optional<std::uint8_t> byte = args.Byte()) bytes.push_back(*byte);
  }
  if (!args.Done()) return Error(args.Problem());
  const std::string name = "card " + std::to_string(card->index);
  // Three bytes a group, so a card with two groups takes exactly six; a shorter or longer list is
  // refused before the bank is touched.
  const std::size_t wanted = std::size_t{card->state.cosGroups} * 3;
  if (wanted == 0) return Error(name + " has no change-of-state inputs");
  if (bytes.size() != wanted) {
    return Error(name + " takes " + std::to_string(wanted) + " input bytes (3 a group), not " +
                 std::to_string(bytes.size()));
  }
  // The answer shows the new inputs either way; the error only says that no wait took them.
  const bool taken =
      cardsim_set_inputs_within(card->index, bytes.data(), bytes.size(), Patience(context)) != 0;
  std::string shown;
  for (const std::uint8_t byte : bytes) shown += Format(" %02X", static_cast<unsigned>(byte));
  const std::string answer = name + "'s inputs are now" + shown + "; ";
  if (!taken) return Error(answer + "no wait was pending");
  return {answer + "a wait took them"};
}

Lines Storm(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  const std::optional<std::size_t> choice = args.OneOf({"on", "off"});
  if (!args.Done()) return Error(args.Problem());
  // The choice is the word's place in the list above, so swapping the words there would swap their
  // meaning.
  const bool on = *choice == 0;
  // Card() found this index just before, so a 0 here is put down to a bank replaced in between.
  if (cardsim_set_storm(card->index, on ? 1 : 0) == 0) return Replaced(*card);
  return {"card " + std::to_string(card->index) +
          (on ? " storms: every wait gets an interrupt at once" : " no longer storms")};
}

Lines Period(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  // 0 is allowed because it turns the period off; the answer words that case differently.
  const std::optional<std::uint32_t> ms = args.Number("MS", 0, kLongestMs);
  if (!args.Done()) return Error(args.Problem());
  if (cardsim_set_irq_period(card->index, *ms) == 0) return Replaced(*card);
  const std::string name = "card " + std::to_string(card->index);
  return {*ms == 0 ? name + " no longer interrupts on its own"
                   : name + " interrupts every " + std::to_string(*ms) + " ms"};
}

Lines InputPeriod(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  const std::optional<std::uint32_t> ms = args.Number("MS", 0, kLongestMs);
  if (!args.Done()) return Error(args.Problem());
  const std::string name = "card " + std::to_string(card->index);
  // Tested before the call so that the answer names the real reason; a 0 from the call would be
  // reported as a replaced card.
  if (card->state.cosGroups == 0) return Error(name + " has no change-of-state inputs");
  if (cardsim_set_input_period(card->index, *ms) == 0) return Replaced(*card);
  return {*ms == 0 ? name + "'s inputs no longer change on their own"
                   : name + "'s inputs count up every " + std::to_string(*ms) + " ms"};
}

Lines Fail(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  // ERROR is required even to clear a failure: "fail 2 31 0" needs the 31, though its answer does
  // not show it.
  const std::optional<std::uint32_t> error = args.Number("ERROR", 1, kLargestWord);
  const std::optional<std::uint32_t> nth = args.More() ? args.Number("NTH", 0, kLargestWord) : 1;
  if (!args.Done()) return Error(args.Problem());
  if (cardsim_fail_wait(card->index, *nth, *error) == 0) return Replaced(*card);
  const std::string name = "card " + std::to_string(card->index);
  if (*nth == 0) return {"no wait of " + name + " is set to fail"};
  // "fail 2 31 3" answers "wait 3 from now of card 2 fails with error 31".
  const std::string which =
      *nth == 1 ? "the next wait" : "wait " + std::to_string(*nth) + " from now";
  return {which + " of " + name + " fails with error " + std::to_string(*error)};
}

Lines Delay(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  const std::optional<std::uint32_t> ms = args.Number("MS", 0, kLongestMs);
  if (!args.Done()) return Error(args.Problem());
  if (cardsim_set_wait_delay(card->index, *ms) == 0) return Replaced(*card);
  const std::string name = "card " + std::to_string(card->index);
  return {*ms == 0 ? "waits on " + name + " return at their interrupt"
                   : "waits on " + name + " return " + std::to_string(*ms) +
                         " ms after their interrupt"};
}

// A watchdog card, or the error that it is not one.
std::optional<Lines> NotWatchdog(const CardArgument& card) {
  // An empty result means the card will do; a value is the finished answer, which callers return
  // as it is.
  if (card.state.watchdog != 0) return std::nullopt;
  return Error("card " + std::to_string(card.index) + " is not a watchdog card");
}

Lines Temp(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  const std::optional<double> value = args.Decimal("VALUE");
  if (!args.Done()) return Error(args.Problem());
  if (std::optional<Lines> error = NotWatchdog(*card)) return *error;
  if (cardsim_set_temperature(card->index, *value) == 0) return Replaced(*card);
  // %g shows six significant digits, so 36.1234567 reads as 36.1235 here although the call was
  // given the full value.
  return {Format("card %d reads a temperature of %g", card->index, *value)};
}

Lines Status(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  const std::optional<std::uint32_t> value = args.Number("VALUE", 0, kLargestWord);
  if (!args.Done()) return Error(args.Problem());
  if (std::optional<Lines> error = NotWatchdog(*card)) return *error;
  if (cardsim_set_status(card->index, *value) == 0) return Replaced(*card);
  // Shown in hexadecimal however it was typed: "status 1 255" answers 0xFF.
  return {"card " + std::to_string(card->index) + " reads a status of " + Hex(*value)};
}

Lines Reboot(Context& context) {
  const std::optional<std::size_t> choice = context.args.OneOf({"ok", "fail"});
  if (!context.args.Done()) return Error(context.args.Problem());
  const bool succeeds = *choice == 0;
  // This setting names no card, so there is no replaced card to report.
  cardsim_set_reboot_succeeds(succeeds ? 1 : 0);
  return {succeeds ? "EmergencyReboot succeeds" : "EmergencyReboot fails"};
}

Lines Watchdog(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  if (!args.Done()) return Error(args.Problem());
  if (std::optional<Lines> error = NotWatchdog(*card)) return *error;
  // The whole line comes from the one reading Card() made, so its parts belong together.
  const CardsimCardState& state = card->state;
  std::string line = "card " + std::to_string(card->index) + ": " +
                     (state.watchdogStarted != 0 ? "started" : "not started") + ", timeout " +
                     std::to_string(state.timeoutMs) + " ms, ";
  // A negative value means there is no time left to show, and the part is left out.
  if (state.timeLeftMs >= 0) line += std::to_string(state.timeLeftMs) + " ms left, ";
  line += "running flag " + std::to_string(state.runningFlag) + ", ";
  line += state.pending == kCardsimHandlerArmed
              ? "handler armed with action " + std::to_string(state.armedAction)
              : std::string("no handler armed");
  return {line};
}

Lines Expire(Context& context) {
  Arguments& args = context.args;
  const std::optional<CardArgument> card = args.Card();
  if (!args.Done()) return Error(args.Problem());
  if (std::optional<Lines> error = NotWatchdog(*card)) return *error;
  const std::string name = "the watchdog of card " + std::to_string(card->index);
  if (cardsim_expire_watchdog(card->index) == 0) {
    // The 0 alone does not say why it failed; the state read after it tells a watchdog that was
    // not started from one that already ran out.
    CardsimCardState now{};
    cardsim_card_state(card->index, &now);
    return Error(name + (now.watchdogStarted == 0 ? " is not started" : " has timed out already"));
  }
  return {name + " timed out"};
}

Lines Trace(Context& context) {
  const std::optional<std::size_t> choice = context.args.OneOf({"on", "off", "take"});
  if (!context.args.Done()) return Error(context.args.Problem());
  // The cases are places in the list given to OneOf, so the default is "take".
  switch (*choice) {
    case 0:
      cardsim_start_trace();
      return {"trace on: every driver operation from now on, until taken (the newest 32 MiB)"};
    case 1:
      // Trace::Stop drops lines not yet taken, so a client that wants them sends "trace take"
      // before "trace off".
      cardsim_stop_trace();
      return {"trace off"};
    default:
      return TakeTrace();
  }
}

Lines Replay(Context& context) {
  if (!context.args.Done()) return Error(context.args.Problem());
  return DescribeReplay();
}

std::string Microseconds(std::int64_t us) { return std::to_string(us) + " us"; }

// One line a card: interrupts, waits, and the re-arm gaps.
std::string StatsLine(int card, const CardsimCardStats& stats, bool watchdog) {
  const auto count = [](std::uint64_t value) { return std::to_string(value); };
  std::string line = "card " + std::to_string(card) + ": interrupts " +
                     count(stats.interruptsRaised) + " raised, " + count(stats.interruptsTaken) +
                     " taken by a wait, ";
  // Only watchdog cards show this count, so the line's layout differs between kinds of card.
  if (watchdog) line += count(stats.interruptsHandled) + " by the watchdog handler, ";
  line += count(stats.interruptsLost) + " lost with no wait pending; waits " +
          count(stats.waitsBegun) + " begun: " + count(stats.waitsInterrupted) +
          " ended by an interrupt, " + count(stats.waitsAborted) + " aborted, " +
          count(stats.waitsFailed) + " failed with an error, " + count(stats.waitsRefused) +
          " refused with one pending, " + count(stats.waitsUnderWay) + " under way; re-arm gap ";
  // Without a gap there is no median or worst value to show, so the line ends here.
  if (stats.gaps == 0) return line + "not seen yet";
  return line + "median " + Microseconds(stats.gapMedianUs) + ", 99th percentile " +
         Microseconds(stats.gap99thUs) + ", worst " + Microseconds(stats.gapWorstUs) + " (" +
         count(stats.gaps) + (stats.gaps == 1 ? " gap)" : " gaps)");
}

Lines Stats(Context& context) {
  Arguments& args = context.args;
  // Tried before Card(), which would refuse "reset" as not a card number.
  if (args.Take("reset")) {
    if (!args.Done()) return Error(args.Problem());
    cardsim_reset_stats();
    return {"every card counts again from now"};
  }
  // Empty for no argument and for a bad one alike; past the Done() check it can only mean every
  // card.
  const std::optional<CardArgument> only = args.More() ? args.Card() : std::nullopt;
  if (!args.Done()) return Error(args.Problem());
  Lines lines;
  CardsimCardState state{};
  CardsimCardStats stats{};
  // The state is read just for its watchdog flag. With a card given, the loop starts there and
  // leaves after one line.
  for (int card = only ? only->index : 0;
       cardsim_card_state(card, &state) != 0 && cardsim_card_stats(card, &stats) != 0; ++card) {
    lines.push_back(StatsLine(card, stats, state.watchdog != 0));
    if (only) break;
  }
  // No line for a card that Card() had found means that it went away since.
  if (lines.empty()) return only ? Replaced(*only) : Lines{"the bank has no cards"};
  return lines;
}

Lines Help(Context& context) {
  if (!context.args.Done()) return Error(context.args.Problem());
  return HelpLines();
}

// Ties a name to the function that runs it; the Context is not const because reading arguments
// uses them up.
struct Command {
  std::string_view name;
  Lines (*run)(Context&);
};

// In the order of kCommandHelp, which says what each takes and does.
constexpr std::array kCommands{
    Command{"cards", &Cards},   Command{"irq", &Irq},       Command{"inputs", &Inputs},
    Command{"storm", &Storm},   Command{"period", &Period}, Command{"input-period", &InputPeriod},
    Command{"fail", &Fail},     Command{"delay", &Delay},   Command{"temp", &Temp},
    Command{"status", &Status}, Command{"reboot", &Reboot}, Command{"watchdog", &Watchdog},
    Command{"expire", &Expire}, Command{"trace", &Trace},   Command{"stats", &Stats},
    Command{"replay", &Replay}, Command{"help", &Help},
};

// Runs at compile time. Answer() uses a command's position to pick its usage, so equal sets of
// names in different orders would show the wrong one.
constexpr bool EachHasItsHelp() {
  // Comes first because the loop indexes both tables with one bound.
  if (kCommands.size() != kCommandHelp.size()) return false;
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (kCommands[i].name != kCommandHelp[i].name) return false;
  }
  return true;
}
static_assert(EachHasItsHelp(), "kCommands and kCommandHelp name the same commands in one order");

std::string CommandNames() {
  std::string names;
  for (const CommandHelp& command : kCommandHelp)
    names.append(names.empty() ? "" : ", ").append(command.name);
  return names;
}

// The tokens are views into `line` and last no longer than its text. Runs of spaces and tabs count
// as one gap, so a blank line gives no tokens.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = line.find_first_not_of(" \t"); start != std::string_view::npos;) {
    // The last token has no separator after it; min turns the npos into the line's size, and the
    // search from there then ends the loop.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    tokens.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(" \t", end);
  }
  return tokens;
}

}  // namespace

Lines Answer(std::string_view line, std::chrono::milliseconds patience) {
  // Checked before any message can quote the line. A tab passes because Tokens() splits on it.
  if (!std::all_of(line.begin(), line.end(),
                   [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; })) {
    return Error("the line holds a character that is not printable ASCII");
  }
  const std::vector<std::string_view> tokens = Tokens(line);
  if (tokens.empty()) return Error("no command; the commands are " + CommandNames());
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const Command& known) { return known.name == tokens[0]; });
  if (command == kCommands.end()) {
    return Error("unknown command " + Quoted(tokens[0]) + "; the commands are " + CommandNames());
  }
  // Skipping the first token is valid as the list is not empty here. The position found picks the
  // help entry too: irq, at place 1, gets the usage "irq CARD [COUNT]".
  Arguments args({tokens.begin() + 1, tokens.end()},
                 Usage(kCommandHelp[static_cast<std::size_t>(command - kCommands.begin())]));
  Context context{args, patience};
  return command->run(context);
}

// An overlong line is answered without being run, since LineReader has dropped its text.
std::string WireAnswer(const Line& line, std::chrono::milliseconds patience) {
  const Lines lines =
      line.tooLong ? Error("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes")
                   : Answer(line.text, patience);
  std::string wire;
  for (const std::string& answer : lines) wire.append(answer).append("\n");
  // The extra newline makes the empty line that ends the answer, which works only while no answer
  // line is itself empty. A trace take without lines is just this "\n".
  return wire + "\n";
}

void Undelivered(const Line& line, std::string_view wire) {
  // Compares tokens, not text, so extra spaces or tabs around "trace take" still match. An
  // overlong line never ran and took nothing.
  if (line.tooLong || Tokens(line.text) != std::vector<std::string_view>{"trace", "take"}) return;
  // A failed take has no lines to give back, and its message must not end up in the trace.
  if (wire.starts_with(kErrorPrefix)) return;
  // `wire` has to be a whole WireAnswer reply: its final newline is what makes removing one
  // character valid.
  wire.remove_suffix(1);  // the empty line that ends the answer
  if (!wire.empty()) cardsim_give_back_trace(wire.data(), wire.size());
}

}  // namespace cardsim::control
