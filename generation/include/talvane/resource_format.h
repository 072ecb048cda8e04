#pragma once

// The words of the game's resource line that the writer puts in and the reader looks for: the
// one place they are spelled, so that what is written is what is read.

#include <cstddef>
#include <string_view>

namespace talvane {

enum class ResourceKind { Asteroid, DustCloud };

namespace format {

// A line the game takes as a resource line starts with this word.
inline constexpr std::string_view recordWord = "Resources";
// The kinds' names, each after the word and five spaces in the first field.
inline constexpr std::string_view asteroidName = "Asteroid";
inline constexpr std::string_view dustCloudName = "DustCloud";
inline constexpr std::size_t headSpaces = 5;
inline constexpr std::string_view asteroidHead = "Resources     Asteroid";
inline constexpr std::string_view dustCloudHead = "Resources     DustCloud";
static_assert(asteroidHead.size() == recordWord.size() + headSpaces + asteroidName.size() &&
              asteroidHead.starts_with(recordWord) && asteroidHead.ends_with(asteroidName));
static_assert(dustCloudHead.size() == recordWord.size() + headSpaces + dustCloudName.size() &&
              dustCloudHead.starts_with(recordWord) && dustCloudHead.ends_with(dustCloudName));

constexpr std::string_view headOf(ResourceKind kind) {
    return kind == ResourceKind::Asteroid ? asteroidHead : dustCloudHead;
}
constexpr std::string_view nameOf(ResourceKind kind) {
    return kind == ResourceKind::Asteroid ? asteroidName : dustCloudName;
}

// The shape field: every sphere of resources is a sphere.
inline constexpr std::string_view sphereShape = "Sphere";
// The distribution file field is the name typed with this added.
inline constexpr std::string_view distributionSuffix = ".dist";
// The regeneration flag: on with a rate, off without one, when the rate field holds noRate.
inline constexpr std::string_view regeneratingFlag = "2048";
inline constexpr std::string_view notRegeneratingFlag = "0";
inline constexpr std::string_view noRate = "?";

} // namespace format

// A regeneration rate the game certainly reads as meant: one digit from 0 to 7. The window writes
// whatever was typed; "3.0", " 3", "+3" or "03" are numbers, but no whole-number text, and the
// game's own files and the window's caption ("0 - 7") have only the digit. Generation warns of
// any other rate and check finds it: the same rule for both.
constexpr bool isWholeRegenerationRate(std::string_view rate) {
    return rate.size() == 1 && rate[0] >= '0' && rate[0] <= '7';
}

} // namespace talvane
