#pragma once

// Whether a coordinate's text moved by an offset is exactly the text written for the new
// coordinate, read as the decimal numbers they say: past 2^53 a double does not hold every whole
// number, and a sum can round to a neighbour of the one asked for.

#include <optional>
#include <string>
#include <string_view>

namespace talvane {

// Exactly `text` + `offset` (the offset as its number text says it), as number text; none if
// `text` is not a number or is too far from one to be summed (an exponent past a thousand).
std::optional<std::string> exactSum(std::string_view text, std::string_view offset);

// Whether the two number texts say the same number ("1e+16" and "10000000000000000" do).
bool sameNumber(std::string_view a, std::string_view b);

} // namespace talvane
