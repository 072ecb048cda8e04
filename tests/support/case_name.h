#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace talvane::test {

// A table case's name as GoogleTest takes it: its .name, each character but letters and digits
// as '_'.
template <class Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace talvane::test
