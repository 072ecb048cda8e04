#include "talvane/file_change.h"

#include "exact_sum.h"
#include "talvane/content_hash.h"
#include "talvane/line_reader.h"
#include "talvane/numbers.h"
#include "talvane/output_file.h"
#include "talvane/resource_pass.h"
#include "talvane/resource_record.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <istream>
#include <memory>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace talvane {

namespace {

// One mebibyte, the most that is asked of the file in one read.
constexpr std::size_t blockBytes = std::size_t{1} << 20;

// Reads a descriptor from its start with pread, whatever its offset, hashing what it gives.
class HashingReader final : public std::streambuf {
public:
    // The descriptor is borrowed and stays open. No get area is set yet, so the first read from
    // the stream goes to underflow.
    explicit HashingReader(int fd) : m_fd(fd), m_buffer(blockBytes) {}

    const ContentHash& hash() const { return m_hash; }
    // The errno of a failed read, or 0. The stream sees the same end of file for a failure as for
    // a real end, so this must be asked once reading stops.
    int error() const { return m_error; }

protected:
    // Called when the block in hand is used up. It loads the next one and returns its first byte
    // without consuming it; the loop repeats only for a read broken off by a signal.
    int_type underflow() override {
        for (;;) {
            const ssize_t got =
                ::pread(m_fd, m_buffer.data(), m_buffer.size(), static_cast<off_t>(m_offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                m_error = errno;
                return traits_type::eof();
            }
            if (got == 0) {
                return traits_type::eof();
            }
            m_offset += static_cast<std::uint64_t>(got);
            // The hash covers what has been loaded so far, so it stands for the whole file only
            // after reading to the end.
            m_hash.add(std::string_view(m_buffer.data(), static_cast<std::size_t>(got)));
            setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
            // The conversion keeps a byte of 0xFF from being taken for the end of the file.
            return traits_type::to_int_type(m_buffer[0]);
        }
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    std::uint64_t m_offset = 0;
    ContentHash m_hash;
    int m_error = 0;
};

// The last line of a file may have no end, which gives an empty text.
std::string_view endText(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::None:
        break;
    }
    return {};
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string changedSince(const std::string& path) {
    return path + ": changed since it was read; nothing was written";
}

// In the words every front end says it in.
std::string readFailed(const std::string& path, int code) {
    return cannotBeRead(path, code);
}

// Why a file that opened for writing did not for reading: 0 if it now does.
int readRefusal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

// Reads exactly size bytes at offset, fewer only at the end of the file.
bool readAt(int fd, std::uint64_t offset, std::size_t size, char* out, std::size_t& got,
            int& error) {
    got = 0;
    // pread may give less than asked: of 100 bytes it can return 60, and the next round asks for
    // the other 40. At the end of the file the result is still true, so callers must look at got.
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Finds what to do with a line it is given, or says why the edit cannot be made.
using LinePlanner =
    std::function<bool(const FileLine& line, FileChange& change, std::string& error)>;

// Writes the file with the change made into out, checking that the old bytes are what the
// change replaces; both contents are hashed on the way.
EditOutcome::Status writeChanged(const std::string& path, int fd, OutputFile& out,
                                 const FileChange& change, ContentHash& oldHash,
                                 ContentHash& newHash, std::string& message) {
    std::vector<char> buffer(blockBytes);
    // Position in the old file. The bytes before it are in oldHash, and what takes their place has
    // been written and added to newHash.
    std::uint64_t at = 0;
    int error = 0;
    const auto write = [&](std::string_view bytes) {
        newHash.add(bytes);
        return out.write(bytes);
    };
    // Copies up to `until` (the end of the file when none); false with the status on failure.
    const auto copy = [&](std::uint64_t until, bool toEnd, EditOutcome::Status& status) {
        while (toEnd || at < until) {
            const std::size_t want =
                toEnd
                    ? buffer.size()
                    : static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), until - at));
            std::size_t got = 0;
            if (!readAt(fd, at, want, buffer.data(), got, error)) {
                message = readFailed(path, error);
                status = EditOutcome::Status::Failed;
                return false;
            }
            // The end of the file is success only for the copy of the tail. Before an edit's
            // offset it means the file has shrunk.
            if (got == 0) {
                if (toEnd) {
                    return true;
                }
                message = changedSince(path); // shorter than it was
                status = EditOutcome::Status::Changed;
                return false;
            }
            const std::string_view block(buffer.data(), got);
            oldHash.add(block);
            if (!write(block)) {
                message = out.error();
                status = EditOutcome::Status::Failed;
                return false;
            }
            at += got;
        }
        return true;
    };
    EditOutcome::Status status = EditOutcome::Status::Done;
    std::string old;
    for (const ByteEdit& edit : change.edits) {
        // Edits must come in order of offset. With 10 bytes consumed an edit at 8 is refused,
        // while one at 10 directly follows the edit before it.
        if (edit.offset < at) {
            message = path + ": the change's byte ranges overlap";
            return EditOutcome::Status::Failed;
        }
        if (!copy(edit.offset, false, status)) {
            return status;
        }
        // The replaced bytes are read even though they are not copied, both to compare them and
        // because oldHash must cover the whole old file. An addition replaces nothing, so it reads
        // nothing and passes.
        old.resize(edit.before.size());
        std::size_t got = 0;
        if (!readAt(fd, at, old.size(), old.data(), got, error)) {
            message = readFailed(path, error);
            return EditOutcome::Status::Failed;
        }
        if (got != old.size() || old != edit.before) {
            message = changedSince(path);
            return EditOutcome::Status::Changed;
        }
        oldHash.add(old);
        at += got;
        if (!write(edit.after)) {
            message = out.error();
            return EditOutcome::Status::Failed;
        }
    }
    if (!copy(0, true, status)) {
        return status;
    }
    return EditOutcome::Status::Done;
}

// What an edit writes: a change planned from the lines as they are read, a change given whole,
// lines added at the end (as the command line's --append adds them), or a whole new content over
// whatever the file holds (kept in the change, to be put back).
struct Plan {
    enum class Kind { Lines, Given, Append, Whole };
    Kind kind = Kind::Given;
    const LinePlanner* planner = nullptr;
    const FileChange* change = nullptr;
    std::string_view text; // appended, or the whole content
    const FileVersion* expectedAfter = nullptr;
};

// The file is not the content expected: nothing is written.
bool refuseChanged(const std::string& path, EditOutcome& outcome) {
    outcome.status = EditOutcome::Status::Changed;
    outcome.message = changedSince(path);
    return false;
}

// Why a file opened for an edit gave no descriptor to read: it is gone, cannot be read, or is
// no regular file.
void refuseUnreadable(const std::string& path, EditOutcome& outcome) {
    struct stat info {};
    const bool gone = ::stat(path.c_str(), &info) != 0;
    outcome.status = gone ? EditOutcome::Status::Changed : EditOutcome::Status::Failed;
    // A regular file here was opened for writing but not for reading: write-only.
    outcome.message = gone ? path + ": is gone; nothing was written"
                      : S_ISREG(info.st_mode)
                          ? cannotBeRead(path, readRefusal(path)) + ", so it cannot be edited"
                          : path + ": is not a regular file, so it cannot be edited";
}

// Reads the lines through the planner, checking that the file holds the content expected.
bool planLines(const std::string& path, int fd, const FileVersion& expected,
               const LinePlanner& planner, FileChange& planned, EditOutcome& outcome) {
    HashingReader reader(fd);
    std::istream in(&reader);
    LineReader lines(in);
    FileLine line;
    std::string error;
    while (lines.next(line)) {
        if (!planner(line, planned, error)) {
            outcome.message = path + ":" + std::to_string(line.number) + ": " + error;
            return false;
        }
    }
    if (reader.error() != 0 || lines.failed()) {
        outcome.message = readFailed(path, reader.error() != 0 ? reader.error() : EIO);
        return false;
    }
    if (reader.hash().value() != expected.hash || reader.hash().size() != expected.size) {
        return refuseChanged(path, outcome);
    }
    if (!planner(FileLine{}, planned, error)) { // the end: lines not found
        outcome.message = path + ": " + error;
        return false;
    }
    return true;
}

// Makes the change the plan asks for from the file as it is under the lock (fd, -1 for a new
// file), and for an addition hashes what it adds to.
bool makeChange(const std::string& path, int fd, const FileVersion* expected, const Plan& plan,
                const OutputFile& out, FileChange& change, ContentHash& oldHash,
                EditOutcome& outcome) {
    switch (plan.kind) {
    case Plan::Kind::Lines:
        return planLines(path, fd, *expected, *plan.planner, change, outcome);
    case Plan::Kind::Given:
        change = *plan.change;
        return true;
    case Plan::Kind::Append:
        if (!hashContent(fd, oldHash)) {
            outcome.message = readFailed(path, errno);
            return false;
        }
        if (FileVersion{oldHash.value(), oldHash.size()} != *expected) {
            return refuseChanged(path, outcome);
        }
        // A line end written first, after a last line without one, is part of the change:
        // undone, the file ends as it did.
        change = FileChange::appending(oldHash.size(), out.lineEndAdded() + std::string(plan.text));
        return true;
    case Plan::Kind::Whole: {
        std::string old;
        if (fd >= 0 ? !readContent(fd, old) : ::access(path.c_str(), F_OK) == 0) {
            outcome.message = path + " cannot be read, so what it holds could not be kept to "
                                     "undo its replacing; nothing was written.";
            return false;
        }
        change.edits.push_back({0, std::move(old), std::string(plan.text)});
        return true;
    }
    }
    return false;
}

// Writes the new content into out, hashing the old and the new: the old copied with the
// change's ranges replaced, or for an addition only the lines after it (the writer has copied
// the old ones and the line end), or a new file's content.
EditOutcome::Status writeContent(const std::string& path, int fd, OutputFile& out, const Plan& plan,
                                 const FileChange& change, ContentHash& oldHash,
                                 ContentHash& newHash, std::string& message) {
    if (plan.kind == Plan::Kind::Append || fd < 0) {
        const std::string_view added = plan.kind == Plan::Kind::Append
                                           ? std::string_view(plan.text)
                                           : std::string_view(change.edits.front().after);
        newHash = oldHash;
        newHash.add(change.edits.front().after);
        if (!out.write(added)) {
            message = out.error();
            return EditOutcome::Status::Failed;
        }
        return EditOutcome::Status::Done;
    }
    return writeChanged(path, fd, out, change, oldHash, newHash, message);
}

// Puts the new content in place once it is known to be made from the content expected and, if
// given, to be the content expectedAfter (an undo that must restore a file byte for byte).
EditOutcome commitChange(const std::string& path, const FileVersion* expected,
                         const FileVersion* expectedAfter, OutputFile& out, FileChange change,
                         const ContentHash& oldHash, const ContentHash& newHash,
                         EditOutcome outcome) {
    outcome.before = {oldHash.value(), oldHash.size()};
    outcome.after = {newHash.value(), newHash.size()};
    if (expected && outcome.before != *expected) {
        refuseChanged(path, outcome);
        return outcome;
    }
    if (expectedAfter && outcome.after != *expectedAfter) {
        outcome.status = EditOutcome::Status::Failed;
        outcome.message = path + ": the change would not give the content it was made from; "
                                 "nothing was written";
        return outcome;
    }
    if (!out.finish() || !out.commit()) {
        outcome.status =
            out.changedMeanwhile() ? EditOutcome::Status::Changed : EditOutcome::Status::Failed;
        outcome.message = out.error();
        return outcome;
    }
    outcome.change = std::move(change);
    return outcome;
}

// Opens the file under its lock, makes the change the plan asks for, and writes it, all against
// the content expected (none for a whole new content).
EditOutcome run(const std::string& path, const FileVersion* expected, const Plan& plan) {
    EditOutcome outcome;
    // A window never waits on another program's lock: it would freeze.
    OutputFile out(path,
                   plan.kind == Plan::Kind::Append ? OutputFile::Mode::Append
                                                   : OutputFile::Mode::Replace,
                   OutputFile::WhenLocked::Refuse);
    outcome.warnings = out.warnings();
    // Watched from before it is read: bytes another program adds without the lock, up to the
    // moment the new content is put in place, make the edit refused rather than lost.
    if (!out.ok() || !out.watchForChanges()) {
        outcome.message = out.error();
        return outcome;
    }
    const int fd = out.lockedFile();
    if (fd < 0 && plan.kind != Plan::Kind::Whole) {
        refuseUnreadable(path, outcome);
        return outcome;
    }
    // The size tells most changes at once; the hash, read whole, tells the rest.
    struct stat info {};
    if (expected && ::fstat(fd, &info) != 0) {
        outcome.message = readFailed(path, errno);
        return outcome;
    }
    if (expected && static_cast<std::uint64_t>(info.st_size) != expected->size) {
        refuseChanged(path, outcome);
        return outcome;
    }
    FileChange change;
    ContentHash oldHash, newHash;
    if (!makeChange(path, fd, expected, plan, out, change, oldHash, outcome)) {
        return outcome;
    }
    outcome.status = writeContent(path, fd, out, plan, change, oldHash, newHash, outcome.message);
    if (outcome.status != EditOutcome::Status::Done) {
        return outcome;
    }
    return commitChange(path, expected, plan.expectedAfter, out, std::move(change), oldHash,
                        newHash, std::move(outcome));
}

// unique drops only equal neighbours, so the sort comes first: 7, 3, 7 becomes 3, 7. A duplicate
// left in would make forLines wait for a line already passed and report it as missing.
std::vector<std::uint64_t> sortedUnique(std::vector<std::uint64_t> lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Plans an edit of each of the lines named; at the end (a line numbered 0), says if any was
// not found.
LinePlanner forLines(std::vector<std::uint64_t> lines,
                     std::function<bool(const FileLine&, FileChange&, std::string&)> edit) {
    // Held by shared pointers because copies of a std::function must advance the same counter. The
    // counter is never reset, so a planner serves one pass over one file.
    auto wanted = std::make_shared<std::vector<std::uint64_t>>(sortedUnique(std::move(lines)));
    auto next = std::make_shared<std::size_t>(0);
    return [wanted, next, edit](const FileLine& line, FileChange& change, std::string& error) {
        // Names the first line not found: asked for 3 and 9 in a file of five lines, the counter
        // stops at 9.
        if (line.number == 0) {
            if (*next < wanted->size()) {
                error = "has no line " + std::to_string((*wanted)[*next]);
                return false;
            }
            return true;
        }
        // One comparison per line is enough, because both the file's lines and the wanted numbers
        // rise.
        if (*next >= wanted->size() || (*wanted)[*next] != line.number) {
            return true;
        }
        ++*next;
        // An edit must hold the exact bytes it replaces, which cannot be taken from a line that
        // was not given whole.
        if (!line.complete()) {
            error = "the line is longer than can be edited";
            return false;
        }
        return edit(line, change, error);
    };
}

// Plans the move of a sphere's line: its X, Y and Z, the second to fourth fields, are written
// again where the offset moves them, as generation writes numbers; the rest of the line, and a
// coordinate the offset leaves where it is, stays as written. A coordinate whose new number is
// not exactly its text plus the offset (past 2^53 not every whole number can be held) is noted
// in `inexact`, the first one only.
bool planMove(const FileLine& line, Offset offset, FileChange& change, std::string& inexact,
              std::string& error) {
    const ResourceLineReading reading = readResourceLine(line.text, line.end);
    std::size_t commas[4];
    std::size_t from = 0;
    for (std::size_t& comma : commas) {
        comma = reading.record ? line.text.find(',', from) : std::string_view::npos;
        if (comma == std::string_view::npos) {
            error = "the line does not read as a sphere, so it cannot be moved";
            return false;
        }
        from = comma + 1;
    }
    const SpherePosition& p = reading.record->position;
    const double at[3] = {p.x, p.y, p.z};
    const double by[3] = {offset.x, offset.y, offset.z};
    const char* const axes[3] = {"X", "Y", "Z"};
    std::string after;
    for (int i = 0; i < 3; ++i) {
        const double to = at[i] + by[i];
        // Past the largest double a sum is "inf", which no reader takes for a number.
        if (!std::isfinite(to)) {
            error = "the sphere would move beyond the largest number a coordinate can hold, so "
                    "it is not moved";
            return false;
        }
        const std::string_view field =
            line.text.substr(commas[i] + 1, commas[i + 1] - commas[i] - 1);
        after += i > 0 ? "," : "";
        const std::string written =
            by[i] == 0.0 || to == at[i] ? std::string(field) : numberText(to);
        after += written;
        if (by[i] == 0.0 || !inexact.empty()) {
            continue;
        }
        const std::optional<std::string> exact = exactSum(field, numberText(by[i]));
        if (!exact || !sameNumber(*exact, to == at[i] ? numberText(to) : written)) {
            inexact = "line " + std::to_string(line.number) + ": " + axes[i] + " " +
                      std::string(trimmed(field)) + " moved by " + numberText(by[i]) +
                      (exact ? " would be " + *exact +
                                   ", but the nearest number a coordinate "
                                   "can hold is " +
                                   numberText(to)
                             : " cannot be given exactly") +
                      "; no sphere was moved";
        }
    }
    std::string before(line.text.substr(commas[0] + 1, commas[3] - commas[0] - 1));
    if (before != after) {
        change.edits.push_back({line.offset + commas[0] + 1, std::move(before), std::move(after)});
    }
    return true;
}

} // namespace

FileChange FileChange::inverse() const {
    FileChange back;
    back.edits.reserve(edits.size());
    // Each edit's place in the changed file: moved by what the ones before it added or took.
    std::int64_t shift = 0;
    // If 5 bytes at 10 became 2 and another edit was at 20, the inverse edits lie at 10 and 17.
    // The shift is signed because it drops below zero when edits remove more than they add.
    for (const ByteEdit& edit : edits) {
        back.edits.push_back(
            {static_cast<std::uint64_t>(static_cast<std::int64_t>(edit.offset) + shift), edit.after,
             edit.before});
        shift += static_cast<std::int64_t>(edit.after.size()) -
                 static_cast<std::int64_t>(edit.before.size());
    }
    return back;
}

// The result is built apart and moved into changed only on success. On false changed is untouched,
// and content may be a view of the same string.
bool FileChange::applyTo(std::string_view content, std::string& changed) const {
    std::string out;
    std::uint64_t at = 0;
    for (const ByteEdit& edit : edits) {
        // The range is tested before substr, which throws for an offset past the end.
        if (edit.offset < at || edit.offset + edit.before.size() > content.size() ||
            content.substr(edit.offset, edit.before.size()) != edit.before) {
            return false;
        }
        out.append(content.substr(at, edit.offset - at));
        out.append(edit.after);
        at = edit.offset + edit.before.size();
    }
    out.append(content.substr(at));
    changed = std::move(out);
    return true;
}

FileChange FileChange::appending(std::uint64_t oldSize, std::string lines) {
    FileChange change;
    // Nothing is replaced, so the inverse of this edit cuts the lines off again at oldSize.
    change.edits.push_back({oldSize, {}, std::move(lines)});
    return change;
}

EditOutcome deleteLines(const std::string& path, const FileVersion& expected,
                        std::vector<std::uint64_t> lines) {
    const LinePlanner planner =
        forLines(std::move(lines), [](const FileLine& line, FileChange& change, std::string&) {
            std::string before(line.text);
            before += endText(line.end);
            change.edits.push_back({line.offset, std::move(before), {}});
            return true;
        });
    Plan plan;
    plan.kind = Plan::Kind::Lines;
    plan.planner = &planner;
    return run(path, &expected, plan);
}

EditOutcome moveLines(const std::string& path, const FileVersion& expected,
                      std::vector<std::uint64_t> lines, Offset offset) {
    // The first coordinate the numbers cannot move exactly: said, and nothing moved, unless no
    // coordinate changes at all.
    auto inexact = std::make_shared<std::string>();
    const LinePlanner each =
        forLines(std::move(lines),
                 [offset, inexact](const FileLine& line, FileChange& change, std::string& error) {
                     return planMove(line, offset, change, *inexact, error);
                 });
    const LinePlanner planner = [each, inexact](const FileLine& line, FileChange& change,
                                                std::string& error) {
        if (!each(line, change, error)) {
            return false;
        }
        if (line.number == 0 && !inexact->empty() && !change.empty()) {
            error = *inexact;
            return false;
        }
        return true;
    };
    Plan plan;
    plan.kind = Plan::Kind::Lines;
    plan.planner = &planner;
    return run(path, &expected, plan);
}

EditOutcome appendLines(const std::string& path, const FileVersion& expected,
                        std::string_view lines) {
    Plan plan;
    plan.kind = Plan::Kind::Append;
    plan.text = lines;
    return run(path, &expected, plan);
}

EditOutcome replaceContent(const std::string& path, std::string_view content) {
    Plan plan;
    plan.kind = Plan::Kind::Whole;
    plan.text = content;
    return run(path, nullptr, plan);
}

EditOutcome applyChange(const std::string& path, const FileVersion& expected,
                        const FileChange& change, const FileVersion* expectedAfter) {
    Plan plan;
    plan.change = &change;
    plan.expectedAfter = expectedAfter;
    return run(path, &expected, plan);
}

namespace {

// Reads an open file from its start whatever its offset, a block at a time; false with errno
// set if it cannot be read.
bool eachBlock(int fd, const std::function<void(std::string_view)>& take) {
    std::vector<char> buffer(blockBytes);
    for (std::uint64_t at = 0;;) {
        std::size_t got = 0;
        int error = 0;
        if (!readAt(fd, at, buffer.size(), buffer.data(), got, error)) {
            errno = error;
            return false;
        }
        if (got == 0) {
            return true;
        }
        take(std::string_view(buffer.data(), got));
        at += got;
    }
}

} // namespace

bool hashContent(int fd, ContentHash& hash) {
    return eachBlock(fd, [&hash](std::string_view block) { hash.add(block); });
}

bool readContent(int fd, std::string& content) {
    content.clear();
    return eachBlock(fd, [&content](std::string_view block) { content.append(block); });
}

bool readVersion(const std::string& path, FileVersion& version) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ContentHash hash;
    const bool ok = hashContent(fd, hash);
    ::close(fd);
    // Set even when reading failed, and then it covers only the part that was read, so the result
    // must be looked at first. If the file cannot be opened, version keeps its old value.
    version = {hash.value(), hash.size()};
    return ok;
}

} // namespace talvane
