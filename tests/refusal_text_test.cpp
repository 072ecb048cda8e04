/*
 * Checks the exact sentence describeRefusal gives for each of four kinds of refusal. A row of the
 * table holds a refusal and its expected text, and the single test body runs once for each row
 * with the same field names. Texts are compared whole, so a changed space or comma fails a row.
 */
#include "talvane/refusal_text.h"

#include <gtest/gtest.h>

namespace {

using namespace talvane;

// The labels the sentences must quote. NumericField::SphereCount, for one, comes out as "Spheres".
const FieldNames names{"Z Coordinates", "Radius", "Spheres", "Per Sphere"};

struct MessageCase {
    const char* name;
    Refusal refusal;
    const char* expected;
};

class DescribeRefusal : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DescribeRefusal, NamesTheFieldsInPlainWords) {
    EXPECT_EQ(describeRefusal(GetParam().refusal, names), GetParam().expected);
}

// One, two and four bad fields have rows of their own because the grammar changes: "does not hold
// a number" for one, "and" between two, commas and a last "and" for four. Limits are grouped in
// threes, 100000 becoming 100,000.
INSTANTIATE_TEST_SUITE_P(
    Table, DescribeRefusal,
    ::testing::Values(
        MessageCase{"NoMode", ModeNotChosen{}, "Please specify if you want them 3D or not."},
        MessageCase{"OneField", NotANumber{{NumericField::Radius}},
                    "\"Radius\" does not hold a number. Please type a number, such as 20 or "
                    "1500.5."},
        MessageCase{"TwoFields", NotANumber{{NumericField::SphereCount, NumericField::PerSphere}},
                    "\"Spheres\" and \"Per Sphere\" do not hold numbers. Please type a number, "
                    "such as 20 or 1500.5, into each."},
        MessageCase{"AllFields",
                    NotANumber{{NumericField::ZCoordinate, NumericField::Radius,
                                NumericField::SphereCount, NumericField::PerSphere}},
                    "\"Z Coordinates\", \"Radius\", \"Spheres\" and \"Per Sphere\" do not hold "
                    "numbers. Please type a number, such as 20 or 1500.5, into each."},
        MessageCase{"Radius", RadiusTooLarge{},
                    "\"Radius\" is too large: twice the radius must still be a number. Please "
                    "type a smaller radius."},
        MessageCase{"Limit", TooManySpheres{100000},
                    "\"Spheres\" asks for more than 100,000 spheres, the most one request can "
                    "make. Please type a smaller number."},
        MessageCase{"LargeLimit", TooManySpheres{9007199254740991},
                    "\"Spheres\" asks for more than 9,007,199,254,740,991 spheres, the most one "
                    "request can make. Please type a smaller number."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
