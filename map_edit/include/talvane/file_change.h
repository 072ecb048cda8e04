#pragma once

// An edit of a resource file as data: byte ranges of the file replaced by other bytes. A deleted
// line is its bytes with its line end replaced by nothing, a moved sphere the text of its three
// coordinate fields replaced by the new numbers, an addition nothing at the end replaced by the
// new lines. Every other byte stays as it was. Every edit is made the one way: under the file's
// lock, through the safe writer (a whole new file renamed over the old one, or the lines added
// as --append adds them), and only to the content last read: a file that changed since is
// refused, so that nothing another program wrote is lost.

#include "talvane/content_hash.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvane {

struct ByteEdit {
    std::uint64_t offset = 0; // in the file before the change
    std::string before;       // the bytes there, replaced
    std::string after;        // by these

    bool operator==(const ByteEdit&) const = default;
};

struct FileChange {
    // By offset and apart: each begins at or after the end of the one before.
    std::vector<ByteEdit> edits;

    bool empty() const { return edits.empty(); }
    // The change that takes the changed file back to the one before, byte for byte.
    FileChange inverse() const;
    // The content with the change made; false if the content does not hold the bytes the
    // change replaces where it replaces them.
    bool applyTo(std::string_view content, std::string& changed) const;
    // An addition at the end of a file of that size, as an append makes it.
    static FileChange appending(std::uint64_t oldSize, std::string lines);

    bool operator==(const FileChange&) const = default;
};

// What a file holds, as far as telling it apart goes: the hash and size of its content.
struct FileVersion {
    std::uint64_t hash = 0;
    std::uint64_t size = 0;

    bool operator==(const FileVersion&) const = default;
};

// How an edit went.
struct EditOutcome {
    enum class Status {
        Done,    // on disk
        Changed, // the file is not what was last read: nothing was written
        Failed,  // the file could not be read or written: it is as it was
    };
    Status status = Status::Failed;
    std::string message; // why not, naming the file
    FileChange change;   // as made, when done
    FileVersion before;  // of the content replaced
    FileVersion after;   // of the content written
    // What the writer warned of (a partial file an earlier run left), to be shown.
    std::vector<std::string> warnings;

    bool done() const { return status == Status::Done; }
};

// How a moved sphere moves, in game units.
struct Offset {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Removes these lines (numbered from 1), each with its line end, from a file that holds the
// content expected.
EditOutcome deleteLines(const std::string& path, const FileVersion& expected,
                        std::vector<std::uint64_t> lines);

// Moves the spheres of these resource lines by the offset: their X, Y and Z fields are written
// again as number text, whole units as generation writes them; the rest of each line stays.
EditOutcome moveLines(const std::string& path, const FileVersion& expected,
                      std::vector<std::uint64_t> lines, Offset offset);

// Adds lines at the end of a file that holds the content expected, as the command line's
// --append adds them (under the same lock, to an append-only file too): after a last line
// without its line end, one is written first, and is part of the change, so that undone the file
// ends as it did.
EditOutcome appendLines(const std::string& path, const FileVersion& expected,
                        std::string_view lines);

// Writes a whole content to a file, new or not, whatever it held: that is read under the lock
// and kept as what the change replaces, so that undone the file holds it again (nothing, for a
// file made new). A file that cannot be read is not replaced.
EditOutcome replaceContent(const std::string& path, std::string_view content);

// Makes a change, verified as it is made: the file must hold the content expected, and the
// bytes the change replaces; and, if given, the new content must hash to expectedAfter (an undo
// that must restore a file byte for byte). Nothing is written otherwise.
EditOutcome applyChange(const std::string& path, const FileVersion& expected,
                        const FileChange& change, const FileVersion* expectedAfter = nullptr);

// The whole content of an open file, read from its start whatever its offset; false with errno
// set if it cannot be read.
bool readContent(int fd, std::string& content);

// The version of a file as it is now, read whole; false if it cannot be read.
bool readVersion(const std::string& path, FileVersion& version);

// Adds the whole content of an open file to the hash, read from its start whatever its offset:
// for a writer that appends under the file's lock (OutputFile::lockedFile()), which checks what
// it adds to against the version last read and, adding its lines to a copy of the hash, knows
// the version it leaves. False with errno set if the file cannot be read.
bool hashContent(int fd, ContentHash& hash);

} // namespace talvane
