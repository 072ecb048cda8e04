#pragma once

#include <CLI/CLI.hpp>

namespace talvane::cli {

// Help as map makers read it: within 80 columns, each option with its kind of value (NUMBER,
// TEXT, FILE or its choices) and a description wrapped beside it, without CLI11's bookkeeping.
class HelpFormatter final : public CLI::Formatter {
public:
    static constexpr std::size_t width = 80;
    static constexpr std::size_t nameColumn = 26;

    HelpFormatter();
    std::string make_option(const CLI::Option* option, bool positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
};

// Wraps text at spaces into lines of at most `width` columns: the first after `lead` padded to
// `indent` columns, the others after `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::string lead = {},
                    std::size_t width = HelpFormatter::width);

} // namespace talvane::cli
