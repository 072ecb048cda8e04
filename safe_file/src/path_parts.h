#pragma once

#include <filesystem>
#include <string>

namespace talvane {

// The folder a path names a file in: "." for a bare name, "/" for a file at the root.
inline std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The file's own name, after the last slash.
inline std::string baseOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace talvane
