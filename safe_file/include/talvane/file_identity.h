#pragma once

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

    bool operator==(const FileIdentity&) const = default;

private:
    bool m_exists = false;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    std::string m_path;
};

} // namespace talvane
