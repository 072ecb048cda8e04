/*
 * Ties the option table to CLI11 in two ways. addRequestOptions() puts the options on a program's
 * own app, where a wrong choice is a parse error. readCommand() reads a list of words with an app
 * of its own and hands back what it could take, along with wrong choices and unknown words. It
 * runs missingValue() over the words before CLI11 parses them, so that an option left without its
 * value gets a message of its own.
 */
#include "talvane/request_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace talvane {

namespace {

// Takes the words of a choice, and words a wrong one for map makers.
CLI::Validator choiceOf(const OptionRow& option) {
    // CLI11 takes an empty answer as accepted and other text as the error. The lambda keeps a
    // reference to the row, so the row must outlive the app; the rows of requestOptions() do.
    return CLI::Validator(
        [&option](std::string& value) -> std::string {
            if (const auto chosen = choiceValue(option, value)) {
                // Replaces the word by its number as text, which CLI11 then converts to the enum.
                // choiceValue() accepts that number too, so the replaced text would itself pass.
                value = std::to_string(*chosen);
                return {};
            }
            std::vector<std::string_view> words;
            for (const ChoiceRow& choice : option.choices) {
                words.push_back(choice.word);
            }
            // Sorted by the alphabet, not in table order: for --band the message reads "must be
            // close, far, really-close or really-far".
            std::ranges::sort(words);
            std::string list;
            for (std::size_t i = 0; i < words.size(); ++i) {
                list += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
                list += words[i];
            }
            return "must be " + list + ", not \"" + value + "\"";
        },
        "");
}

CLI::Option* addOption(CLI::App& app, const OptionRow& option, Request& request) {
    const std::string name(option.name);
    const std::string help(option.help);
    return std::visit(
        [&](auto slot) -> CLI::Option* {
            // CLI11 keeps this reference and writes through it while parsing, so the request must
            // stay where it is until the parse is done.
            auto& value = request.*slot;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) {
                return app.add_flag(name, value, help);
            } else if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
                // Keeps both files when --clear-of is given twice, whatever default policy the app
                // has set.
                return app.add_option(name, value, help)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
                return app.add_option(name, value, help);
            } else {
                return app.add_option(name, value, help)->transform(choiceOf(option));
            }
        },
        option.slot);
}

// A paste takes what it can: a choice's wrong word is noted, and the words go on being read.
CLI::Option* addNotingOption(CLI::App& app, const OptionRow& option, CommandReading& reading) {
    // Texts, numbers and flags are stored in reading.request directly. Only choices can fail on a
    // wrong word, so only they take the function below.
    if (option.value != ValueKind::Choice) {
        return addOption(app, option, reading.request);
    }
    return app.add_option_function<std::string>(
        std::string(option.name),
        [&option, &reading](const std::string& word) {
            const auto chosen = choiceValue(option, word);
            if (!chosen) {
                // The slot stays as it was and nothing is thrown: with --band fra --count 5, fra
                // is noted and the count is still read.
                reading.notChoices.emplace_back(&option, word);
                return;
            }
            setChoice(reading.request, option.slot, *chosen);
        },
        std::string(option.help));
}

} // namespace

void addRequestOptions(CLI::App& app, Request& request) {
    for (const OptionRow& option : requestOptions()) {
        CLI::Option* added = addOption(app, option, request);
        // A flag takes no value, so it gets no type name in the help.
        if (option.value != ValueKind::Flag) {
            added->type_name(valueName(option));
        }
    }
    // A second pass, because get_option() throws for a name not yet added, and a row may exclude
    // one that stands after it. CLI11 makes an exclusion mutual, so one row of the pair is enough.
    for (const OptionRow& option : requestOptions()) {
        if (!option.excludes.empty()) {
            app.get_option(std::string(option.name))
                ->excludes(app.get_option(std::string(option.excludes)));
        }
    }
}

// Walks the words in the order given and returns a message for the first option that needs a value
// and is the last word or is followed by one starting with --. For --count --flat 5 it says that
// --count is followed by the option --flat.
std::optional<std::string> missingValue(const CLI::App& app,
                                        std::span<const CLI::App* const> commands,
                                        std::span<const std::string> words) {
    const CLI::App* current = &app;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            break;
        }
        if (!word.starts_with("--")) {
            for (const CLI::App* command : commands) {
                // Only the first command word switches, because current is then no longer &app.
                // From there on, options are looked up in that command.
                if (current == &app && command->check_name(word)) {
                    current = command;
                }
            }
            continue;
        }
        // A word such as --count=5 carries its value with it.
        if (word.find('=') != std::string::npos) {
            continue;
        }
        const CLI::Option* option = current->get_option_no_throw(word);
        // Unknown options are left for the parse to deal with, and a flag, which expects no items,
        // needs no value.
        if (option == nullptr || option->get_items_expected_min() == 0) {
            continue;
        }
        if (i + 1 == words.size()) {
            return word + " needs a value.";
        }
        // Steps over the value too, so that a value spelled like a command is not taken for one. A
        // value such as -5 passes, as it starts with a single dash.
        const std::string& value = words[++i];
        if (value.starts_with("--")) {
            return word + " needs a value, but is followed by the option " + value + ".";
        }
    }
    return std::nullopt;
}

CommandReading readCommand(std::span<const std::string> words) {
    CommandReading reading;
    CLI::App app;
    // Without a name this removes the help option, so --help is treated as an unknown word instead
    // of ending the parse.
    app.set_help_flag();
    // Keeps unknown words from throwing; they are collected below through remaining().
    app.allow_extras();
    // As the command line: the last of a repeated option counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    for (const OptionRow& option : requestOptions()) {
        addNotingOption(app, option, reading);
    }
    if (auto missing = missingValue(app, {}, words)) {
        reading.failure = *std::move(missing);
        return reading;
    }
    // CLI11 takes the words last first.
    std::vector<std::string> backwards(words.rbegin(), words.rend());
    try {
        app.parse(backwards);
    } catch (const CLI::ParseError& e) {
        // The parse may have filled part of the request before it threw, so the reading starts
        // afresh and carries only the message.
        reading = CommandReading{};
        reading.failure = e.what();
        return reading;
    }
    // parse_order() lists an option each time it was given, while given keeps it once, at its
    // first place. For --count 3 --radius 5 --count 4 it holds the count, then the radius, and the
    // request holds 4.
    for (const CLI::Option* given : app.parse_order()) {
        for (const OptionRow& option : requestOptions()) {
            if (given->check_name(std::string(option.name)) &&
                std::ranges::find(reading.given, &option) == reading.given.end()) {
                reading.given.push_back(&option);
            }
        }
    }
    reading.unknown = app.remaining();
    return reading;
}

} // namespace talvane
