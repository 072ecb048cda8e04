#pragma once

#include "talvane/buffered_writer.h"
#include "talvane/file_stamp.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace talvane {

// A file the user named, written so that it is only ever left exactly as it was or holding the
// complete new content; every failure is kept as a message naming the file and the reason.
// - A regular file, or a new one, is written whole into a temporary file beside it that is
//   renamed over it once complete; it keeps the old file's mode, owner and group, and a new
//   file gets the mode the umask gives.
// - A file with several hard links is updated in place from a complete, synced staged copy, so
//   that every name of it sees the update, and is put back as it was if that fails; so is a
//   file whose owner or group this user cannot give to a new file.
// - Symbolic links are followed: the file they point to is updated and the link stays a link.
// - A FIFO or a device is written straight into, as a shell's > or >> would.
// - An append-only file (chattr +a) is added to as a shell's >> would, from a complete staged
//   copy of the new lines; replacing one is refused.
// A replaced file's extended attributes (and so its ACLs) go to the new one.
// A regular target stays locked from opening until the object is destroyed, so that runs on one
// file take turns instead of losing each other's lines. While it is updated in place, its old
// content (replacing) or old size (adding) is kept beside it; a run stopped without warning
// leaves that behind, and the file is refused until the user has put it back or dropped it, so
// that no run builds on a file that may be cut off. A signal that comes while it is overwritten
// waits until the file is whole again (SignalsHeld), whoever calls.
class OutputFile {
public:
    enum class Mode { Replace, Append };
    // What to do when another program holds the target locked: wait for it to finish (the
    // command line, which says it waits), or refuse at once (a window, which must not freeze;
    // it does not wait for a pipe's reader either).
    enum class WhenLocked { Wait, Refuse };

    OutputFile(std::string name, Mode mode, WhenLocked whenLocked = WhenLocked::Wait);
    ~OutputFile(); // discards whatever was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& name() const { return m_name; }
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // The regular file written, open for reading and held locked, so that a run reads what it
    // adds to under the lock it adds under; -1 for a new file, a FIFO or a device.
    int lockedFile() const { return m_readable && m_way != Way::Straight ? m_target : -1; }

    // What was written before the lines when adding to a file whose last line had no line end
    // (so that they start on a line of their own): "\r\n", "\n" after a lone CR, else nothing.
    const std::string& lineEndAdded() const { return m_lineEndAdded; }
    // The warnings said on standard error so far (leftovers of an earlier run, attributes that
    // could not be kept), for a window to show too.
    const std::vector<std::string>& warnings() const { return m_warnings; }

    // From now until commit() the file must stay as it is: commit() refuses, writing nothing, if
    // its size, times or name have changed meanwhile, or bytes follow the end it had (another
    // program wrote it without taking the lock), and changedMeanwhile() then says so; for a new
    // file, if one has been made in its place. For a writer whose content was made from what
    // it read of the file.
    bool watchForChanges();
    bool changedMeanwhile() const { return m_changedMeanwhile; }

    bool write(std::string_view text);
    // Writes out and syncs everything; until commit() nothing is in place (except in a FIFO or
    // device, which has no earlier state to keep).
    bool finish();
    // With `undoable`, a file renamed into place keeps its old content aside until this object
    // is destroyed, so that undo() can put it back if another file of the run fails.
    bool commit(bool undoable = false);
    void undo();
    // The whole content at once: written, finished and committed, so that the file holds all of
    // it or is left as it was.
    bool writeWhole(std::string_view content);

private:
    enum class Way { Straight, Rename, InPlace };
    enum class Opened { Ready, Failed, LostRace };

    Opened open();
    Opened openExisting(const std::string& real);
    // The cases of an existing file: a FIFO or a device written straight into (`type` the
    // S_IFMT bits of its mode); a regular file opened, for appending only where it is
    // append-only (chattr +a), then locked, waiting for the lock or refusing as asked; its way
    // chosen (renamed over or updated in place) with the staged copy that way needs; and on
    // adding, the old lines copied and a line end written first if the last line had none.
    Opened openStraight(const std::string& real, unsigned type);
    bool openRegular(const std::string& real, unsigned mode);
    bool lockTarget();
    bool prepareWay(const std::string& real, const struct stat& locked);
    bool startAppend();
    bool createStaging(const std::string& real, bool asTarget, unsigned mode, long uid, long gid,
                       int attributesFrom = -1);
    bool refuseLeftoverBackup();
    bool commitInPlace();
    bool overwriteInPlace();
    bool unchangedSinceWatched();
    void warn(std::string text);
    void dropStaging();
    bool fail(std::string_view what, int code);

    std::string m_name; // as the user gave it, for messages
    Mode m_mode;
    WhenLocked m_whenLocked;
    Way m_way = Way::Rename;
    std::string m_real; // the file actually written: links followed
    int m_target = -1;  // the locked regular file, or the FIFO or device
    bool m_readable = false;
    bool m_appendOnly = false;
    long long m_originalSize = 0;
    std::string m_staging;
    int m_stagingFd = -1;
    int m_stagingSlot = -1;
    std::string m_backup;
    std::string m_undo; // the old content, linked aside by an undoable commit
    bool m_replacesAFile = false;
    int m_backupFd = -1;
    int m_backupSlot = -1;
    BufferedWriter m_writer;
    std::string m_error;
    bool m_committed = false;
    bool m_saidWaiting = false;
    std::string m_lineEndAdded;
    std::vector<std::string> m_warnings;
    // The file as watchForChanges() found it.
    struct Watched {
        std::optional<FileStamp> stamp; // none when there was no file
    };
    std::optional<Watched> m_watched;
    bool m_changedMeanwhile = false;
};

} // namespace talvane
