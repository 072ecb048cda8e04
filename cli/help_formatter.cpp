/*
 * Lays out the command line help in two columns, names on the left and wrapped descriptions on the
 * right. The option and subcommand overrides build the name part and hand it to wrapped, which
 * does the padding and line breaks and ends its result with a newline.
 */
#include "talvane/cli/help_formatter.h"

namespace talvane::cli {

std::string wrapped(std::string_view text, std::size_t indent, std::string lead,
                    std::size_t width) {
    std::string out = std::move(lead);
    if (out.size() < indent) {
        out.append(indent - out.size(), ' ');
    }
    std::size_t column = out.size();
    bool lineEmpty = true;
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (word.empty()) {
            continue;
        }
        // The 1 is the space before the word: at column 70 a 9-letter word still fits in 80, a
        // 10-letter one moves down. A word wider than the line stays whole on its own line.
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + '\n';
}

HelpFormatter::HelpFormatter() {
    column_width(nameColumn);
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool positional) const {
    const std::string name =
        "  " + make_option_name(option, positional) + (positional ? "" : make_option_opts(option));
    // Keeps at least two spaces before the description: a 24-column name shares its line, a
    // 25-column one stands alone.
    if (name.size() + 1 >= nameColumn) {
        return name + "\n" + wrapped(option->get_description(), nameColumn);
    }
    return wrapped(option->get_description(), nameColumn, name);
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    return wrapped(sub->get_description(), nameColumn, "  " + sub->get_name());
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    if (option->get_type_size() == 0 || option->get_type_name().empty()) {
        return {};
    }
    return " " + option->get_type_name();
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    return wrapped(app->get_description(), 0) + "\n";
}

} // namespace talvane::cli
