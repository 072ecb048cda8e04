/*
 * Writes each refusal as its type's name, with its values, if it prints any, in braces. GoogleTest
 * finds these overloads by argument-dependent lookup, so they must stay in the namespace of the
 * types they print. A whole Refusal is unpacked to the kind it holds, whose overload does the
 * writing.
 */
#pragma once

// How GoogleTest shows a refusal when a comparison fails: by its kind and its fields, in place
// of the bytes of the variant.

#include "talvane/generator.h"

#include <ostream>

namespace talvane {

inline void PrintTo(NumericField field, std::ostream* out) {
    // Indexed by the enumerator's value, so the order must follow NumericField's: the value 2
    // prints SphereCount.
    constexpr const char* names[] = {"ZCoordinate", "Radius", "SphereCount", "PerSphere"};
    *out << names[static_cast<int>(field)];
}

inline void PrintTo(const ModeNotChosen&, std::ostream* out) {
    *out << "ModeNotChosen";
}

inline void PrintTo(const NotANumber& refusal, std::ostream* out) {
    *out << "NotANumber{";
    // Empty before the first field only: Radius and SphereCount give NotANumber{Radius,
    // SphereCount}, and no fields give NotANumber{}.
    const char* separator = "";
    for (const NumericField field : refusal.fields) {
        *out << separator;
        PrintTo(field, out);
        separator = ", ";
    }
    *out << '}';
}

inline void PrintTo(const NumberTooLarge& refusal, std::ostream* out) {
    *out << "NumberTooLarge{";
    PrintTo(refusal.field, out);
    *out << ", " << refusal.bound << '}';
}

inline void PrintTo(const RadiusTooLarge&, std::ostream* out) {
    *out << "RadiusTooLarge";
}

inline void PrintTo(const TooManySpheres& refusal, std::ostream* out) {
    *out << "TooManySpheres{" << refusal.limit << '}';
}

inline void PrintTo(const LineBreakInText& refusal, std::ostream* out) {
    *out << "LineBreakInText{distributionName=" << refusal.distributionName
         << ", regenerationRate=" << refusal.regenerationRate << '}';
}

inline void PrintTo(const LineTooLong& refusal, std::ostream* out) {
    *out << "LineTooLong{" << refusal.limit << ", " << (refusal.certain ? "certain" : "could")
         << '}';
}

inline void PrintTo(const TextTooLarge& refusal, std::ostream* out) {
    *out << "TextTooLarge{" << refusal.limit << ", " << (refusal.certain ? "certain" : "could")
         << '}';
}

// Both endings carry the closing brace, so the shape is mentioned only when it applies.
inline void PrintTo(const NoRoomLeft& refusal, std::ostream* out) {
    *out << "NoRoomLeft{placed=" << refusal.placed << ", wanted=" << refusal.wanted
         << ", rejectionsInARow=" << refusal.rejectionsInARow
         << (refusal.inAShape ? ", in a shape}" : "}");
}

inline void PrintTo(const NoWholePosition& refusal, std::ostream* out) {
    *out << "NoWholePosition{placed=" << refusal.placed << ", wanted=" << refusal.wanted
         << ", missesInARow=" << refusal.missesInARow << '}';
}

inline void PrintTo(const Refusal& refusal, std::ostream* out) {
    // Each kind needs its own overload: one without could convert back to Refusal and recurse
    // endlessly here.
    std::visit([out](const auto& kind) { PrintTo(kind, out); }, refusal);
}

} // namespace talvane
