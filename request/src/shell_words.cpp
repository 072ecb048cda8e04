/*
 * Splits a command line into words by a shell's quoting rules and joins words into such a line
 * again. The splitter walks the text once with a single index, which the double quote reader
 * shares and moves on to the closing quote. Splitting and quoting use the same test for blanks, so
 * a word that would break apart is quoted, and a quoted list splits back into the same words.
 * Nothing is expanded: an unquoted $ or * is an ordinary character.
 */
#include "talvane/shell_words.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace talvane {

namespace {

// The length of the blank at `at`, 0 for none: the ASCII spaces, tabs and line ends, and the
// spaces, line and paragraph separators beyond ASCII, in UTF-8.
std::size_t blankAt(std::string_view text, std::size_t at) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut short never
    // counts as a blank.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(at);
    if (lead == ' ' || (lead >= '\t' && lead <= '\r')) {
        return 1;
    }
    // U+0085 and U+00A0.
    if (lead == 0xc2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xa0)) {
        return 2;
    }
    if (lead != 0xe1 && lead != 0xe2 && lead != 0xe3) {
        return 0;
    }
    // E2 80 A8 gives 0x2000 | 0 | 0x28 = 0x2028, the line separator.
    const std::uint32_t code =
        (lead & 0x0fu) << 12 | (byte(at + 1) & 0x3fu) << 6 | (byte(at + 2) & 0x3fu);
    // The masks above drop the top bits, so a lone E2 at the end of the text would pass for 0x2000
    // without this test.
    const bool continued = (byte(at + 1) & 0xc0u) == 0x80 && (byte(at + 2) & 0xc0u) == 0x80;
    constexpr std::array<std::uint32_t, 6> single{0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
    const bool blank =
        (code >= 0x2000 && code <= 0x200a) || std::ranges::find(single, code) != single.end();
    return continued && blank ? 3 : 0;
}

// After the opening double quote at `i`: the quoted text into `word`, `i` at the closing quote.
// Only \", \\, \$, \` and a line continued lose their backslash, as a shell reads them.
bool readDoubleQuoted(std::string_view text, std::size_t& i, std::string& word) {
    for (++i;; ++i) {
        if (i >= text.size()) {
            return false;
        }
        if (text[i] == '"') {
            return true;
        }
        // Before any other character the backslash itself is kept, and the next round adds that
        // character: "\n" typed as two characters stays two.
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string_view("\"\\$`\n").find(text[i + 1]) != std::string_view::npos) {
            ++i;
            if (text[i] == '\n') {
                continue;
            }
        }
        word += text[i];
    }
}

} // namespace

std::optional<std::vector<std::string>> shellWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(), so that '' or "" gives an empty word instead of none.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 == text.size()) {
                return std::nullopt;
            }
            const char next = text[++i];
            if (next == '\n') {
                continue; // a line continued
            }
            if (next == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                continue;
            }
            word += next;
            inWord = true;
        } else if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            word += text.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == '"') {
            inWord = true;
            if (!readDoubleQuoted(text, i, word)) {
                return std::nullopt;
            }
        } else if (const std::size_t blank = blankAt(text, i); blank > 0) {
            if (inWord) {
                words.push_back(std::move(word));
                // A moved-from string has no specified content, so it is cleared before the next
                // word.
                word.clear();
                inWord = false;
            }
            // The loop adds the last one: a blank of 3 bytes moves i by 2 here.
            i += blank - 1;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string shellQuoted(std::span<const std::string> words) {
    std::string quoted;
    for (const std::string& word : words) {
        if (!quoted.empty()) {
            quoted += ' ';
        }
        // An empty word needs its quotes, or it would vanish when split.
        bool plain = !word.empty();
        for (std::size_t i = 0; i < word.size() && plain; ++i) {
            const auto c = static_cast<unsigned char>(word[i]);
            plain = c >= 0x80 ? blankAt(word, i) == 0
                              : std::isalnum(c) != 0 ||
                                    std::string_view("-_./,:=+@%").find(static_cast<char>(c)) !=
                                        std::string_view::npos;
        }
        if (plain) {
            quoted += word;
            continue;
        }
        quoted += '\'';
        for (const char c : word) {
            // A single quote cannot stand within single quotes, so they are closed, an escaped one
            // is added and they open again: it's becomes 'it'\''s'.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        quoted += '\'';
    }
    return quoted;
}

} // namespace talvane
