#pragma once

#include "talvane/generator.h"

#include <string>
#include <string_view>

namespace talvane {

// What each front end calls its fields: a window's captions, the command line's options.
struct FieldNames {
    std::string_view zCoordinate;
    std::string_view radius;
    std::string_view sphereCount;
    std::string_view perSphere;
    std::string_view distributionName;
    std::string_view regenerationRate;
};

// The refusal in plain words, naming every offending field.
std::string describeRefusal(const Refusal& refusal, const FieldNames& names);

} // namespace talvane
