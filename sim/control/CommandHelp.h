#pragma once

// What each control command takes and does: the bank's answer to "help", and cardctl's, which
// needs no bank for it. The commands themselves are in sim/control/Commands.cpp, in this order.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cardsim::control {

// The views do not own their text: entries must be made from literals or other storage that
// outlives the table.
struct CommandHelp {
  std::string_view name;
  // Empty when the command takes none; brackets mark what may be left out, "..." what repeats, and
  // '|' a choice.
  std::string_view arguments;
  std::string_view what;
};

// The array's size is deduced from the entries, so adding one needs no count changed.
inline constexpr std::array kCommandHelp{
    CommandHelp{"cards", "",
                "one line a card: index, device ID, base, name, kind, what is pending"},
    CommandHelp{"irq", "CARD [COUNT]",
                "COUNT interrupts (default 1), each taken by the wait that follows"},
    CommandHelp{"inputs", "CARD BYTE...", "new change-of-state inputs, 3 hex bytes a group"},
    CommandHelp{"storm", "CARD on|off", "every wait on the card gets an interrupt at once"},
    CommandHelp{"period", "CARD MS", "an interrupt every MS milliseconds; 0: none"},
    CommandHelp{"input-period", "CARD MS", "the inputs count up every MS milliseconds; 0: never"},
    CommandHelp{"fail", "CARD ERROR [NTH]",
                "wait NTH from now (default 1) fails with ERROR; NTH 0: none"},
    CommandHelp{"delay", "CARD MS", "waits return MS milliseconds after their interrupt"},
    CommandHelp{"temp", "CARD VALUE", "what WDGReadTemp answers"},
    CommandHelp{"status", "CARD VALUE", "what WDGReadStatus answers"},
    CommandHelp{"reboot", "ok|fail", "what EmergencyReboot answers"},
    CommandHelp{"watchdog", "CARD",
                "the watchdog: started, timeout, time left, running flag, armed action"},
    CommandHelp{"expire", "CARD", "the watchdog times out now"},
    CommandHelp{"trace", "on|off|take", "the call trace: start it, stop it, or take its lines"},
    CommandHelp{"stats", "[CARD|reset]",
                "what each card (or CARD) counted since the start or the reset: interrupts raised, "
                "taken and lost; waits and how they ended; re-arm gaps (median, 99th percentile, "
                "worst); reset: count again from now"},
    CommandHelp{"replay", "",
                "the recording replayed: where each card stands in it, and the divergences"},
    CommandHelp{"help", "", "these lines"},
};

// The command and what it takes, as a usage line shows them.
inline std::string Usage(const CommandHelp& command) {
  std::string usage(command.name);
  // No space trails a command without arguments: "cards" stays "cards", while delay becomes "delay
  // CARD MS".
  if (!command.arguments.empty()) usage.append(" ").append(command.arguments);
  return usage;
}

// The command, what it takes and what it does, on one line.
inline std::string HelpLine(const CommandHelp& command) {
  return Usage(command) + ": " + std::string(command.what);
}

// One line a command.
inline std::vector<std::string> HelpLines() {
  std::vector<std::string> lines;
  lines.reserve(kCommandHelp.size());
  for (const CommandHelp& command : kCommandHelp) lines.push_back(HelpLine(command));
  return lines;
}

}  // namespace cardsim::control
