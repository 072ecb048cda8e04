#pragma once

// What the one pass over a resource file finds, collected as data: each finding with its line,
// its kind and, for a repeat or an overlap, the earlier line; the notes on the whole file at line
// 0. For tests that compare findings without reading printed words.

#include "talvane/finding_text.h"
#include "talvane/resource_pass.h"

#include <cstdint>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvane::test {

// The kinds of finding, in the order of the Finding variant, then the notes.
enum class Kind {
    OverlongLine,
    ControlCharacter,
    WrongFieldCount,
    WrongHead,
    FieldNotNumber,
    CutOffLine,
    CoordinateBeyondWholeUnits,
    TwiceRadiusMismatch,
    ShapeNotSphere,
    DistributionWithoutDist,
    DistributionDoubleDist,
    UnknownRegenerationFlag,
    FlagDisagreesWithRate,
    RateNotWhole,
    LfLineEnd,
    NoFinalLineBreak,
    RepeatedLine,
    SphereOverlap,
    UnindexedNote,
    UnlistedNote,
    NoResourceNote,
};
static_assert(std::variant_size_v<Finding> == static_cast<std::size_t>(Kind::UnindexedNote));

inline constexpr std::string_view kindNames[] = {
    "OverlongLine",
    "ControlCharacter",
    "WrongFieldCount",
    "WrongHead",
    "FieldNotNumber",
    "CutOffLine",
    "CoordinateBeyondWholeUnits",
    "TwiceRadiusMismatch",
    "ShapeNotSphere",
    "DistributionWithoutDist",
    "DistributionDoubleDist",
    "UnknownRegenerationFlag",
    "FlagDisagreesWithRate",
    "RateNotWhole",
    "LfLineEnd",
    "NoFinalLineBreak",
    "RepeatedLine",
    "SphereOverlap",
    "UnindexedNote",
    "UnlistedNote",
    "NoResourceNote",
};

struct Found {
    std::uint64_t line = 0; // 0 for a note on the whole file
    Kind kind = Kind::OverlongLine;
    std::uint64_t earlier = 0; // of a repeat or an overlap
    bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Found& f) {
    out << '{' << f.line << ", " << kindNames[static_cast<std::size_t>(f.kind)];
    if (f.earlier != 0) {
        out << ", " << f.earlier;
    }
    return out << '}';
}

inline Found foundOf(std::uint64_t line, const Finding& finding) {
    Found f{line, static_cast<Kind>(finding.index()), 0};
    if (const auto* repeat = std::get_if<RepeatedLine>(&finding)) {
        f.earlier = repeat->earlierLine;
    } else if (const auto* overlap = std::get_if<SphereOverlap>(&finding)) {
        f.earlier = overlap->earlierLine;
    }
    return f;
}

// Collects what the pass gives, in its order; the words of each finding too, as check's
// describeFinding makes them, for comparing what a front end shows.
struct Collected {
    std::vector<Found> found;
    // The words of each, as check says them (those of a line's own finding quote the line, so
    // they are made while it is read).
    std::vector<std::string> words;
    std::vector<std::uint64_t> overlappingLines;
    std::uint64_t linesReadCalls = 0;
    bool finishedCalled = false;
    CheckSummary summary;
};

class CollectingResourceSink final : public ResourceSink, public Collected {
public:
    explicit CollectingResourceSink(std::size_t listedOverlaps) : m_listed(listedOverlaps) {}

    void line(const FileLine& line, const ResourceLineReading& reading,
              const LineMarks& marks) override {
        for (const Finding& finding : reading.findings) {
            found.push_back(foundOf(line.number, finding));
            words.push_back(describeFinding(finding));
        }
        if (marks.unindexedNote) {
            found.push_back({line.number, Kind::UnindexedNote, 0});
            words.emplace_back(unindexedSpheresNote);
        }
    }
    bool linesRead(const CheckSummary&) override {
        ++linesReadCalls;
        return true;
    }
    void overlapping(std::uint64_t line) override {
        // Called from several threads: collected for tests that read it only afterwards.
        const std::lock_guard lock(m_mutex);
        overlappingLines.push_back(line);
    }
    void wholeFile(WholeFileFindings&& all) override {
        all.forEach([this](std::uint64_t line, const Finding& finding) {
            found.push_back(foundOf(line, finding));
            words.push_back(describeFinding(finding));
        });
    }
    void finished(const CheckSummary& s) override {
        finishedCalled = true;
        summary = s;
        if (s.unlistedOverlaps > 0) {
            found.push_back({0, Kind::UnlistedNote, 0});
            words.push_back(unlistedOverlapsNote(s, m_listed));
        }
        if (lacksResourceLines(s)) {
            found.push_back({0, Kind::NoResourceNote, 0});
            words.emplace_back(noResourceLineNote);
        }
    }

private:
    std::size_t m_listed;
    std::mutex m_mutex;
};

// The text through the one pass.
inline Collected passOver(const std::string& text, const PassOptions& options = {}) {
    std::istringstream in(text);
    CollectingResourceSink sink(options.limits.listedOverlaps);
    const CheckSummary summary = runResourcePass(in, sink, options);
    if (!sink.finishedCalled) {
        sink.summary = summary;
    }
    return static_cast<const Collected&>(sink);
}

} // namespace talvane::test
