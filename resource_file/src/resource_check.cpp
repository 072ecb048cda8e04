/*
 * Checks a resource file and writes the result as text. checkResourceFile hands a CheckPrinter to
 * runResourcePass, which calls it for each resource line in the order of the file, then for the
 * repeats and overlaps by line, and last with the summary. The printer writes at once and keeps
 * only a count of the overlaps written, which is what can still be told if memory runs out.
 */
#include "talvane/resource_check.h"

#include "talvane/finding_text.h"
#include "talvane/resource_pass.h"
#include "talvane/wording.h"

#include <limits>

namespace talvane {

namespace {

// Prints what the pass finds, as check gives it: "FILE:LINE: error: ..." and the notes.
class CheckPrinter final : public ResourceSink {
public:
    CheckPrinter(std::string_view fileName, std::ostream& out, const CheckLimits& limits,
                 std::string_view listAll)
        : m_name(fileName), m_out(out), m_limits(limits), m_listAll(listAll) {}

    void line(const FileLine& line, const ResourceLineReading& reading,
              const LineMarks& marks) override {
        for (const Finding& finding : reading.findings) {
            report(line.number, finding);
        }
        // The pass sets this mark on one line of a file at most, so the note is not repeated for
        // every sphere left out.
        if (marks.unindexedNote) {
            m_out << m_name << ':' << line.number << ": note: " << unindexedSpheresNote << '\n';
        }
    }

    // Each as it is found: every pair of a crowded map can be listed.
    bool streamsWholeFile() const override { return true; }
    void wholeFileFinding(std::uint64_t line, const Finding& finding) override {
        report(line, finding);
        // Adds 1 for an overlap and 0 for a repeated line, which comes the same way; counted after
        // printing, so the number never runs ahead of the output.
        m_overlapsListed += std::holds_alternative<SphereOverlap>(finding);
    }

    std::uint64_t overlapsListed() const { return m_overlapsListed; }

    // Not called when reading failed or the pass was cancelled: the output then ends without a
    // summary line.
    void finished(const CheckSummary& summary) override {
        if (summary.unlistedOverlaps > 0) {
            m_out << m_name << ": note: " << unlistedOverlapsNote(summary, m_limits.listedOverlaps)
                  << (m_listAll.empty() ? "" : "; ") << m_listAll << '\n';
        }
        if (lacksResourceLines(summary)) {
            m_out << m_name << ": note: " << noResourceLineNote << '\n';
        }
        m_out << summaryLine(m_name, summary) << '\n';
    }

private:
    void report(std::uint64_t number, const Finding& finding) {
        const bool error = severityOf(finding) == Severity::Error;
        m_out << m_name << ':' << number << (error ? ": error: " : ": warning: ")
              << describeFinding(finding) << '\n';
    }

    // The names and the stream are only referred to, so they must outlive the printer.
    std::string_view m_name;
    std::ostream& m_out;
    CheckLimits m_limits;
    std::string_view m_listAll;
    std::uint64_t m_overlapsListed = 0;
};

} // namespace

// Two listed and 5 more counted in full give "5 more pairs ... are not listed; the first 2 are".
// With none listed the "more" goes, and with a count cut short "at least" comes first.
std::string unlistedOverlapsNote(const CheckSummary& s, std::size_t listed) {
    const std::uint64_t unlisted = s.unlistedOverlaps;
    std::string note = s.overlapsCounted ? std::string() : "at least ";
    note += listed == 0 ? plural(unlisted, "pair", "pairs")
                        : plural(unlisted, "more pair", "more pairs");
    note += " of overlapping spheres ";
    // A least count takes "are" even at 1, since there may be more.
    note += unlisted == 1 && s.overlapsCounted ? "is" : "are";
    note += " not listed";
    if (listed == 1) {
        note += "; the first one is";
    } else if (listed > 1) {
        note += "; the first " + std::to_string(listed) + " are";
    }
    return note + "; " + plural(s.overlappingSpheres, "sphere overlaps", "spheres overlap") +
           " at least one other";
}

std::uint64_t pairsToCount(const CheckLimits& limits) {
    const std::uint64_t listed = limits.listedOverlaps;
    // Compared by subtraction because the sum could wrap: with 10 listed and the largest number to
    // count, it would come to 9 and end the count almost at once.
    return limits.countedOverlaps > std::numeric_limits<std::uint64_t>::max() - listed
               ? std::numeric_limits<std::uint64_t>::max()
               : listed + limits.countedOverlaps;
}

// Unlisted overlaps are among the warnings, so a count of them cut short makes the warnings a
// least number too; the errors stay exact.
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
    // Stands outside the try so that its count can still be read in the handler, where the summary
    // of the pass is lost.
    CheckPrinter printer(fileName, out, limits, listAll);
    PassOptions options;
    options.limits = limits;
    try {
        return runResourcePass(in, printer, options);
    } catch (const std::bad_alloc&) {
        throw CheckOutOfMemory(printer.overlapsListed());
    }
}

} // namespace talvane
