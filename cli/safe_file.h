#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace talvane::cli {

// Writes a file through a temporary file in the same folder that is renamed over the target
// only once it is complete: until commit() succeeds the target stays exactly as it was.
// Every failure is kept as a message naming the target and the reason.
class SafeFile {
public:
    enum class Mode { Replace, Append };

    SafeFile(std::string target, Mode mode);
    ~SafeFile(); // removes the temporary file unless committed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    void write(std::string_view text);
    bool commit();

private:
    void fail(std::string_view what);

    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    std::string m_error;
    bool m_committed = false;
};

// An interrupted run removes the temporary file it was writing.
void removeTemporaryFilesOnInterrupt();

} // namespace talvane::cli
