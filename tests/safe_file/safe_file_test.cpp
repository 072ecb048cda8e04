// The safe writer on its own: what each kind of target is left holding, what is refused and
// why, and what a signal or a kill at a known moment of the commit leaves.
#include "talvane/file_stamp.h"
#include "talvane/interrupt_cleanup.h"
#include "talvane/output_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace talvane {
namespace {

namespace fs = std::filesystem;
using Mode = OutputFile::Mode;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Sets or clears a file's append-only flag; false if the file system or the user cannot.
bool setAppendOnly(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

std::optional<std::string> attribute(const fs::path& path, const char* name) {
    std::array<char, 256> value{};
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    return std::string(value.data(), static_cast<std::size_t>(size));
}

// The ACL "user::rw-, user:nobody:r--, group::r--, mask::r--, other::r--" as the kernel keeps
// it, so that no tool is needed to set one.
std::string aclGivingNobodyRead() {
    std::string acl;
    const auto add = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            acl += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    add(2, 4); // the format's version
    const std::uint32_t none = 0xffffffff;
    for (const auto& [tag, permissions, id] :
         std::vector<std::array<std::uint32_t, 3>>{{0x01, 6, none},
                                                   {0x02, 4, 65534},
                                                   {0x04, 4, none},
                                                   {0x10, 4, none},
                                                   {0x20, 4, none}}) {
        add(tag, 2);
        add(permissions, 2);
        add(id, 4);
    }
    return acl;
}

int leftovers(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().find(".talvane-") != std::string::npos;
    }
    return count;
}

// Writes `text` as one run would; the first error, empty if none.
std::string writeWhole(const fs::path& name, Mode mode, const std::string& text) {
    OutputFile file(name.string(), mode);
    file.writeWhole(text);
    return file.error();
}

// The command a refusal over a leftover gives to put back what the file held, as it says it.
std::string restoreCommand(const std::string& error) {
    for (const std::string_view lead : {"To put that back: ", "To cut it back to those: "}) {
        const auto from = error.find(lead);
        if (from == std::string::npos) {
            continue;
        }
        const auto start = from + lead.size();
        const auto to = std::min(error.find(" (cp,", start), error.find(". If it holds", start));
        return to == std::string::npos ? std::string() : error.substr(start, to - start);
    }
    return {};
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "safe_file_test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // An append-only file cannot be removed until it is no longer one.
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                setAppendOnly(entry.path(), false);
            }
        }
        fs::remove_all(dir);
    }
    fs::path dir;
};

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

unsigned umaskMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666U & ~static_cast<unsigned>(mask);
}

// What is there before a run, where it writes and how, and what it must leave.
struct FileCase {
    const char* name;
    // Makes what is there; a reason to skip the case if the system cannot make it.
    std::string (*prepare)(const fs::path& dir);
    const char* target;
    Mode mode;
    const char* refusal; // a part of the error; none if the write succeeds
    void (*verify)(const fs::path& dir);
};

std::string oldMap(const fs::path& dir) {
    writeFile(dir / "map.res", "old\n");
    return {};
}

std::string appendOnlyMap(const fs::path& dir) {
    oldMap(dir);
    return setAppendOnly(dir / "map.res", true)
               ? std::string()
               : "this file system or user cannot mark a file append-only (chattr +a)";
}

std::string mapWithAttributes(const fs::path& dir) {
    oldMap(dir);
    const std::string acl = aclGivingNobodyRead();
    if (::setxattr((dir / "map.res").c_str(), "user.note", "kept", 4, 0) != 0 ||
        ::setxattr((dir / "map.res").c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                   0) != 0) {
        return "this file system takes no user attributes or ACLs";
    }
    return {};
}

void oldMapKept(const fs::path& dir) {
    EXPECT_EQ(readFile(dir / "map.res"), "old\n");
}

void attributesKept(const fs::path& dir) {
    EXPECT_EQ(attribute(dir / "map.res", "user.note"), "kept");
    EXPECT_EQ(attribute(dir / "map.res", "system.posix_acl_access"), aclGivingNobodyRead());
    EXPECT_EQ(modeOf(dir / "map.res"), 0644U) << "the ACL's mask is the group's bits";
}

const FileCase fileCases[] = {
    {"a new file gets the umask's mode", [](const fs::path&) { return std::string(); }, "new.res",
     Mode::Replace, nullptr,
     [](const fs::path& dir) {
         EXPECT_EQ(readFile(dir / "new.res"), "new\n");
         EXPECT_EQ(modeOf(dir / "new.res"), umaskMode());
     }},
    {"a replaced file keeps its mode",
     [](const fs::path& dir) {
         oldMap(dir);
         fs::permissions(dir / "map.res", fs::perms(0640));
         return std::string();
     },
     "map.res", Mode::Replace, nullptr,
     [](const fs::path& dir) {
         EXPECT_EQ(readFile(dir / "map.res"), "new\n");
         EXPECT_EQ(modeOf(dir / "map.res"), 0640U);
     }},
    {"appending starts the lines on a line of their own",
     [](const fs::path& dir) {
         writeFile(dir / "map.res", "old");
         return std::string();
     },
     "map.res", Mode::Append, nullptr,
     [](const fs::path& dir) { EXPECT_EQ(readFile(dir / "map.res"), "old\r\nnew\n"); }},
    {"a symbolic link is followed and stays a link",
     [](const fs::path& dir) {
         oldMap(dir);
         fs::create_symlink("map.res", dir / "link.res");
         return std::string();
     },
     "link.res", Mode::Replace, nullptr,
     [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "link.res"));
         EXPECT_EQ(readFile(dir / "map.res"), "new\n");
     }},
    {"a dangling symbolic link is refused",
     [](const fs::path& dir) {
         fs::create_symlink("nowhere.res", dir / "link.res");
         return std::string();
     },
     "link.res", Mode::Replace, "is a symbolic link to a file that does not exist",
     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "nowhere.res")); }},
    {"a folder is refused",
     [](const fs::path& dir) {
         fs::create_directory(dir / "map.res");
         return std::string();
     },
     "map.res", Mode::Replace, "is a folder", [](const fs::path&) {}},
    {"a read-only file is refused",
     [](const fs::path& dir) {
         oldMap(dir);
         fs::permissions(dir / "map.res", fs::perms(0444));
         return std::string();
     },
     "map.res", Mode::Replace, "is read-only", oldMapKept},
    {"appending to nothing is refused", [](const fs::path&) { return std::string(); }, "map.res",
     Mode::Append, "does not exist",
     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "map.res")); }},
    {"a hard-linked file is updated in place",
     [](const fs::path& dir) {
         oldMap(dir);
         fs::create_hard_link(dir / "map.res", dir / "twice.res");
         return std::string();
     },
     "map.res", Mode::Replace, nullptr,
     [](const fs::path& dir) {
         EXPECT_EQ(readFile(dir / "twice.res"), "new\n");
         EXPECT_EQ(fs::hard_link_count(dir / "map.res"), 2U);
     }},
    {"a hard-linked file is appended to in place",
     [](const fs::path& dir) {
         oldMap(dir);
         fs::create_hard_link(dir / "map.res", dir / "twice.res");
         return std::string();
     },
     "map.res", Mode::Append, nullptr,
     [](const fs::path& dir) { EXPECT_EQ(readFile(dir / "twice.res"), "old\nnew\n"); }},
    {"a leftover backup is refused with how to put it back",
     [](const fs::path& dir) {
         writeFile(dir / "map.res", "ol");
         writeFile(dir / ".map.res.talvane-backup-Ab12Cd", "old\n");
         return std::string();
     },
     "map.res", Mode::Append, "kept in ",
     [](const fs::path& dir) {
         EXPECT_EQ(readFile(dir / "map.res"), "ol");
         EXPECT_EQ(readFile(dir / ".map.res.talvane-backup-Ab12Cd"), "old\n");
     }},
    {"a leftover backup is refused for replacing too",
     [](const fs::path& dir) {
         oldMap(dir);
         writeFile(dir / ".map.res.talvane-backup-Ab12Cd", "old\n");
         return std::string();
     },
     "map.res", Mode::Replace, "rm ", oldMapKept},
    {"an append-only file is appended to", appendOnlyMap, "map.res", Mode::Append, nullptr,
     [](const fs::path& dir) {
         EXPECT_EQ(readFile(dir / "map.res"), "old\nnew\n");
         EXPECT_EQ(leftovers(dir), 0);
     }},
    {"an append-only file is not replaced", appendOnlyMap, "map.res", Mode::Replace,
     "is append-only", oldMapKept},
    {"a replaced file keeps its attributes and ACL", mapWithAttributes, "map.res", Mode::Replace,
     nullptr, attributesKept},
    {"an appended file keeps its attributes and ACL", mapWithAttributes, "map.res", Mode::Append,
     nullptr, attributesKept},
    {"a full device is reported", [](const fs::path&) { return std::string(); }, "/dev/full",
     Mode::Replace, "No space left", [](const fs::path&) {}},
};

class FileCases : public SafeFileTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileCases, LeaveTheTargetAsTheyShould) {
    const FileCase& c = GetParam();
    if (const std::string skip = c.prepare(dir); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const fs::path target = c.target[0] == '/' ? fs::path(c.target) : dir / c.target;
    const std::string error = writeWhole(target, c.mode, "new\n");
    if (c.refusal == nullptr) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        if (std::string_view(c.refusal).find("read-only") == std::string_view::npos) {
            EXPECT_EQ(error.find("read-only"), std::string::npos) << error;
        }
    }
    c.verify(dir);
    if (c.refusal == nullptr || c.target[0] == '/') {
        EXPECT_EQ(leftovers(dir), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FileCases, ::testing::ValuesIn(fileCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        }
    }
    return name;
});

// The restore command a refusal names puts back the content the file had before, under every
// name of it.
TEST_F(SafeFileTest, TheRestoreCommandOfALeftoverBackupPutsBackTheOldContent) {
    writeFile(dir / "it's a map.res", "cut o");
    fs::create_hard_link(dir / "it's a map.res", dir / "twice.res");
    writeFile(dir / ".it's a map.res.talvane-backup-Ab12Cd", "old\n");
    const std::string error = writeWhole(dir / "it's a map.res", Mode::Append, "new\n");
    const std::string restore = restoreCommand(error);
    ASSERT_NE(restore, "") << error;
    ASSERT_EQ(std::system(restore.c_str()), 0) << restore;
    EXPECT_EQ(readFile(dir / "twice.res"), "old\n");
    EXPECT_EQ(fs::hard_link_count(dir / "twice.res"), 2U);
    EXPECT_EQ(leftovers(dir), 0);
    EXPECT_EQ(writeWhole(dir / "it's a map.res", Mode::Append, "new\n"), "");
    EXPECT_EQ(readFile(dir / "twice.res"), "old\nnew\n");
}

// A write that fails midway, here at the file-size limit, leaves the old content and no
// temporary files, whichever way the file would have been put in place.
struct FailureCase {
    const char* name;
    bool hardLinked;
    Mode mode;
};

class WriteFailures : public SafeFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailures, LeaveTheOldContent) {
    const std::string old(20000, 'x');
    writeFile(dir / "map.res", old);
    if (GetParam().hardLinked) {
        fs::create_hard_link(dir / "map.res", dir / "twice.res");
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel's SIGXFSZ would end the child before the failure is seen; the front
        // ends catch it the same way through installInterruptCleanup().
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{30000, 30000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error =
            writeWhole(dir / "map.res", GetParam().mode, std::string(40000, 'n'));
        ::_exit(error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure is reported";
    EXPECT_TRUE(readFile(dir / "map.res") == old);
    EXPECT_EQ(leftovers(dir), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, WriteFailures,
                         ::testing::Values(FailureCase{"Replaced", false, Mode::Replace},
                                           FailureCase{"AppendedByACopy", false, Mode::Append},
                                           FailureCase{"ReplacedInPlace", true, Mode::Replace},
                                           FailureCase{"AppendedInPlace", true, Mode::Append}),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked not to wait, a target another program holds locked is refused at once, saying so, and
// left as it was, whichever way it would have been put in place.
class LockedTargets : public SafeFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LockedTargets, AreRefusedAtOnceWhenAsked) {
    writeFile(dir / "map.res", "old\n");
    if (GetParam().hardLinked) {
        fs::create_hard_link(dir / "map.res", dir / "twice.res");
    }
    // Another open file description of it, as another program would have.
    const int held = ::open((dir / "map.res").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        OutputFile file((dir / "map.res").string(), GetParam().mode,
                        OutputFile::WhenLocked::Refuse);
        EXPECT_FALSE(file.ok());
        EXPECT_NE(file.error().find("map.res: is being written by another program"),
                  std::string::npos)
            << file.error();
        EXPECT_FALSE(file.write("new\n") && file.finish() && file.commit());
    }
    ::close(held);
    EXPECT_EQ(readFile(dir / "map.res"), "old\n");
    EXPECT_EQ(leftovers(dir), 0);
    // Once let go, the same file is written.
    OutputFile file((dir / "map.res").string(), GetParam().mode, OutputFile::WhenLocked::Refuse);
    EXPECT_TRUE(file.write("new\n") && file.finish() && file.commit()) << file.error();
}

INSTANTIATE_TEST_SUITE_P(Ways, LockedTargets,
                         ::testing::Values(FailureCase{"Replaced", false, Mode::Replace},
                                           FailureCase{"AppendedByACopy", false, Mode::Append},
                                           FailureCase{"ReplacedInPlace", true, Mode::Replace},
                                           FailureCase{"AppendedInPlace", true, Mode::Append}),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked not to wait, a pipe that no program reads is refused at once instead of waited on; one
// that a program reads is written as the shell would.
TEST_F(SafeFileTest, APipeNoOneReadsIsRefusedWhenAskedNotToWait) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::alarm(30); // the old way waited here for ever
    for (const Mode mode : {Mode::Replace, Mode::Append}) {
        OutputFile file(pipe.string(), mode, OutputFile::WhenLocked::Refuse);
        EXPECT_FALSE(file.ok());
        EXPECT_NE(file.error().find("pipe: is not a regular file but a pipe that no program reads"),
                  std::string::npos)
            << file.error();
    }
    ::alarm(0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    {
        OutputFile file(pipe.string(), Mode::Replace, OutputFile::WhenLocked::Refuse);
        EXPECT_TRUE(file.write("new\n") && file.finish() && file.commit()) << file.error();
    }
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    EXPECT_STREQ(got, "new\n");
    ::close(reader);
    EXPECT_EQ(leftovers(dir), 0);
}

// An append-only file cannot be cut back after a failed append: the error says so, and the note
// of its old size stays, so that the next run refuses it and says how to cut it back.
TEST_F(SafeFileTest, AFailedAppendToAnAppendOnlyFileIsNotBuiltOn) {
    const std::string old(20000, 'x');
    writeFile(dir / "map.res", old + "\n");
    if (!setAppendOnly(dir / "map.res", true)) {
        GTEST_SKIP() << "this file system or user cannot mark a file append-only (chattr +a)";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{30000, 30000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error =
            writeWhole(dir / "map.res", Mode::Append, std::string(20000, 'n'));
        ::_exit(error.find("cannot be cut back") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure is told as such";
    const std::string error = writeWhole(dir / "map.res", Mode::Append, "more\n");
    EXPECT_NE(error.find("chattr -a"), std::string::npos) << error;
    const std::string restore = restoreCommand(error);
    ASSERT_NE(restore, "") << error;
    ASSERT_EQ(std::system(restore.c_str()), 0) << restore;
    EXPECT_TRUE(readFile(dir / "map.res") == old + "\n");
    EXPECT_EQ(leftovers(dir), 0);
}

// How a front end writes: the command line holds the signals over its commits and takes the
// one that came; a window, which has other threads a signal may come to, commits as it is,
// refusing to wait on a lock, and a signal ends it.
enum class FrontEnd { CommandLine, Window };

// A run in a child that stops at `point` of its commit, on the FIFO the writer's test hook
// opens, until the parent has sent it `signal`. The child ends as the front ends do: the
// command line with 0 once every file is in place and the held signal is taken (exit 3 if no
// signal was taken); a window by the signal.
pid_t runPausedAt(const fs::path& target, const fs::path& fifo, const std::string& point, Mode mode,
                  int signal, FrontEnd frontEnd = FrontEnd::CommandLine,
                  const std::string& text = "new 1\nnew 2\n") {
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no child can be made";
        return -1;
    }
    if (child > 0) {
        // Open for writing only once the child has opened the FIFO to wait on it: then it is at
        // the point. Polled without a timeout, so that a child that ends first is seen.
        int fd = -1;
        while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            int status = 0;
            if (errno != ENXIO || ::waitpid(child, &status, WNOHANG) == child) {
                ADD_FAILURE() << "the child ended before it reached " << point;
                return -1;
            }
            ::usleep(1000);
        }
        ::kill(child, signal);
        ::close(fd);
        return child;
    }
    ::setenv("TALVANE_TEST_PAUSE", (point + ":" + fifo.string()).c_str(), 1);
    installInterruptCleanup();
    int result = 0;
    if (frontEnd == FrontEnd::Window) {
        // As the window's other threads: the only one a signal can reach while the writer
        // holds them.
        std::thread([] {
            for (;;) {
                ::pause();
            }
        }).detach();
        OutputFile file(target.string(), mode, OutputFile::WhenLocked::Refuse);
        result = file.write(text) && file.finish() && file.commit() ? 4 : 1;
        ::_exit(result);
    }
    {
        OutputFile file(target.string(), mode);
        if (!file.write(text) || !file.finish()) {
            result = 1;
        } else {
            SignalsHeld held;
            result = !file.commit() ? 2 : held.take() == signal ? 0 : 3;
        }
    }
    ::_exit(result);
}

struct SignalCase {
    const char* name;
    bool hardLinked;
    Mode mode;
    const char* point;
    int signal;
    bool completes; // else the old content stays and the signal ends the run
};

class SignalTiming : public SafeFileTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTiming, TheStatusTellsWhetherTheFileChanged) {
    const SignalCase& c = GetParam();
    const std::string old = "old 1\nold 2\nold 3\n";
    writeFile(dir / "map.res", old);
    if (c.hardLinked) {
        fs::create_hard_link(dir / "map.res", dir / "twice.res");
    }
    ASSERT_EQ(::mkfifo((dir / "pause").c_str(), 0600), 0);
    const pid_t child = runPausedAt(dir / "map.res", dir / "pause", c.point, c.mode, c.signal);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string now = readFile(dir / "map.res");
    if (c.completes) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << ": the commit completes and the signal is taken";
        EXPECT_EQ(now, c.mode == Mode::Append ? old + "new 1\nnew 2\n" : "new 1\nnew 2\n");
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "status " << status << ": the signal ends the run";
        EXPECT_EQ(now, old);
    }
    if (c.hardLinked) {
        EXPECT_EQ(readFile(dir / "twice.res"), now);
    }
    fs::remove(dir / "pause");
    EXPECT_EQ(leftovers(dir), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SignalTiming,
    ::testing::Values(
        SignalCase{"TermBeforeARename", false, Mode::Append, "finish", SIGTERM, false},
        SignalCase{"TermDuringARename", false, Mode::Append, "commit", SIGTERM, true},
        SignalCase{"IntDuringARename", false, Mode::Replace, "commit", SIGINT, true},
        SignalCase{"TermBeforeAnUpdateInPlace", true, Mode::Replace, "finish", SIGTERM, false},
        SignalCase{"TermDuringAnUpdateInPlace", true, Mode::Replace, "commit", SIGTERM, true},
        SignalCase{"HupDuringAnAppendInPlace", true, Mode::Append, "commit", SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A window writes as it is, a signal coming to any of its threads: during an update in place
// (several names, an append-only file), which the signal meets after the first block, the write
// completes before the signal ends it, so that the file is never left half new with what it
// held removed; before, the file stays as it was.
struct WindowSignalCase {
    const char* name;
    const char* kind; // "plain", "linked" or "append-only"
    Mode mode;
    const char* point;
    int signal;
    bool completes;
};

class WindowSignals : public SafeFileTest,
                      public ::testing::WithParamInterface<WindowSignalCase> {};

TEST_P(WindowSignals, EndTheWindowWithTheFileWhole) {
    const WindowSignalCase& c = GetParam();
    const std::string old = "old 1\nold 2\nold 3\n";
    writeFile(dir / "map.res", old);
    const std::string_view kind = c.kind;
    if (kind == "linked") {
        fs::create_hard_link(dir / "map.res", dir / "twice.res");
    }
    if (kind == "append-only" && !setAppendOnly(dir / "map.res", true)) {
        GTEST_SKIP() << "this file system or user cannot mark a file append-only (chattr +a)";
    }
    ASSERT_EQ(::mkfifo((dir / "pause").c_str(), 0600), 0);
    std::string text;
    for (int line = 0; line < 30000; ++line) {
        text += "new line " + std::to_string(line) + "\n"; // several blocks of the copy
    }
    const pid_t child = runPausedAt(dir / "map.res", dir / "pause", c.point, c.mode, c.signal,
                                    FrontEnd::Window, text);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "status " << status << ": the signal ends the window";
    const std::string now = readFile(dir / "map.res");
    const std::string added = c.mode == Mode::Append ? old + text : text;
    EXPECT_TRUE(now == (c.completes ? added : old))
        << now.size() << " bytes, " << (c.completes ? added : old).size() << " expected";
    if (kind == "linked") {
        EXPECT_EQ(readFile(dir / "twice.res"), now);
    }
    fs::remove(dir / "pause");
    EXPECT_EQ(leftovers(dir), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WindowSignals,
    ::testing::Values(WindowSignalCase{"TermBeforeARename", "plain", Mode::Replace, "commit",
                                       SIGTERM, false},
                      WindowSignalCase{"IntBeforeAnUpdateInPlace", "linked", Mode::Replace,
                                       "finish", SIGINT, false},
                      WindowSignalCase{"TermDuringAnUpdateInPlace", "linked", Mode::Replace,
                                       "commit", SIGTERM, true},
                      WindowSignalCase{"HupDuringAnAppendInPlace", "linked", Mode::Append, "commit",
                                       SIGHUP, true},
                      WindowSignalCase{"TermDuringAnAppendToAnAppendOnlyFile", "append-only",
                                       Mode::Append, "commit", SIGTERM, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer that made its content from what it read watches the file: another program that
// writes it without the lock while the new content is made and put in place (at the hook's
// points) makes the commit refuse, and what that program wrote stays.
struct WatchCase {
    const char* name;
    const char* kind; // "plain", "linked" or "new"
    Mode mode;
    const char* point;
    const char* outside; // what the other program does: "append", "replace" or "create"
};

class WatchedTargets : public SafeFileTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchedTargets, RefuseWhatAnotherProgramChanged) {
    const WatchCase& c = GetParam();
    const std::string old = "old 1\r\nold 2\r\n";
    const fs::path map = dir / "map.res";
    if (std::string_view(c.kind) != "new") {
        writeFile(map, old);
    }
    if (std::string_view(c.kind) == "linked") {
        fs::create_hard_link(map, dir / "twice.res");
    }
    ASSERT_EQ(::mkfifo((dir / "pause").c_str(), 0600), 0);
    ::setenv("TALVANE_TEST_PAUSE", (std::string(c.point) + ":" + (dir / "pause").string()).c_str(),
             1);
    const std::string_view outside = c.outside;
    std::string expected = outside == "append" ? old + "Comment\r\n" : "theirs\n";
    // The other program, once the writer waits at the point.
    std::thread other([&] {
        const int fd = ::open((dir / "pause").c_str(), O_WRONLY | O_CLOEXEC);
        if (outside == "append") {
            std::ofstream(map, std::ios::binary | std::ios::app) << "Comment\r\n";
        } else if (outside == "replace") {
            writeFile(dir / "theirs", "theirs\n");
            fs::rename(dir / "theirs", map);
        } else {
            writeFile(map, "theirs\n");
        }
        ::close(fd);
    });
    bool committed = true;
    bool changed = false;
    {
        OutputFile file(map.string(), c.mode, OutputFile::WhenLocked::Refuse);
        committed =
            file.watchForChanges() && file.write("new\r\n") && file.finish() && file.commit();
        changed = file.changedMeanwhile();
        EXPECT_NE(file.error().find("changed since it was read"), std::string::npos)
            << file.error();
    }
    other.join();
    ::unsetenv("TALVANE_TEST_PAUSE");
    EXPECT_FALSE(committed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(readFile(map), expected);
    fs::remove(dir / "pause");
    EXPECT_EQ(leftovers(dir), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WatchedTargets,
    ::testing::Values(
        WatchCase{"AppendedBeforeARename", "plain", Mode::Replace, "commit", "append"},
        WatchCase{"AppendedBeforeAnAdditionsRename", "plain", Mode::Append, "commit", "append"},
        WatchCase{"ReplacedBeforeARename", "plain", Mode::Replace, "commit", "replace"},
        WatchCase{"AppendedBeforeAnUpdateInPlace", "linked", Mode::Replace, "finish", "append"},
        WatchCase{"AppendedBeforeAnAdditionInPlace", "linked", Mode::Append, "finish", "append"},
        WatchCase{"MadeWhereThereWasNone", "new", Mode::Replace, "commit", "create"}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding to a file whose last line has no line end writes one first, and says which.
TEST_F(SafeFileTest, TheLineEndAddedBeforeTheLinesIsSaid) {
    const struct {
        const char* old;
        const char* added;
    } cases[] = {{"old", "\r\n"}, {"old\r", "\n"}, {"old\r\n", ""}, {"old\n", ""}, {"", ""}};
    for (const auto& c : cases) {
        writeFile(dir / "map.res", c.old);
        OutputFile file((dir / "map.res").string(), Mode::Append);
        EXPECT_EQ(file.lineEndAdded(), c.added) << c.old;
        EXPECT_TRUE(file.write("new\n") && file.finish() && file.commit()) << file.error();
        EXPECT_EQ(readFile(dir / "map.res"), std::string(c.old) + c.added + "new\n");
    }
}

// A staged copy an earlier run left (killed) is named among the warnings, for a window to say.
TEST_F(SafeFileTest, ALeftoverPartialFileIsAWarningToShow) {
    writeFile(dir / "map.res", "old\n");
    writeFile(dir / ".map.res.talvane-partial-Ab12Cd", "part of a new content");
    OutputFile file((dir / "map.res").string(), Mode::Replace, OutputFile::WhenLocked::Refuse);
    ASSERT_EQ(file.warnings().size(), 1U);
    EXPECT_NE(file.warnings()[0].find((dir / ".map.res.talvane-partial-Ab12Cd").string()),
              std::string::npos)
        << file.warnings()[0];
    EXPECT_TRUE(file.ok()) << "it is pointed out, not refused";
}

// Once the files are in place and the held signal is taken, a signal that comes while the run
// ends stays held: it cannot turn the status of a run that changed its files into 128 + n.
TEST(SignalsHeldTest, StayHeldOnceTaken) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        installInterruptCleanup();
        {
            SignalsHeld held;
            ::kill(::getpid(), SIGUSR1);
            if (held.take() != SIGUSR1 || held.take() != 0) {
                ::_exit(1);
            }
        }
        ::kill(::getpid(), SIGTERM);
        sigset_t pending;
        ::sigpending(&pending);
        ::_exit(sigismember(&pending, SIGTERM) == 1 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A run killed midway through an update in place leaves the file perhaps cut off and what it
// held in a backup (or, adding lines, a note of its old size); the next run, through either name
// of the file, refuses it until the user has put that back or dropped it, and the command it
// gives puts back the old content under every name.
struct KilledCase {
    const char* name;
    Mode mode;
    const char* nextTarget;
    const char* says;
};

class KilledUpdates : public SafeFileTest, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(KilledUpdates, AreNotBuiltOn) {
    const KilledCase& c = GetParam();
    const std::string old = "old 1\nold 2\nold 3\n";
    writeFile(dir / "map.res", old);
    fs::create_hard_link(dir / "map.res", dir / "twice.res");
    ASSERT_EQ(::mkfifo((dir / "pause").c_str(), 0600), 0);
    const pid_t child = runPausedAt(dir / "map.res", dir / "pause", "commit", c.mode, SIGKILL);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string killed = readFile(dir / "map.res");
    EXPECT_NE(killed, old);

    const std::string error = writeWhole(dir / c.nextTarget, Mode::Append, "more\n");
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(readFile(dir / "map.res"), killed) << "the refused run changed nothing";
    const std::string restore = restoreCommand(error);
    ASSERT_NE(restore, "") << error;
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + restore).c_str()), 0) << restore;
    EXPECT_EQ(readFile(dir / "map.res"), old);
    EXPECT_EQ(readFile(dir / "twice.res"), old);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".talvane-partial-") != std::string::npos) {
            fs::remove(entry.path()); // the killed run's staged copy, pointed out as such
        }
    }
    EXPECT_EQ(writeWhole(dir / c.nextTarget, Mode::Append, "more\n"), "");
    EXPECT_EQ(readFile(dir / "twice.res"), old + "more\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledUpdates,
                         ::testing::Values(KilledCase{"ReplacingThroughTheSameName", Mode::Replace,
                                                      "map.res", "may be cut off"},
                                           KilledCase{"ReplacingThroughAnotherName", Mode::Replace,
                                                      "twice.res", "may be cut off"},
                                           KilledCase{"AddingThroughAnotherName", Mode::Append,
                                                      "twice.res", "may end in part"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What is done to map.res after it was stamped, through which of its names (itself, a hard
// link, a symbolic link) it is looked at again, and whether the stamps are then equal and of the
// same file.
struct StampCase {
    const char* name;
    void (*change)(const fs::path& dir);
    const char* lookedAt;
    bool equal;
    bool sameFile;
};

void setModified(const fs::path& path, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

const StampCase stampCases[] = {
    {"Untouched", [](const fs::path&) {}, "map.res", true, true},
    {"ThroughAHardLink", [](const fs::path&) {}, "link.res", true, true},
    {"ThroughASymbolicLink", [](const fs::path&) {}, "symbolic.res", true, true},
    {"WrittenAtAnotherNanosecond", [](const fs::path& d) { setModified(d / "map.res", 2); },
     "map.res", false, true},
    {"Lengthened", [](const fs::path& d) { std::ofstream(d / "map.res", std::ios::app) << "x"; },
     "map.res", false, true},
    {"ReplacedByRenaming",
     [](const fs::path& d) {
         writeFile(d / "new.res", "Resources\r\n");
         fs::rename(d / "new.res", d / "map.res");
     },
     "map.res", false, false},
};

class FileStamps : public SafeFileTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(FileStamps, TellTheSameFileAndItsChanges) {
    const StampCase& c = GetParam();
    writeFile(dir / "map.res", "Resources\r\n");
    fs::create_hard_link(dir / "map.res", dir / "link.res");
    fs::create_symlink(dir / "map.res", dir / "symbolic.res");
    setModified(dir / "map.res", 1);
    const std::optional<FileStamp> before = FileStamp::ofPath(dir / "map.res");
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->regular());
    c.change(dir);
    const std::optional<FileStamp> after = FileStamp::ofPath(dir / c.lookedAt);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after == *before, c.equal);
    EXPECT_EQ(after->sameFile(*before), c.sameFile);
    // An open descriptor gives the stamp its name gives.
    const int fd = ::open((dir / c.lookedAt).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileStamp::ofDescriptor(fd), after);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Changes, FileStamps, ::testing::ValuesIn(stampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeFileTest, AStampIsOfWhatIsThere) {
    EXPECT_FALSE(FileStamp::ofPath(dir / "missing.res"));
    EXPECT_FALSE(FileStamp::ofDescriptor(-1));
    EXPECT_FALSE(isRegular(FileStamp::ofPath(dir / "missing.res")));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"pipe", "."}) {
        const std::optional<FileStamp> stamp = FileStamp::ofPath(dir / name);
        ASSERT_TRUE(stamp) << name;
        EXPECT_FALSE(isRegular(stamp)) << name;
    }
}

} // namespace
} // namespace talvane
