#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvane {

// Words as a POSIX shell reads them: single and double quotes, backslashes, lines continued by a
// backslash at their end (LF or CR LF). Words part at spaces, tabs, line ends and the other
// spaces of Unicode (a no-break space pasted from a page). None when a quote is left open or the
// text ends in a backslash.
std::optional<std::vector<std::string>> shellWords(std::string_view text);

// The words as a shell command reads them back, one space apart: a word of letters, digits and
// -_./,:=+@% as it is (and any character beyond ASCII but a space), any other in single quotes.
std::string shellQuoted(std::span<const std::string> words);

} // namespace talvane
