#include "case_name.h"
#include "talvane/sphere_index.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using talvane::Sphere;
using talvane::SphereIndex;

// A crowd of spheres the index must agree on with a search of every pair.
struct Crowd {
    const char* name;
    SphereIndex::Sorting sorting;
    double spread;    // centres within +-spread
    double smallest;  // radii from smallest...
    double largest;   // ...to largest
    double giantEach; // every this many-th sphere is ten times the largest (0: none)
    bool offGrid;     // centres a float does not hold exactly
};

std::vector<Sphere> spheresOf(const Crowd& crowd, std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> at(-crowd.spread, crowd.spread);
    std::uniform_real_distribution<double> size(crowd.smallest, crowd.largest);
    std::vector<Sphere> spheres;
    for (std::size_t i = 0; i < count; ++i) {
        Sphere s{std::round(at(random)), std::round(at(random)), std::round(at(random)),
                 size(random)};
        if (crowd.offGrid) {
            s.x += 0.1;
            s.y = s.y * 1e9 + 0.3;
        }
        if (crowd.giantEach > 0 && i % static_cast<std::size_t>(crowd.giantEach) == 0) {
            s.radius = crowd.largest * 10;
        }
        spheres.push_back(s);
    }
    return spheres;
}

bool overlap(const Sphere& a, const Sphere& b, double gap) {
    const long double dx = (long double)a.x - b.x, dy = (long double)a.y - b.y,
                      dz = (long double)a.z - b.z;
    const long double sum = (long double)a.radius + b.radius + gap;
    return sum > 0 && dx * dx + dy * dy + dz * dz < sum * sum;
}

class SphereIndexAgrees : public testing::TestWithParam<Crowd> {};

TEST_P(SphereIndexAgrees, WithEveryPairSearched) {
    const std::vector<Sphere> spheres = spheresOf(GetParam(), 1500, 11);
    const std::vector<Sphere> queries = spheresOf(GetParam(), 300, 12);
    SphereIndex index(GetParam().sorting);
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        ASSERT_TRUE(index.insert(spheres[i], i));
        // Searches between insertions see every sphere inserted so far.
        if (i % 97 == 0) {
            const Sphere& q = queries[i % queries.size()];
            bool expected = false;
            for (std::size_t j = 0; j <= i; ++j) {
                expected = expected || overlap(q, spheres[j], 25.0);
            }
            ASSERT_EQ(index.anyWithin(q.x, q.y, q.z, q.radius, 25.0), expected) << "after " << i;
        }
    }
    index.settle();
    for (const Sphere& q : queries) {
        std::multiset<SphereIndex::Id> found;
        index.forEachOverlapping(q, [&](SphereIndex::Id id, const Sphere&) { found.insert(id); });
        std::multiset<SphereIndex::Id> expected;
        for (std::size_t j = 0; j < spheres.size(); ++j) {
            if (overlap(q, spheres[j], 0.0)) {
                expected.insert(j);
            }
        }
        ASSERT_EQ(found, expected);
    }
    // Each pair once from its later sphere, and the slices together every sphere once.
    std::size_t pairs = 0;
    std::size_t expectedPairs = 0;
    std::multiset<SphereIndex::Id> visited;
    for (std::size_t part = 0; part < 3; ++part) {
        index.forEachStoredIn(part, 3, [&](SphereIndex::Id id, const Sphere& s) {
            visited.insert(id);
            index.forEachOverlappingBefore(s, id, [&](SphereIndex::Id other, const Sphere&) {
                EXPECT_LT(other, id);
                ++pairs;
            });
        });
    }
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            expectedPairs += overlap(spheres[i], spheres[j], 0.0);
        }
    }
    EXPECT_EQ(pairs, expectedPairs);
    EXPECT_EQ(visited.size(), spheres.size());
    EXPECT_EQ(std::set<SphereIndex::Id>(visited.begin(), visited.end()).size(), spheres.size());
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, SphereIndexAgrees,
    testing::Values(Crowd{"dense", SphereIndex::Sorting::WhenDoubled, 20000, 100, 1500, 0, false},
                    Crowd{"sparse", SphereIndex::Sorting::OnSettle, 5e6, 1, 10, 0, false},
                    Crowd{"giants", SphereIndex::Sorting::WhenDoubled, 50000, 10, 500, 50, false},
                    Crowd{"points", SphereIndex::Sorting::OnSettle, 300, 0, 0, 0, false},
                    Crowd{"off the float grid", SphereIndex::Sorting::WhenDoubled, 20000, 100, 1500,
                          0, true}),
    talvane::test::caseName<Crowd>);

// Enough spheres that the sort goes by runs of slots and its runs on several threads: every
// pair still found once from its later sphere, against a sweep along x.
TEST(SphereIndex, SortsLargeCrowdsAsSmallOnes) {
    const Crowd crowd{"large", SphereIndex::Sorting::OnSettle, 2e5, 50, 400, 0, false};
    for (const std::size_t count : {std::size_t{3000}, std::size_t{150000}}) {
        const std::vector<Sphere> spheres = spheresOf(crowd, count, 21);
        SphereIndex index(crowd.sorting);
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            ASSERT_TRUE(index.insert(spheres[i], i));
        }
        index.settle();
        std::vector<std::size_t> byX(spheres.size());
        for (std::size_t i = 0; i < byX.size(); ++i) {
            byX[i] = i;
        }
        std::sort(byX.begin(), byX.end(),
                  [&](std::size_t a, std::size_t b) { return spheres[a].x < spheres[b].x; });
        std::vector<std::size_t> expected(spheres.size(), 0); // pairs by later sphere
        for (std::size_t a = 0; a < byX.size(); ++a) {
            for (std::size_t b = a + 1;
                 b < byX.size() && spheres[byX[b]].x - spheres[byX[a]].x < 2 * crowd.largest; ++b) {
                if (overlap(spheres[byX[a]], spheres[byX[b]], 0.0)) {
                    ++expected[std::max(byX[a], byX[b])];
                }
            }
        }
        std::vector<std::size_t> found(spheres.size(), 0);
        std::vector<std::size_t> visits(spheres.size(), 0);
        index.forEachStored([&](SphereIndex::Id id, const Sphere& s) {
            ++visits[id];
            index.forEachOverlappingBefore(s, id,
                                           [&](SphereIndex::Id, const Sphere&) { ++found[id]; });
        });
        EXPECT_EQ(found, expected) << count;
        EXPECT_EQ(visits, std::vector<std::size_t>(spheres.size(), 1)) << count;
    }
}

// Spheres of radius 10 (cells of 32) on lattices that lie across the edges of cells and of the
// runs of cells that share a hash (every 16 cells, the origin in the middle of one), far out
// and around the origin, thin as a map's disc or spread, some in one place of every run: each
// pair is found once from its later sphere, as a search of every pair finds it.
TEST(SphereIndex, FindsPairsAcrossTheEdgesOfCellsAndRuns) {
    struct Lattice {
        const char* name;
        double origin; // of every axis
        double step;   // between neighbours along an axis
        int perAxis;   // points along X and Y
        int alongZ;    // points along Z
    };
    const Lattice lattices[] = {
        {"touching neighbours round the origin", -150.0, 19.0, 16, 16},
        {"a thin disc across the origin", -400.0, 17.0, 48, 2},
        {"across the edges of runs far out", 256.0 * 7 - 60.0, 13.0, 12, 12},
        {"one place of every run", -2048.0, 512.0, 9, 9},
        {"the same place nearly, a run apart", -2048.0, 512.5 - 1e-3, 9, 3},
        {"negative, far out", -1e6, 15.0, 10, 10},
    };
    for (const Lattice& lattice : lattices) {
        std::vector<Sphere> spheres;
        for (int k = 0; k < lattice.alongZ; ++k) {
            for (int j = 0; j < lattice.perAxis; ++j) {
                for (int i = 0; i < lattice.perAxis; ++i) {
                    spheres.push_back({lattice.origin + i * lattice.step,
                                       lattice.origin + j * lattice.step,
                                       lattice.origin + k * lattice.step, 10.0});
                    // and one a little off it, to meet its neighbours off the lattice's lines
                    spheres.push_back({lattice.origin + i * lattice.step + 6.5,
                                       lattice.origin + j * lattice.step - 3.25,
                                       lattice.origin + k * lattice.step + 9.0, 10.0});
                }
            }
        }
        SphereIndex index(SphereIndex::Sorting::OnSettle);
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            ASSERT_TRUE(index.insert(spheres[i], i));
        }
        index.settle();
        std::vector<std::size_t> expected(spheres.size(), 0); // pairs by later sphere
        for (std::size_t a = 0; a < spheres.size(); ++a) {
            for (std::size_t b = 0; b < a; ++b) {
                expected[a] += overlap(spheres[a], spheres[b], 0.0);
            }
        }
        std::vector<std::size_t> found(spheres.size(), 0);
        std::vector<bool> anyOther(spheres.size(), false);
        index.forEachStored([&](SphereIndex::Id id, const Sphere& s) {
            index.forEachOverlappingBefore(s, id,
                                           [&](SphereIndex::Id, const Sphere&) { ++found[id]; });
            anyOther[id] = index.overlapsAnother(s, id);
        });
        EXPECT_EQ(found, expected) << lattice.name;
        for (std::size_t a = 0; a < spheres.size(); ++a) {
            bool expectedAny = false;
            for (std::size_t b = 0; b < spheres.size() && !expectedAny; ++b) {
                expectedAny = b != a && overlap(spheres[a], spheres[b], 0.0);
            }
            ASSERT_EQ(anyOther[a], expectedAny) << lattice.name << ", sphere " << a;
        }
    }
}

// Spheres of several radius classes, each searched around among the smaller classes, laid along
// their curves: every smaller sphere it overlaps found once, the earlier ones alone when asked,
// and whether there is one, as a search of every pair finds them. Far off, the curve's cells
// run past what it can tell apart, and past what a double places exactly.
struct Sizes {
    const char* name;
    std::vector<double> radii; // each of a class of its own, the spheres in runs of each in turn
    double spread;             // centres within +-spread
    double offset = 0;         // of every centre
    bool offGrid = false;      // centres a float does not hold exactly
};

class SmallerClassesAgree : public testing::TestWithParam<Sizes> {};

TEST_P(SmallerClassesAgree, WithEveryPairSearched) {
    const Sizes& sizes = GetParam();
    constexpr std::size_t count = 2400;
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> at(-sizes.spread, sizes.spread);
    std::vector<Sphere> spheres;
    std::vector<std::size_t> classOf;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t size = i * sizes.radii.size() / count;
        Sphere s{sizes.offset + std::round(at(random)), std::round(at(random)),
                 std::round(at(random)), sizes.radii[size]};
        if (sizes.offGrid) {
            s.x += 0.1;
            s.z = s.z * 1e9 + 0.3;
        }
        spheres.push_back(s);
        classOf.push_back(static_cast<std::size_t>(
            std::count_if(sizes.radii.begin(), sizes.radii.end(),
                          [&](double radius) { return radius < sizes.radii[size]; })));
    }
    const auto search = [&](const SphereIndex& index, const char* how) {
        for (std::size_t i = 0; i < count; ++i) {
            std::multiset<SphereIndex::Id> before;
            std::multiset<SphereIndex::Id> all;
            index.forEachOverlappingBefore(
                spheres[i], i, [&](SphereIndex::Id id, const Sphere&) { before.insert(id); },
                SphereIndex::Among::SmallerClasses);
            index.forEachOverlapping(
                spheres[i], [&](SphereIndex::Id id, const Sphere&) { all.insert(id); },
                SphereIndex::Among::SmallerClasses);
            std::multiset<SphereIndex::Id> expectedBefore;
            std::multiset<SphereIndex::Id> expectedAll;
            for (std::size_t j = 0; j < count; ++j) {
                if (classOf[j] < classOf[i] && overlap(spheres[i], spheres[j], 0.0)) {
                    expectedAll.insert(j);
                    if (j < i) {
                        expectedBefore.insert(j);
                    }
                }
            }
            ASSERT_EQ(all, expectedAll) << how << ", sphere " << i;
            ASSERT_EQ(before, expectedBefore) << how << ", sphere " << i;
            ASSERT_EQ(index.overlapsAnother(spheres[i], i, SphereIndex::Among::SmallerClasses),
                      !expectedAll.empty())
                << how << ", sphere " << i;
        }
    };
    SphereIndex index(SphereIndex::Sorting::OnSettle);
    for (std::size_t i = 0; i + 100 < count; ++i) {
        ASSERT_TRUE(index.insert(spheres[i], i));
    }
    index.settle();
    index.orderForLargerQueries();
    // Spheres added since are found all the same.
    for (std::size_t i = count - 100; i < count; ++i) {
        ASSERT_TRUE(index.insert(spheres[i], i));
    }
    search(index, "added to");
    index.settle();
    index.orderForLargerQueries();
    search(index, "laid along the curves");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallerClassesAgree,
    testing::Values(Sizes{"three sizes, the smallest first", {1, 40, 1500}, 3000},
                    Sizes{"three sizes, the largest first", {1500, 40, 1}, 3000},
                    Sizes{"points and many sizes", {0, 0.75, 3, 10, 100, 700, 3000}, 4000},
                    Sizes{"off the float grid", {3, 100, 1500}, 3000, 0, true},
                    // Cells of 2: 2e10 across is past the 2^32 the curve tells apart.
                    Sizes{"past the curve's reach", {0.75, 3e9}, 1e10},
                    Sizes{"past what a double places", {0.75, 3000, 1e5}, 1e5, 1e17},
                    Sizes{"past the outermost cells", {0.75, 3000, 1e5}, 1e5, 1e19},
                    Sizes{"a giant over them all", {1, 10, 1e12}, 5000}),
    talvane::test::caseName<Sizes>);

// Enough small spheres that their curve is sorted on several threads, close together (keys of
// 64 bits) or also far off (keys of 128): every small sphere that a large one overlaps is found
// from it, against a search of every pair.
TEST(SphereIndex, LaysManySpheresAlongTheCurveAsFewOnes) {
    for (const double farOff : {0.0, 1e10}) {
        std::mt19937_64 random(9);
        std::uniform_real_distribution<double> at(-20000, 20000);
        std::vector<Sphere> small;
        for (std::size_t i = 0; i < 150000; ++i) {
            small.push_back({std::round(at(random)) + (i % 2 == 0 ? 0 : farOff),
                             std::round(at(random)), std::round(at(random)), 1.0});
        }
        SphereIndex index(SphereIndex::Sorting::OnSettle);
        for (std::size_t i = 0; i < small.size(); ++i) {
            ASSERT_TRUE(index.insert(small[i], i));
        }
        std::vector<Sphere> large;
        for (std::size_t i = 0; i < 200; ++i) {
            large.push_back({std::round(at(random)) + (i % 2 == 0 ? 0 : farOff),
                             std::round(at(random)), std::round(at(random)), 1500.0});
            ASSERT_TRUE(index.insert(large.back(), small.size() + i));
        }
        index.settle();
        index.orderForLargerQueries();
        for (std::size_t i = 0; i < large.size(); ++i) {
            std::vector<SphereIndex::Id> found;
            index.forEachOverlapping(
                large[i], [&](SphereIndex::Id id, const Sphere&) { found.push_back(id); },
                SphereIndex::Among::SmallerClasses);
            std::sort(found.begin(), found.end());
            std::vector<SphereIndex::Id> expected;
            for (std::size_t j = 0; j < small.size(); ++j) {
                if (overlap(large[i], small[j], 0.0)) {
                    expected.push_back(j);
                }
            }
            ASSERT_EQ(found, expected) << "far off " << farOff << ", sphere " << i;
        }
    }
}

TEST(SphereIndex, RefusesWhatHasNoPlaceInAGrid) {
    SphereIndex index;
    EXPECT_FALSE(index.insert({NAN, 0, 0, 1}, 1));
    EXPECT_FALSE(index.insert({0, INFINITY, 0, 1}, 2));
    EXPECT_FALSE(index.insert({0, 0, 0, NAN}, 3));
    EXPECT_TRUE(index.insert({0, 0, 0, 1}, 4));
    EXPECT_EQ(index.size(), 1u);
    EXPECT_FALSE(index.anyWithin(NAN, 0, 0, 1, 0));
    EXPECT_FALSE(index.anyWithin(0, 0, 0, 1, NAN));
    // Touching is not overlapping; a gap makes it too close.
    EXPECT_FALSE(index.anyWithin(2, 0, 0, 1, 0));
    EXPECT_TRUE(index.anyWithin(2, 0, 0, 1, 0.5));
}

} // namespace
