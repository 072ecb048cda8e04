/*
 * Tries what is worked out from a loaded map: which distribution file each sphere names, what
 * layer settings hide or lock, and what a choice of spheres adds up to. Texts go through loadMap,
 * so the tables come from real loading and not from hand-made maps. LayerSettings holds the
 * wishes, a LayerView joins them to one map, and drawnSpheres and listedFindings answer from that
 * view. Spheres are named by index, findings by line number, and the two part ways as soon as a
 * line gives no sphere.
 */
#include "talvane/map_data.h"
#include "talvane/map_layers.h"
#include "talvane/map_loader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace talvane;

// The radius that counts in the tests below is the one passed in, not the doubled number written
// after it.
std::string line(const std::string& kind, double x, double y, double z, double radius,
                 const std::string& dist = "belt.dist") {
    std::ostringstream out;
    out << "Resources     " << kind << ',' << x << ',' << y << ',' << z << ",Sphere," << dist
        << ",20," << radius << ',' << 2 * radius << ",0,0,0,?\r\n";
    return out.str();
}

// Returns null when the load failed, so each caller asserts on the map before using it. The check
// here is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::shared_ptr<const MapData> load(const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("map_layers_test_" + std::to_string(::getpid()) + ".res");
    // The file name is the same for every call in a process; that works because each call writes,
    // loads and removes the file before the next one starts.
    std::ofstream(path, std::ios::binary) << text;
    LoadControl control;
    LoadResult result = loadMap(path.string(), control);
    std::filesystem::remove(path);
    EXPECT_TRUE(result.map) << result.error;
    return result.map;
}

// Two kinds in three files, a line that is no sphere among them, and an overlapping pair of
// rock.dist (lines 5 and 6) beside one of belt.dist and rock.dist (lines 1 and 7).
std::string threeFiles() {
    return line("Asteroid", 0, 0, 0, 10) +                   // 1: belt
           line("Asteroid", 1000, 0, 0, 10) +                // 2: belt
           line("DustCloud", 2000, 500, 0, 10, "gas.dist") + // 3: gas
           "Resources     Asteroid,oops\r\n" +               // 4: no sphere
           line("Asteroid", 5000, 0, 0, 10, "rock.dist") +   // 5: rock
           line("Asteroid", 5005, 0, 0, 10, "rock.dist") +   // 6: rock, overlaps 5
           line("DustCloud", 5, 0, 0, 10, "rock.dist");      // 7: rock, overlaps 1
}

TEST(SphereDistributions, EachSphereNamesItsFileInTheOrderMet) {
    const auto map = load(threeFiles());
    ASSERT_TRUE(map);
    const SphereDistributions& table = *map->distributions;
    // Numbers are given in the order in which names first appear: belt.dist 0, gas.dist 1,
    // rock.dist 2. A name used again keeps its number.
    EXPECT_EQ(table.names(), (std::vector<std::string>{"belt.dist", "gas.dist", "rock.dist"}));
    ASSERT_EQ(table.sphereCount(), map->spheres.size());
    std::vector<int> of;
    for (std::size_t i = 0; i < map->spheres.size(); ++i) {
        of.push_back(table.of(i));
    }
    EXPECT_EQ(of, (std::vector<int>{0, 0, 1, 2, 2, 2}));
    // Kinds and names are counted apart, and each count adds up to the six spheres: 2 + 1 + 3 by
    // name, 4 + 2 by kind.
    const LayerCounts counts = countLayers(*map);
    EXPECT_EQ(counts.names, (std::vector<std::size_t>{2, 1, 3}));
    EXPECT_EQ(counts.kinds[static_cast<std::size_t>(MapLayer::Asteroid)], 4u);
    EXPECT_EQ(counts.kinds[static_cast<std::size_t>(MapLayer::DustCloud)], 2u);
}

// However long or many the names, the table stays bounded: long names by their first bytes,
// names past the last entry in that entry.
TEST(SphereDistributions, LongAndManyNamesStayBounded) {
    // The two names differ only in their last byte, beyond the cut, so they end up as one entry
    // marked with an ellipsis.
    const std::string longName(300, 'n');
    std::string longer = longName + "x";
    std::string text =
        line("Asteroid", 0, 0, 0, 1, longName) + line("Asteroid", 9, 0, 0, 1, longer);
    const auto cut = load(text);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->distributions->names().size(), 1u);
    EXPECT_EQ(cut->distributions->names()[0],
              std::string(SphereDistributions::longestName, 'n') + "…");

    text.clear();
    // Two names more than there are entries. The last entry is the shared one, so three names land
    // in it: with room for 4, say, names 0 to 2 would keep their own entries and 3, 4 and 5 would
    // share the last.
    const std::size_t names = SphereDistributions::mostNames + 2;
    for (std::size_t i = 0; i < names; ++i) {
        std::string name = std::to_string(i);
        name += ".dist";
        text += line("Asteroid", static_cast<double>(i) * 10, 0, 0, 1, name);
    }
    const auto many = load(text);
    ASSERT_TRUE(many);
    const SphereDistributions& table = *many->distributions;
    ASSERT_EQ(table.names().size(), SphereDistributions::mostNames);
    EXPECT_EQ(table.names().back(), SphereDistributions::othersName);
    // The two sides of the border: the last name with an entry of its own, then the first that
    // goes to the shared one.
    EXPECT_EQ(table.of(SphereDistributions::others - 1), SphereDistributions::others - 1);
    EXPECT_EQ(table.of(SphereDistributions::others), SphereDistributions::others);
    EXPECT_EQ(table.of(names - 1), SphereDistributions::others);
    EXPECT_EQ(countLayers(*many).names.back(), 3u);
}

TEST(LayerView, HidesAndLocksByKindAndByName) {
    const auto map = load(threeFiles());
    ASSERT_TRUE(map);
    // Hiding by kind cuts across files: with dust clouds hidden, spheres 2 and 5 go, though one is
    // in gas.dist and the other in rock.dist.
    const struct {
        const char* name;
        std::vector<MapLayer> hiddenKinds;
        std::vector<std::string> hiddenNames;
        std::vector<std::string> lockedNames;
        std::string hidden; // a letter a sphere: h hidden, l locked, - free
    } cases[] = {
        {"nothing", {}, {}, {}, "------"},
        {"dust clouds hidden", {MapLayer::DustCloud}, {}, {}, "--h--h"},
        {"rock hidden", {}, {"rock.dist"}, {}, "---hhh"},
        {"belt locked", {}, {}, {"belt.dist"}, "ll----"},
        {"hidden over locked", {}, {"rock.dist"}, {"rock.dist"}, "---hhh"},
        {"a name no sphere has", {}, {"none.dist"}, {}, "------"},
    };
    for (const auto& c : cases) {
        LayerSettings settings;
        for (const MapLayer kind : c.hiddenKinds) {
            settings.setKind(kind, LayerSettings::Hidden, true);
        }
        for (const std::string& name : c.hiddenNames) {
            settings.setName(name, LayerSettings::Hidden, true);
        }
        for (const std::string& name : c.lockedNames) {
            settings.setName(name, LayerSettings::Locked, true);
        }
        const LayerView view(*map, settings);
        std::string seen;
        for (std::size_t i = 0; i < map->spheres.size(); ++i) {
            // Hidden is asked first, so a sphere under both settings shows as h; the string does
            // not tell whether it also counts as locked.
            seen += view.hidden(i) ? 'h' : view.locked(i) ? 'l' : '-';
            // A sphere can be chosen only when it is neither hidden nor locked.
            EXPECT_EQ(view.choosable(i), seen.back() == '-') << c.name;
        }
        EXPECT_EQ(seen, c.hidden) << c.name;
    }
    // Shown again, a layer is free again.
    LayerSettings settings;
    // Turning a flag off must leave no trace: any() has to answer as it does for settings never
    // touched, not just find a name with nothing set.
    settings.setName("rock.dist", LayerSettings::Hidden, true);
    settings.setName("rock.dist", LayerSettings::Hidden, false);
    EXPECT_FALSE(settings.any());
    EXPECT_FALSE(LayerView(*map, settings).any());
}

TEST(LayerView, TheViewsDrawWhatIsShownAndTheSideViewItsSlab) {
    const auto map = load(threeFiles());
    ASSERT_TRUE(map);
    LayerSettings settings;
    // Takes settings by reference and builds a new view on each call, so changes made between the
    // checks below are seen.
    const auto drawn = [&](const std::optional<YSlab>& slab) {
        const std::vector<std::uint64_t> bits = drawnSpheres(*map, LayerView(*map, settings), slab);
        std::string seen;
        for (std::size_t i = 0; i < map->spheres.size(); ++i) {
            seen += isDrawn(bits, i) ? 'd' : '-';
        }
        return seen;
    };
    // With nothing hidden and no slab the bits are empty, which means that every sphere is drawn.
    // Ask through isDrawn, which knows this, and do not index the bits directly.
    EXPECT_TRUE(drawnSpheres(*map, LayerView(*map, settings), std::nullopt).empty());
    EXPECT_EQ(drawn(std::nullopt), "dddddd");
    // Only sphere 2 lies off the plane y = 0: centred at 500 with radius 10, it reaches from 490
    // to 510.
    EXPECT_EQ(drawn(YSlab{100, 600}), "--d---");
    EXPECT_EQ(drawn(YSlab{600, 100}), "--d---"); // either way round
    // A slab without thickness still holds the spheres centred on its plane.
    EXPECT_EQ(drawn(YSlab{0, 0}), "dd-ddd");
    settings.setName("rock.dist", LayerSettings::Hidden, true);
    EXPECT_EQ(drawn(std::nullopt), "ddd---");
    // Both conditions must hold: the slab takes out sphere 2, the hidden file spheres 3 to 5.
    EXPECT_EQ(drawn(YSlab{-1, 1}), "dd----");
    // Hidden and locked are separate flags on one name, so clearing the first leaves the lock in
    // place.
    settings.setName("rock.dist", LayerSettings::Locked, true);
    settings.setName("rock.dist", LayerSettings::Hidden, false);
    EXPECT_EQ(drawn(std::nullopt), "dddddd"); // locked is drawn
}

// A finding of a hidden sphere is not listed; a pair is, while one of its spheres is shown;
// lines that are no sphere and the notes always are.
TEST(LayerView, FindingsOfHiddenLayersAreLeftOut) {
    const auto map = load(threeFiles());
    ASSERT_TRUE(map);
    const auto rows = [&](const LayerSettings& settings) {
        const std::vector<bool> listed = listedFindings(*map, LayerView(*map, settings));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> shown;
        for (std::size_t row = 0; row < map->findings.size(); ++row) {
            // An empty list means that every finding is listed, as empty bits do for drawing;
            // indexing it without this test would read past its end.
            if (listed.empty() || listed[row]) {
                shown.emplace_back(map->findings[row].line, map->findings[row].otherLine);
            }
        }
        return shown;
    };
    using Rows = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    LayerSettings settings;
    const Rows all = rows(settings);
    // Each pair is found at its later line, with the earlier one as otherLine; a finding about a
    // single line has 0 there.
    EXPECT_EQ(all, (Rows{{4, 0}, {6, 5}, {7, 1}}));
    settings.setName("rock.dist", LayerSettings::Hidden, true);
    EXPECT_EQ(rows(settings), (Rows{{4, 0}, {7, 1}}));
    settings.setName("belt.dist", LayerSettings::Hidden, true);
    EXPECT_EQ(rows(settings), (Rows{{4, 0}}));
    LayerSettings locked;
    locked.setName("rock.dist", LayerSettings::Locked, true);
    // Locking stops a sphere from being chosen but leaves its findings in the list.
    EXPECT_EQ(rows(locked), all);
}

TEST(ChosenSummary, CountsKindsAndFilesAndMeasuresTwo) {
    const std::string text = line("Asteroid", 0, 0, 0, 1) + line("Asteroid", 3, 4, 0, 1) +
                             line("DustCloud", 0, 0, 12, 20, "gas.dist");
    const auto map = load(text);
    ASSERT_TRUE(map);
    // Distances are given only for exactly two spheres. The surface distance is the centre
    // distance less both radii: 5 - 1 - 1 = 3 for the first case, and 12 - 1 - 20 = -9 for the
    // second, where below zero means overlap. Files with no chosen sphere are left out of names.
    const struct {
        const char* name;
        std::vector<std::size_t> chosen;
        std::size_t asteroids, dustClouds;
        std::vector<std::pair<std::string, std::size_t>> names;
        std::optional<double> centres, surfaces;
    } cases[] = {
        {"apart", {0, 1}, 2, 0, {{"belt.dist", 2}}, 5.0, 3.0},
        {"overlapping", {0, 2}, 1, 1, {{"belt.dist", 1}, {"gas.dist", 1}}, 12.0, -9.0},
        {"three", {0, 1, 2}, 2, 1, {{"belt.dist", 2}, {"gas.dist", 1}}, {}, {}},
        {"none", {}, 0, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const ChosenSummary s = summarizeChosen(*map, c.chosen);
        EXPECT_EQ(s.count, c.chosen.size()) << c.name;
        EXPECT_EQ(s.kinds[static_cast<std::size_t>(MapLayer::Asteroid)], c.asteroids) << c.name;
        EXPECT_EQ(s.kinds[static_cast<std::size_t>(MapLayer::DustCloud)], c.dustClouds) << c.name;
        EXPECT_EQ(s.names, c.names) << c.name;
        // Whole-number coordinates chosen to give whole distances, such as 3, 4 and 5, let these
        // values be compared exactly.
        EXPECT_EQ(s.centres, c.centres) << c.name;
        EXPECT_EQ(s.surfaces, c.surfaces) << c.name;
    }
    // The box takes in the radii, not just the centres: x runs from 0 - 1 to 3 + 1 and y up to 4 +
    // 1. The dust cloud is not chosen and adds nothing; with it maxZ would be 12 + 20 = 32.
    const MapBounds box = boundsOfChosen(*map, {0, 1});
    EXPECT_FALSE(box.empty);
    EXPECT_EQ(box.minX, -1);
    EXPECT_EQ(box.maxX, 4);
    EXPECT_EQ(box.maxY, 5);
    EXPECT_EQ(box.maxZ, 1);
    // With nothing chosen there is no box, so callers must look at empty before they use the
    // limits.
    EXPECT_TRUE(boundsOfChosen(*map, {}).empty);
}

} // namespace
