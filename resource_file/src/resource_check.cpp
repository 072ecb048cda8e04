#include "talvane/resource_check.h"

#include "talvane/finding_text.h"
#include "talvane/resource_reader.h"
#include "talvane/sphere_index.h"
#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace talvane {

namespace {

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

struct Repeat {
    std::uint64_t line;
    std::uint64_t earlier;
    bool operator<(const Repeat& other) const { return line < other.line; }
};

struct Overlap {
    std::uint64_t line;
    std::uint64_t earlier;
    double distance;
    double radiusSum;
};

// Checks one file: the findings on each line as it is read; repeats and overlaps, which need
// the whole file, once it is read.
class FileCheck {
public:
    FileCheck(std::string_view fileName, std::ostream& out, const CheckLimits& limits,
              std::string_view listAll)
        : m_name(fileName), m_out(out), m_limits(limits), m_listAll(listAll) {}

    void line(const FileLine& line, const ResourceLineReading& reading) {
        ++m_summary.resourceLines;
        if (reading.kind == ResourceKind::Asteroid) {
            ++m_summary.asteroids;
        } else if (reading.kind == ResourceKind::DustCloud) {
            ++m_summary.dustClouds;
        }
        for (const Finding& finding : reading.findings) {
            report(line.number, finding);
        }
        if (!line.complete()) {
            return;
        }
        const std::uint64_t hash = lineTextHash(line.text);
        if (!reading.record) {
            const auto [earlier, fresh] = m_unreadLines.try_emplace(hash, line.number);
            if (!fresh) {
                m_repeats.push_back({line.number, earlier->second});
            }
            return;
        }
        const SpherePosition& at = reading.record->position;
        if (line.number > std::numeric_limits<std::uint32_t>::max() ||
            !m_spheres.insert({at.x, at.y, at.z, reading.record->radius},
                              lineSphereId(line.number, hash))) {
            noteUnindexed(line.number);
        }
    }

    CheckSummary finish(std::uint64_t lines, bool failed) {
        m_summary.lines = lines;
        m_summary.readFailed = failed;
        if (failed) {
            return m_summary;
        }
        m_spheres.settle();
        findRepeats();
        const std::vector<Overlap> listed = findOverlaps();
        // Both lists by line; a repeat has no overlaps of its own.
        forEachByLine(
            m_repeats, listed, [this](const Repeat& r) { report(r.line, RepeatedLine{r.earlier}); },
            [this](const Overlap& o) {
                report(o.line, SphereOverlap{o.earlier, o.distance, o.radiusSum});
            });
        if (m_summary.unlistedOverlaps > 0) {
            m_summary.warnings += m_summary.unlistedOverlaps;
            m_out << m_name
                  << ": note: " << unlistedOverlapsNote(m_summary, m_limits.listedOverlaps)
                  << (m_listAll.empty() ? "" : "; ") << m_listAll << '\n';
        }
        if (m_summary.resourceLines == 0 && lines > 0) {
            // Other records are never judged, but lines without one resource line are more
            // likely the wrong file than a map (an empty file is an empty map).
            m_out << m_name
                  << ": note: no line begins with \"Resources\"; is this a resource file?\n";
        }
        m_out << summaryLine(m_name, m_summary) << '\n';
        return m_summary;
    }

private:
    void report(std::uint64_t number, const Finding& finding) {
        const bool error = severityOf(finding) == Severity::Error;
        ++(error ? m_summary.errors : m_summary.warnings);
        m_out << m_name << ':' << number << (error ? ": error: " : ": warning: ")
              << describeFinding(finding) << '\n';
    }

    // A line that repeats an earlier one has its centre, radius and hash: the earliest such
    // line is the one it repeats. Repeats leave the index: they have no overlaps of their own.
    void findRepeats() {
        for (const RepeatedSphere& repeat : takeRepeatedSpheres(m_spheres)) {
            m_repeats.push_back({placeOf(repeat.id), placeOf(repeat.first)});
        }
        std::sort(m_repeats.begin(), m_repeats.end());
    }

    // Every pair once, from its later line; the first pairs in the order of the lines are
    // listed, the rest counted as far as the budget goes.
    std::vector<Overlap> findOverlaps() {
        const OverlapSearch search =
            findOverlappingPairs(m_spheres, m_limits.listedOverlaps, pairsToCount(m_limits));
        m_summary.unlistedOverlaps += search.pairs - search.first.size();
        m_summary.overlapsCounted = search.counted;
        m_summary.overlappingSpheres = search.overlapping;
        std::vector<Overlap> listed;
        for (const OverlappingPair& pair : search.first) {
            listed.push_back(
                {placeOf(pair.later), placeOf(pair.earlier), pair.distance, pair.radiusSum});
        }
        return listed;
    }

    void noteUnindexed(std::uint64_t number) {
        if (m_unindexedNoted) {
            return;
        }
        m_unindexedNoted = true;
        m_out << m_name << ':' << number << ": note: " << unindexedSpheresNote << '\n';
    }

    std::string_view m_name;
    std::ostream& m_out;
    CheckLimits m_limits;
    std::string_view m_listAll;
    CheckSummary m_summary;
    SphereIndex m_spheres{SphereIndex::Sorting::OnSettle};
    std::unordered_map<std::uint64_t, std::uint64_t> m_unreadLines;
    std::vector<Repeat> m_repeats;
    bool m_unindexedNoted = false;
};

} // namespace

std::string unlistedOverlapsNote(const CheckSummary& s, std::size_t listed) {
    const std::uint64_t unlisted = s.unlistedOverlaps;
    std::string note = s.overlapsCounted ? std::string() : "at least ";
    note += listed == 0 ? plural(unlisted, "pair", "pairs")
                        : plural(unlisted, "more pair", "more pairs");
    note += " of overlapping spheres ";
    note += unlisted == 1 && s.overlapsCounted ? "is" : "are";
    note += " not listed";
    if (listed == 1) {
        note += "; the first is";
    } else if (listed > 1) {
        note += "; the first " + std::to_string(listed) + " are";
    }
    return note + "; " + plural(s.overlappingSpheres, "sphere overlaps", "spheres overlap") +
           " at least one other";
}

std::uint64_t pairsToCount(const CheckLimits& limits) {
    const std::uint64_t listed = limits.listedOverlaps;
    return limits.countedOverlaps > std::numeric_limits<std::uint64_t>::max() - listed
               ? std::numeric_limits<std::uint64_t>::max()
               : listed + limits.countedOverlaps;
}

std::string summaryLine(std::string_view fileName, const CheckSummary& s) {
    std::string line(fileName);
    line += ": " + plural(s.lines, "line", "lines") + " read, " +
            plural(s.resourceLines, "resource line", "resource lines") + " (" +
            plural(s.asteroids, "asteroid", "asteroids") + ", " +
            plural(s.dustClouds, "dust cloud", "dust clouds") + "), " +
            plural(s.errors, "error", "errors") + ", " + (s.overlapsCounted ? "" : "at least ") +
            plural(s.warnings, "warning", "warnings");
    return line;
}

CheckSummary checkResourceFile(std::istream& in, std::string_view fileName, std::ostream& out,
                               const CheckLimits& limits, std::string_view listAll) {
    ResourceReader reader(in);
    FileCheck check(fileName, out, limits, listAll);
    while (reader.next()) {
        check.line(reader.line(), reader.reading());
    }
    return check.finish(reader.linesRead(), reader.failed());
}

} // namespace talvane
