/*
 * Pins the exact sentence describeRefusal gives for each kind of refusal, as one table run by a
 * single parameterised test. Each case pairs a Refusal value with its full text, and all cases
 * share one set of field labels. The text depends on more than the kind: the number of fields, the
 * sign and size of a limit, and flags inside the refusal all change the wording. A change of
 * wording therefore has to be made in the table as well.
 */
#include "talvane/refusal_text.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace talvane;

// The labels are given by position, so their order must follow the members of FieldNames. The
// messages quote these labels, which is how one refusal can be worded for whatever names the
// caller shows to its user.
const FieldNames names{"Z Coordinates", "Radius", "Spheres", "Per Sphere", "Name", "Rate"};

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters and digits.
struct MessageCase {
    const char* name;
    Refusal refusal;
    // The whole message, compared character for character, including the quotes around labels and
    // the commas in numbers.
    const char* expected;
};

// Several rows exist for one formatting rule each. Sizes use the largest decimal unit that divides
// them evenly: 40,000,000 is 40 MB, 1,500,000 is 1,500 KB because it is no whole number of MB, and
// 65,536 stays in bytes. Count limits are written out with commas, while limits near the end of
// the double range take exponent form. A negative limit turns "too large" into "too far below
// zero". One field takes singular wording, and several are joined by commas with "and" before the
// last.
const MessageCase messageCases[] = {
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
    MessageCase{"RadiusBeyondDoubles",
                NumberTooLarge{NumericField::Radius, std::numeric_limits<double>::max() / 2},
                "\"Radius\" is too large: the largest number it takes is 8.988465674311579e+307. "
                "Please type a smaller number."},
    MessageCase{"CountBeyondDoubles", NumberTooLarge{NumericField::SphereCount, 100000},
                "\"Spheres\" is too large: the largest number it takes is 100,000. Please type a "
                "smaller number."},
    MessageCase{"CountBeyondDoublesWithALargeLimit",
                NumberTooLarge{NumericField::SphereCount, 9007199254740991},
                "\"Spheres\" is too large: the largest number it takes is 9,007,199,254,740,991. "
                "Please type a smaller number."},
    MessageCase{"PerSphereBeyondDoubles",
                NumberTooLarge{NumericField::PerSphere, std::numeric_limits<double>::max()},
                "\"Per Sphere\" is too large: the largest number it takes is "
                "1.7976931348623157e+308. Please type a smaller number."},
    MessageCase{"ZBeyondDoublesBelowZero",
                NumberTooLarge{NumericField::ZCoordinate, -std::numeric_limits<double>::max()},
                "\"Z Coordinates\" is too far below zero: the lowest number it takes is "
                "-1.7976931348623157e+308. Please type a number nearer to zero."},
    MessageCase{"Limit", TooManySpheres{100000},
                "\"Spheres\" asks for more than 100,000 spheres, the most one request can "
                "make. Please type a smaller number."},
    MessageCase{"LargeLimit", TooManySpheres{9007199254740991},
                "\"Spheres\" asks for more than 9,007,199,254,740,991 spheres, the most one "
                "request can make. Please type a smaller number."},
    MessageCase{"LineBreakInOneField", LineBreakInText{false, true},
                "\"Rate\" holds a line break, which would split every line in two. Please "
                "remove it."},
    MessageCase{"LineBreakInBothFields", LineBreakInText{true, true},
                "\"Name\" and \"Rate\" hold line breaks, which would split every line in "
                "two. Please remove them."},
    MessageCase{"LineInKilobytes", LineTooLong{100'000},
                "Every line would be longer than 100 KB, more than the output box can show at "
                "once. Please shorten \"Name\" or \"Rate\"."},
    MessageCase{"TextInMegabytes", TextTooLarge{40'000'000},
                "\"Spheres\" would make more than 40 MB of text, more than the output box can "
                "show at once. Please ask for fewer spheres, or shorten \"Name\" or \"Rate\"."},
    MessageCase{"TextInThousandsOfKilobytes", TextTooLarge{1'500'000},
                "\"Spheres\" would make more than 1,500 KB of text, more than the output box "
                "can show at once. Please ask for fewer spheres, or shorten \"Name\" or "
                "\"Rate\"."},
    MessageCase{"LineInBytes", LineTooLong{65'536},
                "Every line would be longer than 65,536 bytes, more than the output box can "
                "show at once. Please shorten \"Name\" or \"Rate\"."},
    // Only the longest coordinates the band gives would pass the limit.
    MessageCase{"LineThatCouldPassTheLimit", LineTooLong{100'000, false},
                "Lines could be longer than 100 KB, more than the output box can show at once. "
                "Please shorten \"Name\" or \"Rate\"."},
    MessageCase{"TextThatCouldPassTheLimit", TextTooLarge{40'000'000, false},
                "\"Spheres\" could make more than 40 MB of text, more than the output box can "
                "show at once. Please ask for fewer spheres, or shorten \"Name\" or \"Rate\"."},
    MessageCase{"NoRoomInAShape", NoRoomLeft{12, 4000, 1000, true},
                "Only 12 of 4,000 spheres found room: 1,000 positions in a row came too close "
                "to other spheres. Please ask for fewer spheres in \"Spheres\", keep a smaller "
                "gap, or make the shape larger."},
    MessageCase{"NoWholePosition", NoWholePosition{0, 3, 1000},
                "Only 0 of 3 spheres were placed: 1,000 positions in a row fell outside the "
                "shape once rounded to whole units. Please make the shape at least a unit "
                "across."}};

// The tests take the index of their case: g++ 12 warns falsely (-Wmaybe-uninitialized) on
// the copies of the refusal variant that a case passed by value would need.
class DescribeRefusal : public ::testing::TestWithParam<std::size_t> {
protected:
    // Gives a reference into the table, so the refusal is not copied. GetParam is valid only while
    // a parameterised test runs, so this cannot be called from elsewhere.
    static const MessageCase& theCase() { return messageCases[GetParam()]; }
};

TEST_P(DescribeRefusal, NamesTheFieldsInPlainWords) {
    // The refusal carries only field identifiers, flags and numbers. The labels come in separately
    // through names, so both are needed to build the sentence.
    EXPECT_EQ(describeRefusal(theCase().refusal, names), theCase().expected);
}

// The end of the range is exclusive and comes from the table's size, so a row added to
// messageCases runs without any change here.
INSTANTIATE_TEST_SUITE_P(Table, DescribeRefusal,
                         ::testing::Range<std::size_t>(0, std::size(messageCases)),
                         [](const auto& info) {
                             // Turns the index back into the row's name, so that a failure shows
                             // the case and not just a number.
                             return std::string(messageCases[info.param].name);
                         });

} // namespace
