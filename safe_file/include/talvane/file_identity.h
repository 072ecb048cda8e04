#pragma once

#include "talvane/file_stamp.h"

#include <optional>
#include <string>

namespace talvane {

// Which file a name means, so that two names of one file are found out before anything is
// written: an existing file is known by its device and inode (through links, ./ and hard links
// alike), a file still to be made by the real path of its folder and its name.
class FileIdentity {
public:
    static FileIdentity ofName(const std::string& name);
    // The file behind an open descriptor, such as standard output; none if it is closed.
    static std::optional<FileIdentity> ofDescriptor(int fd);

    bool operator==(const FileIdentity& other) const;

private:
    std::optional<FileStamp> m_stamp; // of an existing file
    std::string m_path;               // of one still to be made
};

} // namespace talvane
