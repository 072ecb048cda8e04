#pragma once

// The command line's grammar of a generation, from the table of options: its CLI11 options, and
// the reading of a command's words, as the command line reads them, for Paste Command.

#include "talvane/request_options.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace talvane {

// Adds every option of the table to the app, each given value going into the request; a word
// that is no choice of its option is refused as CLI11 refuses a value.
void addRequestOptions(CLI::App& app, Request& request);

// CLI11 gives an option the word after it whatever that is: "--radius --count 5" would make
// "--count" the radius and leave the 5 over. No value starts with "--", so such a word, or none
// at all, means the option's value is missing. The words come without the program's name; a
// word naming one of the commands reads on with its options.
std::optional<std::string> missingValue(const CLI::App& app,
                                        std::span<const CLI::App* const> commands,
                                        std::span<const std::string> words);

// A command's words read by the command line's options, for a front end that takes what it can.
struct CommandReading {
    Request request;
    // Every option given, once, in the order first given.
    std::vector<const OptionRow*> given;
    // The words that are no option of a generation and no value of one.
    std::vector<std::string> unknown;
    // Each option given a word that is none of its choices, and the word, in the table's order;
    // the request holds none of them.
    std::vector<std::pair<const OptionRow*, std::string>> notChoices;
    // Why the words cannot be read at all, in the command line's words; empty when read.
    std::string failure;
};
CommandReading readCommand(std::span<const std::string> words);

} // namespace talvane
