#pragma once

#include "talvane/finding.h"

#include <string>
#include <string_view>

namespace talvane {

// What the field holds, as a map maker calls it: "X coordinate", "twice the radius".
std::string_view fieldName(Field field);

// The finding in plain words, without its severity: "the radius "15OO" is not a number ...".
std::string describeFinding(const Finding& finding);

// A text as a message shows it: in quotes, control characters written out (\t, \x00) and cut
// after 60 bytes, so that no message spills a line's bytes onto the terminal.
std::string quoted(std::string_view text);

// A distance for a message: about six significant digits, yet always below the limit it is
// compared with when it is, so that "2999.9999 apart, less than 3000" never prints as 3000.
std::string approximateBelow(double value, double limit);

} // namespace talvane
