// Any bytes as a resource file. The reader, under several line limits, takes every line that
// starts with "Resources" and counts the others; a sound line renders back to the same record.
// The whole check, run as the command line runs it (a file read through its descriptor) and on
// the same bytes in memory, writes the same findings both times, one a line, each counted in
// the summary it ends with; its repeats and overlapping pairs are those a search of every pair
// finds.
#include "fuzz_support.h"
#include "talvane/descriptor_reader.h"
#include "talvane/resource_check.h"
#include "talvane/resource_reader.h"
#include "talvane/resource_record.h"
#include "talvane/sphere_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace talvane;
using talvane::fuzz::expect;

void expectRoundTrip(const ResourceRecord& record) {
    std::string text = renderLine(toResourceLine(record));
    expect(text.ends_with("\r\n"));
    text.resize(text.size() - 2);
    const ResourceLineReading again = readResourceLine(text, LineEnd::CrLf);
    expect(again.findings.empty());
    expect(again.record.has_value());
    const ResourceRecord& r = *again.record;
    expect(r.kind == record.kind);
    expect(r.position.x == record.position.x && r.position.y == record.position.y &&
           r.position.z == record.position.z);
    expect(r.radius == record.radius && r.twiceRadius == record.twiceRadius);
    expect(r.perSphere == record.perSphere);
    expect(r.regenerationRate == record.regenerationRate);
}

void readLines(std::string_view data, std::size_t limit) {
    const auto plain = talvane::fuzz::plainLines(data);
    std::istringstream in{std::string(data)};
    ResourceReader reader(in, limit);
    std::uint64_t resourceLines = 0;
    while (reader.next()) {
        ++resourceLines;
        const FileLine& line = reader.line();
        expect(line.number >= 1 && line.number <= plain.size());
        // Besides the lines that start with "Resources", at most a last line cut off inside
        // the word, which reads as nothing.
        expect(isResourceLine(line.text) ||
               (line.number == plain.size() && line.end == LineEnd::None &&
                std::string_view("Resources").starts_with(line.text) && !reader.reading().record));
        const ResourceLineReading& reading = reader.reading();
        expect(line.complete() || (!reading.record && reading.findings.size() == 1));
        if (reading.record) {
            expect(reading.kind == reading.record->kind);
            if (reading.findings.empty() && line.end == LineEnd::CrLf) {
                expectRoundTrip(*reading.record);
            }
        }
    }
    expect(!reader.failed());
    expect(reader.linesRead() == plain.size());
    expect(reader.otherLines() + resourceLines == plain.size());
}

struct Checked {
    CheckSummary summary;
    std::string output;
};

Checked checkInMemory(std::string_view data) {
    std::istringstream in{std::string(data)};
    std::ostringstream out;
    Checked checked;
    checked.summary = checkResourceFile(in, "F", out);
    checked.output = out.str();
    return checked;
}

// As check opens a file: its descriptor under the stream buffer that keeps a read's error.
Checked checkAsFile(std::string_view data) {
    const talvane::fuzz::MemoryFile file(data);
    DescriptorReader buffer(file.fd());
    std::istream in(&buffer);
    std::ostringstream out;
    Checked checked;
    checked.summary = checkResourceFile(in, "F", out);
    checked.output = out.str();
    expect(buffer.error() == 0);
    return checked;
}

bool same(const CheckSummary& a, const CheckSummary& b) {
    return a.lines == b.lines && a.resourceLines == b.resourceLines && a.asteroids == b.asteroids &&
           a.dustClouds == b.dustClouds && a.errors == b.errors && a.warnings == b.warnings &&
           a.unlistedOverlaps == b.unlistedOverlaps && a.readFailed == b.readFailed;
}

// Each finding is a line of its own ("F:LINE: error: ..."), notes are not counted, and the
// last line is the summary.
void expectOutputMatches(const Checked& checked, std::string_view data) {
    const CheckSummary& s = checked.summary;
    const auto plain = talvane::fuzz::plainLines(data);
    expect(!s.readFailed);
    expect(s.lines == plain.size());
    std::uint64_t resourceLines = 0;
    for (const auto& line : plain) {
        resourceLines += isResourceLine(line.text);
    }
    const bool cutOffLast = !plain.empty() && plain.back().end == LineEnd::None &&
                            !isResourceLine(plain.back().text) &&
                            std::string_view("Resources").starts_with(plain.back().text);
    expect(s.resourceLines == resourceLines ||
           (cutOffLast && s.resourceLines == resourceLines + 1));
    expect(s.asteroids + s.dustClouds <= s.resourceLines);

    std::string_view out = checked.output;
    expect(out.ends_with('\n'));
    out.remove_suffix(1);
    const auto lastBreak = out.rfind('\n');
    const std::string_view last = lastBreak == out.npos ? out : out.substr(lastBreak + 1);
    expect(last == summaryLine("F", s));
    out = lastBreak == out.npos ? std::string_view() : out.substr(0, lastBreak + 1);

    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    while (!out.empty()) {
        const auto end = out.find('\n');
        const std::string_view said = out.substr(0, end);
        out.remove_prefix(end + 1);
        expect(said.starts_with("F:") || said.starts_with("F: note: "));
        if (said.starts_with("F: note: ")) {
            continue;
        }
        const auto colon = said.find(':', 2);
        expect(colon != said.npos && colon > 2);
        const std::uint64_t number = std::stoull(std::string(said.substr(2, colon - 2)));
        expect(number >= 1 && number <= s.lines);
        const std::string_view rest = said.substr(colon);
        if (rest.starts_with(": error: ")) {
            ++errors;
        } else if (rest.starts_with(": warning: ")) {
            ++warnings;
        } else {
            expect(rest.starts_with(": note: "));
        }
    }
    expect(errors == s.errors);
    expect(warnings + s.unlistedOverlaps == s.warnings);
}

using LinePair = std::pair<std::uint64_t, std::uint64_t>; // a line and the earlier one it names

// The repeats and overlaps check must list, found the slow way: a complete resource line whose
// text an earlier one has repeats the first of them; every two spheres of lines that read, no
// repeat among them, overlap when their centres are closer than their radii together. False
// when a pair lies too near the boundary to judge in long double.
bool expectedPairs(std::string_view data, std::vector<LinePair>& repeats,
                   std::vector<LinePair>& overlaps) {
    struct Read {
        std::uint64_t line;
        Sphere sphere;
    };
    std::vector<Read> spheres;
    std::vector<std::pair<std::string, std::uint64_t>> texts; // each text at its first line
    std::istringstream in{std::string(data)};
    ResourceReader reader(in);
    while (reader.next()) {
        const FileLine& line = reader.line();
        if (!line.complete()) {
            continue;
        }
        const auto first = std::find_if(texts.begin(), texts.end(),
                                        [&](const auto& t) { return t.first == line.text; });
        if (first != texts.end()) {
            repeats.push_back({line.number, first->second});
            continue;
        }
        texts.push_back({std::string(line.text), line.number});
        if (const auto& r = reader.reading().record) {
            spheres.push_back(
                {line.number, {r->position.x, r->position.y, r->position.z, r->radius}});
        }
    }
    bool judged = true;
    for (std::size_t j = 0; j < spheres.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            const Sphere& a = spheres[j].sphere;
            const Sphere& b = spheres[i].sphere;
            const long double sum = static_cast<long double>(a.radius) + b.radius;
            if (!(sum > 0)) {
                continue; // no distance is below it
            }
            const long double dx = static_cast<long double>(a.x) - b.x;
            const long double dy = static_cast<long double>(a.y) - b.y;
            const long double dz = static_cast<long double>(a.z) - b.z;
            const long double d2 = dx * dx + dy * dy + dz * dz;
            const long double s2 = sum * sum;
            if (std::fabs(d2 - s2) <= 1e-12L * std::max(d2, s2)) {
                judged = false;
            } else if (d2 < s2) {
                overlaps.push_back({spheres[j].line, spheres[i].line});
            }
        }
    }
    std::sort(overlaps.begin(), overlaps.end());
    return judged;
}

// "F:12: warning: this line repeats line 3 exactly" and "... overlaps the sphere of line 3: ..."
void listedPairs(const std::string& output, std::vector<LinePair>& repeats,
                 std::vector<LinePair>& overlaps) {
    std::istringstream in(output);
    for (std::string said; std::getline(in, said);) {
        for (auto [words, list] :
             {std::pair{std::string_view(": warning: this line repeats line "), &repeats},
              std::pair{std::string_view(": warning: this sphere overlaps the sphere of line "),
                        &overlaps}}) {
            // Right after the line number: the same words may be quoted from a line's text.
            const auto at = said.find(words);
            if (said.starts_with("F:") && at != said.npos && at > 2 &&
                said.find_first_not_of("0123456789", 2) == at) {
                list->push_back({std::stoull(said.substr(2, at - 2)),
                                 std::stoull(said.substr(at + words.size()))});
            }
        }
    }
}

void expectPairsMatch(const Checked& checked, std::string_view data) {
    std::vector<LinePair> repeats, overlaps, listedRepeats, listedOverlaps;
    const bool judged = expectedPairs(data, repeats, overlaps);
    listedPairs(checked.output, listedRepeats, listedOverlaps);
    expect(listedRepeats == repeats);
    if (!judged) {
        return;
    }
    const std::size_t listed = std::min(overlaps.size(), maxListedOverlaps);
    expect(listedOverlaps == std::vector<LinePair>(overlaps.begin(), overlaps.begin() + listed));
    expect(checked.summary.unlistedOverlaps == overlaps.size() - listed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    for (const std::size_t limit :
         {std::size_t{1}, std::size_t{40}, std::size_t{90}, LineReader::defaultMaxLineBytes}) {
        readLines(data, limit);
    }
    const Checked inMemory = checkInMemory(data);
    expectOutputMatches(inMemory, data);
    expectPairsMatch(inMemory, data);
    const Checked asFile = checkAsFile(data);
    expect(same(asFile.summary, inMemory.summary));
    expect(asFile.output == inMemory.output);
    return 0;
}
