/*
 * Checks two functions that undo each other: shellWords splits a text into words by a shell's
 * rules, and shellQuoted joins words into a text, with quotes where they are needed. The first
 * table gives texts and their words, the second words and their text, and each row of the second
 * is also read back through shellWords.
 */
#include "case_name.h"
#include "talvane/shell_words.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using Words = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    // No value means the text broke off, inside a quote or after a last backslash. An empty list
    // is a proper reading of a blank text.
    std::optional<Words> words;
};

class ShellWordsTest : public ::testing::TestWithParam<SplitCase> {};

// As sh reads them: `printf '%s\n' TEXT` prints these words.
TEST_P(ShellWordsTest, ReadsAsAShellDoes) {
    EXPECT_EQ(shellWords(GetParam().text), GetParam().words);
}

// Within double quotes a backslash escapes a quote, a backslash, a dollar or a backtick, and
// before an n it stays. Before a line break, LF or CR LF, it vanishes with the break. Some
// literals are cut in two after a hex escape because a following a, b or f would be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShellWordsTest,
    ::testing::Values(
        SplitCase{"Empty", "", Words{}}, SplitCase{"Blanks", " \t\r\n ", Words{}},
        SplitCase{"Plain", "--band  far\t--count 5", Words{"--band", "far", "--count", "5"}},
        SplitCase{"SingleQuotes", "'my belt' 'it'\\''s'", Words{"my belt", "it's"}},
        SplitCase{"DoubleQuotes", R"("a \"b\" \\ \$x \`c\` \n" "")",
                  Words{R"(a "b" \ $x `c` \n)", ""}},
        SplitCase{"QuotesJoinAWord", R"(--distribution=a'b c'"d")", Words{"--distribution=ab cd"}},
        SplitCase{"Backslashes", R"(a\ b \'c \\)", Words{"a b", "'c", "\\"}},
        SplitCase{"LineContinued", "--band far \\\n  --count 5",
                  Words{"--band", "far", "--count", "5"}},
        SplitCase{"LineContinuedCrLf", "--band far \\\r\n--count",
                  Words{"--band", "far", "--count"}},
        SplitCase{"ContinuedInsideDoubleQuotes", "\"a\\\nb\"", Words{"ab"}},
        SplitCase{"CrLfBetweenWords", "a\r\nb", Words{"a", "b"}},
        // A command pasted from a page may have spaces of Unicode between its words.
        SplitCase{"NoBreakSpace",
                  "--band\xc2\xa0"
                  "far",
                  Words{"--band", "far"}},
        SplitCase{"IdeographicSpace",
                  "a\xe3\x80\x80"
                  "b",
                  Words{"a", "b"}},
        SplitCase{"EscapedNoBreakSpace",
                  "a\\\xc2\xa0"
                  "b",
                  Words{"a\xc2\xa0"
                        "b"}},
        SplitCase{"LettersBeyondAscii", "caf\xc3\xa9 \xe2\x82\xac",
                  Words{"caf\xc3\xa9", "\xe2\x82\xac"}},
        SplitCase{"OpenSingleQuote", "--band 'far", std::nullopt},
        SplitCase{"OpenDoubleQuote", "--band \"far", std::nullopt},
        SplitCase{"EndsInABackslash", "--band far \\", std::nullopt}),
    talvane::test::caseName<SplitCase>);

struct QuoteCase {
    const char* name;
    Words words;
    std::string command;
};

class ShellQuotedTest : public ::testing::TestWithParam<QuoteCase> {};

// Plain words as they are, others quoted; and read back, the same words.
TEST_P(ShellQuotedTest, ReadsBackAsTheSameWords) {
    const std::string command = shellQuoted(GetParam().words);
    EXPECT_EQ(command, GetParam().command);
    // An optional without a value equals no list, so a command that cannot be read back fails here
    // too.
    EXPECT_EQ(shellWords(command), GetParam().words);
}

// An empty word needs quotes or it would disappear. A single quote inside quotes is written by
// closing them, adding an escaped quote and opening them again, so it's starts as 'it'\''s.
// Letters beyond ASCII stay bare.
INSTANTIATE_TEST_SUITE_P(
    Words, ShellQuotedTest,
    ::testing::Values(
        QuoteCase{"Plain",
                  {"--center", "1,-2,3", "/a/b.res", "x=y+z@h%"},
                  "--center 1,-2,3 /a/b.res x=y+z@h%"},
        QuoteCase{"Empty", {"--distribution", ""}, "--distribution ''"},
        QuoteCase{"Spaces", {"my belt"}, "'my belt'"},
        QuoteCase{"Quotes", {"it's \"x\""}, R"('it'\''s "x"')"},
        QuoteCase{
            "ShellCharacters", {"$x`", "a;b", "*", "~", "a\\b"}, R"('$x`' 'a;b' '*' '~' 'a\b')"},
        QuoteCase{"LineBreak", {"a\nb"}, "'a\nb'"},
        QuoteCase{"LettersBeyondAscii", {"/home/jos\xc3\xa9/map.res"}, "/home/jos\xc3\xa9/map.res"},
        // Read back, a space beyond ASCII would part the word.
        QuoteCase{"NoBreakSpace",
                  {"a\xc2\xa0"
                   "b"},
                  "'a\xc2\xa0"
                  "b'"}),
    talvane::test::caseName<QuoteCase>);

} // namespace
