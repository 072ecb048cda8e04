#include "case_name.h"
#include "pass_findings.h"
#include "talvane/resource_check.h"
#include "talvane/sphere_index.h"
#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using talvane::CheckLimits;
using talvane::Sphere;
using talvane::SphereIndex;
using Lines = std::vector<std::pair<std::uint64_t, std::uint64_t>>; // a line and an earlier one

std::string line(double x, double y, double z, double radius, const char* dist = "belt") {
    std::ostringstream out;
    out << std::setprecision(15) << "Resources     Asteroid," << x << ',' << y << ',' << z
        << ",Sphere," << dist << ".dist,20," << radius << ',' << 2 * radius << ",0,0,0,?\r\n";
    return out.str();
}

// Six spheres, each overlapping every other: 15 pairs.
std::string sixInOne() {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += line(i, 0, 0, 100);
    }
    return text;
}

struct PairsCase {
    const char* name;
    std::string text;
    CheckLimits limits;
    std::uint64_t overlapping; // spheres that overlap another
    Lines listed;              // the overlaps check lists, in its order
    std::uint64_t pairs;       // every pair there is
    bool counted;              // whether check counts them all within the limits
    Lines repeats;
};

class CheckFindsPairs : public testing::TestWithParam<PairsCase> {};

// What the one pass check runs finds of the overlaps and repeats of a file, as data.
TEST_P(CheckFindsPairs, AsTheTableSays) {
    const PairsCase& c = GetParam();
    talvane::PassOptions options;
    options.limits = c.limits;
    const talvane::test::Collected pass = talvane::test::passOver(c.text, options);
    const talvane::CheckSummary& summary = pass.summary;
    Lines listed;
    Lines repeats;
    for (const talvane::test::Found& f : pass.found) {
        if (f.kind == talvane::test::Kind::SphereOverlap) {
            listed.emplace_back(f.line, f.earlier);
        } else if (f.kind == talvane::test::Kind::RepeatedLine) {
            repeats.emplace_back(f.line, f.earlier);
        }
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(repeats, c.repeats);
    EXPECT_EQ(summary.overlappingSpheres, c.overlapping);
    EXPECT_EQ(summary.overlapsCounted, c.counted);
    const std::uint64_t pairs = listed.size() + summary.unlistedOverlaps;
    if (c.counted) {
        EXPECT_EQ(pairs, c.pairs);
    } else {
        // At least what the limits count, at most what there is.
        EXPECT_GT(pairs, c.limits.listedOverlaps + c.limits.countedOverlaps);
        EXPECT_LE(pairs, c.pairs);
    }
    EXPECT_EQ(summary.warnings, pairs + repeats.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckFindsPairs,
    testing::Values(
        PairsCase{"apart", line(0, 0, 0, 10) + line(100, 0, 0, 10), {}, 0, {}, 0, true, {}},
        PairsCase{"touching", line(0, 0, 0, 1) + line(2, 0, 0, 1), {}, 0, {}, 0, true, {}},
        PairsCase{"a chain",
                  line(0, 0, 0, 10) + line(15, 0, 0, 10) + line(30, 0, 0, 10),
                  {},
                  3,
                  {{2, 1}, {3, 2}},
                  2,
                  true,
                  {}},
        PairsCase{"a repeat is the same sphere",
                  line(0, 0, 0, 10) + line(0, 0, 0, 10) + line(15, 0, 0, 10),
                  {},
                  2,
                  {{3, 1}},
                  1,
                  true,
                  {{2, 1}}},
        PairsCase{"the same place with other words is another sphere",
                  line(0, 0, 0, 10) + line(0, 0, 0, 10, "haze"),
                  {},
                  2,
                  {{2, 1}},
                  1,
                  true,
                  {}},
        PairsCase{"copies of two lines in one place",
                  line(0, 0, 0, 10) + line(0, 0, 0, 10, "haze") + line(0, 0, 0, 10) +
                      line(0, 0, 0, 10, "haze") + line(0, 0, 0, 10),
                  {},
                  2,
                  {{2, 1}},
                  1,
                  true,
                  {{3, 1}, {4, 2}, {5, 1}}},
        PairsCase{"points of no size, a smaller class between their copies",
                  line(0, 0, 0, 0) + line(100, 0, 0, 0.25) + line(0, 0, 0, 0) +
                      line(0.1, 0, 0, 0.25),
                  {},
                  2,
                  {{4, 1}},
                  1,
                  true,
                  {{3, 1}}},
        PairsCase{"a giant and what lies within it",
                  line(5000, 0, 0, 1) + line(0, 0, 0, 1e6) + line(9000, 0, 0, 1) +
                      line(3e6, 0, 0, 1),
                  {},
                  3,
                  {{2, 1}, {3, 2}},
                  2,
                  true,
                  {}},
        PairsCase{"six in one, the first three listed",
                  sixInOne(),
                  {3, 100},
                  6,
                  {{2, 1}, {3, 1}, {3, 2}},
                  15,
                  true,
                  {}},
        PairsCase{"six in one, none listed", sixInOne(), {0, 100}, 6, {}, 15, true, {}},
        PairsCase{"six in one, more asked than there are",
                  sixInOne(),
                  {1000, 0},
                  6,
                  {{2, 1},
                   {3, 1},
                   {3, 2},
                   {4, 1},
                   {4, 2},
                   {4, 3},
                   {5, 1},
                   {5, 2},
                   {5, 3},
                   {5, 4},
                   {6, 1},
                   {6, 2},
                   {6, 3},
                   {6, 4},
                   {6, 5}},
                  15,
                  true,
                  {}},
        PairsCase{"six in one, counted to the last of the budget",
                  sixInOne(),
                  {3, 12},
                  6,
                  {{2, 1}, {3, 1}, {3, 2}},
                  15,
                  true,
                  {}},
        PairsCase{"six in one, past the budget",
                  sixInOne(),
                  {3, 4},
                  6,
                  {{2, 1}, {3, 1}, {3, 2}},
                  15,
                  false,
                  {}},
        PairsCase{"six in one after a repeat, past the budget",
                  line(0, 0, 0, 100) + sixInOne(),
                  {1, 0},
                  6,
                  {{3, 1}},
                  15,
                  false,
                  {{2, 1}}}),
    talvane::test::caseName<PairsCase>);

// A map to search as check does, beside a search of every pair.
struct Crowd {
    const char* name;
    std::size_t spheres;
    double spread;        // centres within +-spread
    double radius;        // radii up to this
    std::size_t copyEach; // every this many-th line is a copy of an earlier one (0: none)
    bool twoSizes;        // every third sphere that large, the rest a hundredth of it
    double clump = 0;     // every other centre within +-clump of the origin, all radii the largest
    std::vector<double> runs = {}; // when given, the radii of runs of the lines in turn instead
};

struct Expected {
    std::uint64_t overlapping = 0;
    std::vector<talvane::OverlappingPair> pairs; // every pair, by later and earlier id
    std::vector<talvane::RepeatedSphere> repeats;
};

using LineSpheres = std::vector<std::pair<SphereIndex::Id, Sphere>>; // by line

// The lines searched as check does, with each number of pairs listed, beside a search of every
// pair: the same repeats, marks, count and first pairs in order.
void agreesWithEveryPair(const LineSpheres& lines);

class SearchAgrees : public testing::TestWithParam<Crowd> {};

TEST_P(SearchAgrees, WithEveryPairSearched) {
    const Crowd& crowd = GetParam();
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> at(-crowd.spread, crowd.spread);
    std::uniform_real_distribution<double> size(0, crowd.radius);
    LineSpheres lines;
    for (std::size_t place = 0; place < crowd.spheres; ++place) {
        if (crowd.copyEach > 0 && place % crowd.copyEach == crowd.copyEach - 1) {
            // A copy of an earlier line, or of its sphere under other words.
            const auto& earlier = lines[random() % lines.size()];
            lines.emplace_back(talvane::lineSphereId(place, earlier.first + (place & 8)),
                               earlier.second);
            continue;
        }
        const double radius = !crowd.runs.empty()
                                  ? crowd.runs[place * crowd.runs.size() / crowd.spheres]
                              : crowd.clump > 0 ? crowd.radius
                              : !crowd.twoSizes ? std::round(size(random))
                              : place % 3 == 0  ? crowd.radius
                                                : crowd.radius / 100;
        const double scale = crowd.clump > 0 && place % 2 == 0 ? crowd.clump / crowd.spread : 1;
        lines.emplace_back(talvane::lineSphereId(place, random()),
                           Sphere{std::round(at(random) * scale), std::round(at(random) * scale),
                                  std::round(at(random) * scale), radius});
    }
    agreesWithEveryPair(lines);
}

void agreesWithEveryPair(const LineSpheres& lines) {
    Expected expected;
    std::vector<bool> repeated(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const Sphere& a = lines[i].second;
            const Sphere& b = lines[j].second;
            if (!repeated[j] && a.x == b.x && a.y == b.y && a.z == b.z && a.radius == b.radius &&
                (lines[i].first & 0xFFFF'FFFFu) == (lines[j].first & 0xFFFF'FFFFu)) {
                repeated[i] = true;
                expected.repeats.push_back({lines[i].first, lines[j].first});
                break;
            }
        }
    }
    std::vector<bool> overlaps(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = 0; j < i && !repeated[i]; ++j) {
            const Sphere& a = lines[i].second;
            const Sphere& b = lines[j].second;
            const double sum = a.radius + b.radius;
            if (!repeated[j] &&
                (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z) <
                    sum * sum) {
                expected.pairs.push_back({lines[i].first, lines[j].first, 0, 0});
                overlaps[i] = overlaps[j] = true;
            }
        }
    }
    expected.overlapping =
        static_cast<std::uint64_t>(std::count(overlaps.begin(), overlaps.end(), true));

    for (const std::size_t listed :
         {std::size_t{0}, std::size_t{1}, std::size_t{100}, lines.size() * lines.size()}) {
        SphereIndex index(SphereIndex::Sorting::OnSettle);
        for (const auto& [id, sphere] : lines) {
            ASSERT_TRUE(index.insert(sphere, id));
        }
        index.settle();
        const std::vector<talvane::RepeatedSphere> repeats = talvane::takeRepeatedSpheres(index);
        ASSERT_EQ(repeats.size(), expected.repeats.size());
        for (std::size_t i = 0; i < repeats.size(); ++i) {
            EXPECT_EQ(repeats[i].id, expected.repeats[i].id);
            EXPECT_EQ(repeats[i].first, expected.repeats[i].first);
        }
        std::vector<char> marked(lines.size());
        const talvane::OverlapSearch search = talvane::findOverlappingPairs(
            index, listed, std::numeric_limits<std::uint64_t>::max(),
            [&](SphereIndex::Id id) { marked[talvane::placeOf(id)] = 1; });
        EXPECT_EQ(search.overlapping, expected.overlapping);
        EXPECT_TRUE(search.counted);
        EXPECT_EQ(search.pairs, expected.pairs.size());
        const std::size_t first = std::min(listed, expected.pairs.size());
        ASSERT_EQ(search.first.size(), first) << "listing " << listed;
        for (std::size_t i = 0; i < first; ++i) {
            EXPECT_EQ(search.first[i].later, expected.pairs[i].later) << "pair " << i;
            EXPECT_EQ(search.first[i].earlier, expected.pairs[i].earlier) << "pair " << i;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(marked[i] == 1, overlaps[i]) << "sphere " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, SearchAgrees,
    testing::Values(
        Crowd{"sparse", 2000, 1e6, 1000, 0, false}, Crowd{"crowded", 1500, 2000, 1500, 0, false},
        Crowd{"crowded with copies", 1500, 2000, 1500, 5, false},
        Crowd{"tight with copies", 3000, 200, 3, 3, false},
        Crowd{"two sizes", 3000, 30000, 1500, 0, true},
        Crowd{"two sizes with copies", 3000, 30000, 1500, 4, true},
        // A crowd in a cell or two among sparse spheres: those
        // of the crowd search on their own, the rest by pairs.
        Crowd{"a crowd among sparse spheres", 3000, 6000, 400, 0, false, 300},
        Crowd{"a crowd with copies among sparse spheres", 3000, 6000, 400, 7, false, 300},
        // Radii past 2^1000: their cells cannot hold them.
        Crowd{"radii past any bound", 400, 1e6, 1e302, 0, false},
        // Sizes in runs, each order: a pair of two sizes is
        // found at its later sphere, small or large.
        Crowd{"small, then large", 3000, 3000, 0, 0, false, 0, {8, 1500}},
        Crowd{"large, then small", 3000, 3000, 0, 0, false, 0, {1500, 8}},
        Crowd{"small, then large, with copies", 3000, 3000, 0, 5, false, 0, {8, 1500}},
        Crowd{"three sizes, the smallest first", 3000, 3000, 0, 0, false, 0, {2, 60, 1500}},
        Crowd{"three sizes, the largest first", 3000, 3000, 0, 0, false, 0, {1500, 60, 2}},
        Crowd{"small, large, small", 3000, 3000, 0, 0, false, 0, {5, 1500, 5}}),
    talvane::test::caseName<Crowd>);

// A speck overlapped by forty small spheres and one large one, which overlaps nothing else: the
// speck's search among the larger spheres stops after the first few, all small, yet the large
// one is marked, and its pair listed, all the same.
TEST(SearchAgrees, PastTheFirstFewThatASphereMeets) {
    LineSpheres lines;
    lines.emplace_back(talvane::lineSphereId(0, 0), Sphere{0, 0, 0, 1});
    lines.emplace_back(talvane::lineSphereId(1, 1), Sphere{1000.5, 0, 0, 1000});
    for (int i = 0; i < 40; ++i) {
        lines.emplace_back(talvane::lineSphereId(2 + i, 2 + i),
                           Sphere{-10.5, -1.5 + (i % 7) * 0.5, -1.5 + (i / 7) * 0.5, 10});
    }
    agreesWithEveryPair(lines);
}

// An index searched before it is settled, its last spheres still linked rather than sorted into
// their cells: each sphere that overlaps another is marked all the same, each pair counted.
TEST(SearchAgrees, OnAnIndexNotSettled) {
    for (const std::size_t count : {std::size_t{300}, std::size_t{5000}}) {
        SphereIndex index(SphereIndex::Sorting::WhenDoubled);
        std::mt19937_64 random(3);
        std::uniform_real_distribution<double> at(-3000, 3000);
        std::vector<Sphere> spheres;
        for (std::size_t place = 0; place < count; ++place) {
            spheres.push_back({std::round(at(random)), std::round(at(random)),
                               std::round(at(random)), place % 5 == 0 ? 300.0 : 90.0});
            ASSERT_TRUE(index.insert(spheres.back(), talvane::lineSphereId(place, place)));
        }
        std::vector<char> expected(count, 0);
        std::uint64_t pairs = 0;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                const Sphere& a = spheres[i];
                const Sphere& b = spheres[j];
                const double sum = a.radius + b.radius;
                if ((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                        (a.z - b.z) * (a.z - b.z) <
                    sum * sum) {
                    expected[i] = expected[j] = 1;
                    ++pairs;
                }
            }
        }
        std::vector<char> marked(count, 0);
        const talvane::OverlapSearch search = talvane::findOverlappingPairs(
            index, 0, std::numeric_limits<std::uint64_t>::max(),
            [&](SphereIndex::Id id) { marked[talvane::placeOf(id)] = 1; });
        EXPECT_EQ(marked, expected) << count;
        EXPECT_EQ(search.pairs, pairs) << count;
    }
}

// A chain long enough for every core and many windows of the count: each sphere overlaps the
// one before and after it, and every thousandth line is repeated.
TEST(SearchAgrees, AlongAChainOfManyWindows) {
    SphereIndex index(SphereIndex::Sorting::OnSettle);
    std::vector<SphereIndex::Id> chain;
    std::vector<talvane::RepeatedSphere> copies;
    std::uint64_t place = 0;
    for (int i = 0; i < 150'000; ++i) {
        const Sphere sphere{15.0 * i, 0, 0, 10};
        const SphereIndex::Id id = talvane::lineSphereId(place++, i);
        ASSERT_TRUE(index.insert(sphere, id));
        chain.push_back(id);
        if (i % 1000 == 0) {
            const SphereIndex::Id copy = talvane::lineSphereId(place++, i);
            ASSERT_TRUE(index.insert(sphere, copy));
            copies.push_back({copy, id});
        }
    }
    index.settle();
    const auto repeats = talvane::takeRepeatedSpheres(index);
    ASSERT_EQ(repeats.size(), copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(repeats[i].id, copies[i].id);
        EXPECT_EQ(repeats[i].first, copies[i].first);
    }
    EXPECT_EQ(index.size(), chain.size());

    const std::uint64_t pairs = chain.size() - 1;
    const talvane::OverlapSearch all = talvane::findOverlappingPairs(
        index, chain.size(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(all.overlapping, chain.size());
    ASSERT_EQ(all.first.size(), pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        ASSERT_EQ(all.first[i].later, chain[i + 1]);
        ASSERT_EQ(all.first[i].earlier, chain[i]);
    }
    // Counted to the last of the budget; a count that ran to the end past it is whole too.
    for (const std::uint64_t budget : {pairs, pairs - 1}) {
        const talvane::OverlapSearch exact = talvane::findOverlappingPairs(index, 10, budget);
        EXPECT_TRUE(exact.counted) << budget;
        EXPECT_EQ(exact.pairs, pairs);
        EXPECT_EQ(exact.first.size(), 10u);
    }
    // A small budget stops the count early, the same on every run.
    const talvane::OverlapSearch small = talvane::findOverlappingPairs(index, 10, 5000);
    EXPECT_FALSE(small.counted);
    EXPECT_GT(small.pairs, 5000u);
    EXPECT_LT(small.pairs, pairs);
    EXPECT_EQ(small.overlapping, chain.size());
    EXPECT_EQ(talvane::findOverlappingPairs(index, 10, 5000).pairs, small.pairs);
}

} // namespace
