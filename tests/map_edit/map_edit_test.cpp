#include "talvane/content_hash.h"
#include "talvane/file_change.h"
#include "talvane/interrupt_cleanup.h"
#include "talvane/numbers.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace talvane;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

FileVersion versionOf(const std::string& text) {
    return {ContentHash::of(text), text.size()};
}

class MapEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/map-edit-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "map.res";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Files other than the map: a temporary or a backup left behind.
    int leftovers() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            n += entry.path().filename() != "map.res" && entry.path().filename() != "link.res";
        }
        return n;
    }

    fs::path dir;
    fs::path file;
};

// A file of the game, the lines edited in it, and what it must hold afterwards: every other byte
// as it was.
struct EditCase {
    const char* name;
    std::string content;
    std::vector<std::uint64_t> deleted;
    std::string afterDelete;
    std::vector<std::uint64_t> moved;
    Offset offset;
    std::string afterMove;
};

const std::string a0 = "Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string c0 = "Resources     Asteroid,100,-200,50,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string c1 = "Resources     Asteroid,110,-180,0,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string f0 = "Resources     DustCloud,7,8,9,Sphere,dust.dist,5,800,1600,0,0,2048,3";
const std::string f1 = "Resources     DustCloud,17,28,-41,Sphere,dust.dist,5,800,1600,0,0,2048,3";
const std::string l1 = "Resources     Asteroid,1,2,3,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string l1m = "Resources     Asteroid,2,3,4,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string cut = "Resources     Asteroid,1,2";
const std::string l3 = "Resources     Asteroid,4,5,6,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string l3m = "Resources     Asteroid,5,6,7,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string m1 = "Resources     Asteroid,-5,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string m1m = "Resources     Asteroid,-6,0,2,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string m2 = "[Mac]\rold line ends\rkept";
const std::string m3 = "Resources     Asteroid, 9 ,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string m3m = "Resources     Asteroid,8,0,2,Sphere,belt.dist,20,1500,3000,0,0,0,?";
const std::string m4 = "garbage,\x01\xff,that does not read";
const std::string m5 = "Resources     DustCloud,2.5,0,0,Sphere,dust.dist,5,800,1600,0,0,0,?";
const std::string m5m = "Resources     DustCloud,1.5,0,2,Sphere,dust.dist,5,800,1600,0,0,0,?";

const EditCase editCases[] = {
    {"OtherRecordsCrLf",
     a0 + "\r\n[Belt]\r\n" + c0 + "\r\n; a comment\r\n\r\n" + f0 + "\r\n",
     {1, 6},
     "[Belt]\r\n" + c0 + "\r\n; a comment\r\n\r\n",
     {3, 6},
     {10, 20, -50},
     a0 + "\r\n[Belt]\r\n" + c1 + "\r\n; a comment\r\n\r\n" + f1 + "\r\n"},
    {"LfLastLineWithoutBreak",
     l1 + "\n" + cut + "\n" + l3,
     {3},
     l1 + "\n" + cut + "\n",
     {1, 3},
     {1, 1, 1},
     l1m + "\n" + cut + "\n" + l3m},
    {"MixedEndsCrAndLinesThatDoNotRead",
     m1 + "\r\n" + m2 + "\r\n" + m3 + "\n" + m4 + "\n" + m5,
     {2, 4},
     m1 + "\r\n" + m3 + "\n" + m5,
     {1, 3, 5},
     {-1, 0, 2},
     m1m + "\r\n" + m2 + "\r\n" + m3m + "\n" + m4 + "\n" + m5m},
    {"OnlyLineWithoutBreak", l3, {1}, "", {1}, {1, 1, 1}, l3m},
};

class LineEdits : public MapEditTest, public ::testing::WithParamInterface<EditCase> {};

// An edit, then its inverse, then the edit again: each gives exactly the bytes it should.
void roundTrip(const fs::path& file, const std::string& original, const std::string& edited,
               const EditOutcome& outcome) {
    ASSERT_TRUE(outcome.done()) << outcome.message;
    EXPECT_EQ(readFile(file), edited);
    EXPECT_EQ(outcome.before, versionOf(original));
    EXPECT_EQ(outcome.after, versionOf(edited));
    std::string applied;
    ASSERT_TRUE(outcome.change.applyTo(original, applied));
    EXPECT_EQ(applied, edited);

    const EditOutcome undone =
        applyChange(file, outcome.after, outcome.change.inverse(), &outcome.before);
    ASSERT_TRUE(undone.done()) << undone.message;
    EXPECT_EQ(readFile(file), original);
    const EditOutcome redone = applyChange(file, undone.after, outcome.change, &outcome.after);
    ASSERT_TRUE(redone.done()) << redone.message;
    EXPECT_EQ(readFile(file), edited);
}

TEST_P(LineEdits, DeleteKeepsEveryOtherByteAndUndoes) {
    writeFile(file, GetParam().content);
    roundTrip(file, GetParam().content, GetParam().afterDelete,
              deleteLines(file, versionOf(GetParam().content), GetParam().deleted));
    EXPECT_EQ(leftovers(), 0);
}

TEST_P(LineEdits, MoveKeepsEveryOtherByteAndUndoes) {
    writeFile(file, GetParam().content);
    roundTrip(file, GetParam().content, GetParam().afterMove,
              moveLines(file, versionOf(GetParam().content), GetParam().moved, GetParam().offset));
    EXPECT_EQ(leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, LineEdits, ::testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The hash of nothing, however nothing is given: a view without data too (for the sanitizer
// build, which tells memcpy being given a null pointer).
TEST(ContentHash, OfNothingIsTheHashOfAnEmptyFile) {
    ContentHash none;
    none.add(std::string_view{});
    ContentHash empty;
    empty.add("");
    EXPECT_EQ(ContentHash::of({}), ContentHash().value());
    EXPECT_EQ(none.value(), empty.value());
    EXPECT_EQ(none.size(), 0u);
    ContentHash cut;
    cut.add("abc");
    cut.add(std::string_view{});
    cut.add("def");
    EXPECT_EQ(cut.value(), ContentHash::of("abcdef"));
}

TEST(ContentHash, DoesNotDependOnHowTheBytesAreCut) {
    const std::string text = c0 + "\r\n" + m2 + m4 + std::string(3, '\0');
    for (std::size_t cutAt = 0; cutAt <= text.size(); ++cutAt) {
        ContentHash hash;
        hash.add(std::string_view(text).substr(0, cutAt));
        hash.add(std::string_view(text).substr(cutAt));
        EXPECT_EQ(hash.value(), ContentHash::of(text)) << cutAt;
    }
    // A trailing NUL is not lost in the padding of the last word.
    EXPECT_NE(ContentHash::of("ab"), ContentHash::of(std::string("ab\0", 3)));
    EXPECT_NE(ContentHash::of(c0), ContentHash::of(c1));
}

// Another program writes between the reading and the edit: the edit, and an undo, is refused and
// the other program's bytes stay.
struct OutsideCase {
    const char* name;
    std::string outside;
};

const std::string original = a0 + "\r\n" + c0 + "\r\n" + f0 + "\r\n";
const OutsideCase outsideCases[] = {
    {"Appended", original + l1 + "\r\n"},
    {"SameSizeOneDigit", a0 + "\r\n" + c0 + "\r\n" + f1.substr(0, f0.size()) + "\r\n"},
    {"CutShort", a0 + "\r\n"},
    {"Emptied", ""},
};

class OutsideChanges : public MapEditTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(OutsideChanges, AreNeverOverwritten) {
    writeFile(file, original);
    const FileVersion read = versionOf(original);
    writeFile(file, GetParam().outside);
    const EditOutcome deleted = deleteLines(file, read, {2});
    EXPECT_EQ(deleted.status, EditOutcome::Status::Changed);
    EXPECT_NE(deleted.message.find("changed since it was read"), std::string::npos);
    const EditOutcome moved = moveLines(file, read, {2}, {1, 2, 3});
    EXPECT_EQ(moved.status, EditOutcome::Status::Changed);
    EXPECT_EQ(readFile(file), GetParam().outside);

    // An undo of an edit made before the other program wrote.
    writeFile(file, original);
    const EditOutcome edit = deleteLines(file, read, {1});
    ASSERT_TRUE(edit.done()) << edit.message;
    writeFile(file, GetParam().outside);
    const EditOutcome undo = applyChange(file, edit.after, edit.change.inverse(), &edit.before);
    EXPECT_EQ(undo.status, EditOutcome::Status::Changed);
    EXPECT_EQ(readFile(file), GetParam().outside);
    EXPECT_EQ(leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, OutsideChanges, ::testing::ValuesIn(outsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program appends without the lock while the edit's new content is made and put in
// place (at the writer's hook points, a rename or an update in place of a hard-linked map): the
// edit is refused as a change, and the appended line stays.
TEST_F(MapEditTest, ALineAppendedWhileTheEditIsWrittenIsKept) {
    const struct {
        bool linked;
        const char* point;
    } cases[] = {{false, "finish"}, {false, "commit"}, {true, "finish"}};
    for (const auto& c : cases) {
        writeFile(file, original);
        if (c.linked) {
            fs::create_hard_link(file, dir / "link.res");
        }
        const fs::path pause = dir / "pause";
        ASSERT_EQ(::mkfifo(pause.c_str(), 0600), 0);
        ::setenv("TALVANE_TEST_PAUSE", (std::string(c.point) + ":" + pause.string()).c_str(), 1);
        std::thread other([&] {
            const int fd = ::open(pause.c_str(), O_WRONLY | O_CLOEXEC);
            std::ofstream(file, std::ios::binary | std::ios::app) << "Comment\r\n";
            ::close(fd);
        });
        const EditOutcome deleted = deleteLines(file, versionOf(original), {2});
        other.join();
        ::unsetenv("TALVANE_TEST_PAUSE");
        EXPECT_EQ(deleted.status, EditOutcome::Status::Changed)
            << c.point << ": " << deleted.message;
        EXPECT_NE(deleted.message.find("changed since it was read"), std::string::npos)
            << deleted.message;
        EXPECT_EQ(readFile(file), original + "Comment\r\n") << c.point;
        fs::remove(pause);
        fs::remove(dir / "link.res");
        EXPECT_EQ(leftovers(), 0) << c.point;
    }
}

TEST_F(MapEditTest, AnAdditionIsUndoneAsAnAppendedChange) {
    writeFile(file, original);
    const FileChange added = FileChange::appending(original.size(), l1 + "\r\n" + l3 + "\r\n");
    const EditOutcome add = applyChange(file, versionOf(original), added);
    ASSERT_TRUE(add.done()) << add.message;
    EXPECT_EQ(readFile(file), original + l1 + "\r\n" + l3 + "\r\n");
    const EditOutcome undo = applyChange(file, add.after, added.inverse(), &add.before);
    ASSERT_TRUE(undo.done()) << undo.message;
    EXPECT_EQ(readFile(file), original);
}

// Lines added at the end as --append adds them: a line end first where the last line has none
// (CR LF, or LF after a lone CR), part of the change, so that undone the file ends as it did.
struct AppendCase {
    const char* name;
    std::string content;
    std::string lineEnd; // written before the lines
};

const AppendCase appendCases[] = {
    {"EndsWithCrLf", original, ""},
    {"EndsWithLf", a0 + "\n" + c0 + "\n", ""},
    {"LastLineWithoutItsEnd", a0 + "\r\n" + c0, "\r\n"},
    {"ALoneCrAtTheEnd", a0 + "\r\n" + c0 + "\r", "\n"},
    {"Empty", "", ""},
};

class Appends : public MapEditTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(Appends, AddTheLinesAndUndoToTheByte) {
    const std::string& content = GetParam().content;
    const std::string lines = l1 + "\r\n" + l3 + "\r\n";
    const std::string added = content + GetParam().lineEnd + lines;
    writeFile(file, content);
    const EditOutcome outcome = appendLines(file, versionOf(content), lines);
    EXPECT_EQ(outcome.change, FileChange::appending(content.size(), GetParam().lineEnd + lines));
    roundTrip(file, content, added, outcome);
    EXPECT_EQ(leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, Appends, ::testing::ValuesIn(appendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An addition to a file that changed since it was read, or is no longer there, adds nothing.
TEST_P(OutsideChanges, AreNotAddedTo) {
    writeFile(file, GetParam().outside);
    const EditOutcome added = appendLines(file, versionOf(original), l1 + "\r\n");
    EXPECT_EQ(added.status, EditOutcome::Status::Changed) << added.message;
    EXPECT_EQ(readFile(file), GetParam().outside);
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(MapEditTest, AnAdditionToAFileThatIsGoneMakesNone) {
    const EditOutcome added = appendLines(file, versionOf(original), l1 + "\r\n");
    EXPECT_FALSE(added.done());
    EXPECT_NE(added.message.find("does not exist"), std::string::npos) << added.message;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(leftovers(), 0);
}

// A whole new content written over what a file held, or into a new file: the change replaces
// exactly the old content, and undone the file holds it again.
TEST_F(MapEditTest, AWholeContentReplacesTheOldOneAndIsUndone) {
    const std::string content = l1 + "\r\n" + l3 + "\r\n";
    for (const std::optional<std::string>& old :
         {std::optional<std::string>(), std::optional(std::string()), std::optional(original),
          std::optional(a0 + "\r\n" + c0)}) {
        fs::remove(file);
        if (old) {
            writeFile(file, *old);
        }
        const EditOutcome outcome = replaceContent(file, content);
        ASSERT_EQ(outcome.change.edits.size(), 1u);
        EXPECT_EQ(outcome.change.edits[0], (ByteEdit{0, old.value_or(""), content}));
        roundTrip(file, old.value_or(""), content, outcome);
        EXPECT_EQ(leftovers(), 0);
    }
}

// A writer that appends knows the version it leaves from the hash of what it added to.
TEST_F(MapEditTest, AnAppendersVersionFollowsFromTheHashOfWhatItAddedTo) {
    writeFile(file, original);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7); // read from the start all the same
    ContentHash hash;
    ASSERT_TRUE(hashContent(fd, hash));
    ::close(fd);
    EXPECT_EQ((FileVersion{hash.value(), hash.size()}), versionOf(original));
    hash.add(l1 + "\r\n");
    EXPECT_EQ((FileVersion{hash.value(), hash.size()}), versionOf(original + l1 + "\r\n"));
}

TEST_F(MapEditTest, LinksAreFollowedAndTheModeKept) {
    writeFile(file, original);
    ::chmod(file.c_str(), 0640);
    fs::create_symlink("map.res", dir / "link.res");
    const EditOutcome edit = deleteLines(dir / "link.res", versionOf(original), {2});
    ASSERT_TRUE(edit.done()) << edit.message;
    EXPECT_TRUE(fs::is_symlink(dir / "link.res"));
    EXPECT_EQ(readFile(file), a0 + "\r\n" + f0 + "\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(MapEditTest, WhatCannotBeEditedLeavesTheFileWhole) {
    writeFile(file, original + cut + "\r\n");
    const FileVersion read = versionOf(original + cut + "\r\n");
    // A line that does not read as a sphere has no coordinates to move.
    EXPECT_EQ(moveLines(file, read, {4}, {1, 0, 0}).status, EditOutcome::Status::Failed);
    // A line the file does not have.
    EXPECT_EQ(deleteLines(file, read, {2, 9}).status, EditOutcome::Status::Failed);
    // A change whose old bytes are not there.
    FileChange wrong;
    wrong.edits.push_back({0, "Resources     DustCloud", ""});
    EXPECT_EQ(applyChange(file, read, wrong).status, EditOutcome::Status::Changed);
    // Another program holds the file's lock: refused at once, not waited on.
    const int held = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const EditOutcome locked = deleteLines(file, read, {1});
    ::close(held);
    EXPECT_EQ(locked.status, EditOutcome::Status::Failed);
    EXPECT_FALSE(locked.message.empty());
    EXPECT_EQ(readFile(file), original + cut + "\r\n");
    EXPECT_EQ(leftovers(), 0);
}

// Moves to where a coordinate is past 2^53 are written as number text that reads back; past
// the largest double there is no such text ("inf", "nan"), so the move is refused, the file whole.
TEST_F(MapEditTest, MovesBeyondTheLargestNumberAreRefused) {
    const std::string big =
        "Resources     Asteroid,1.7976931348623157e+308,0,-1.7976931348623157e+308,"
        "Sphere,belt.dist,20,1500,3000,0,0,0,?\n";
    const std::string text = a0 + "\n" + big;
    const struct {
        std::uint64_t line;
        Offset offset;
        const char* after; // the line's coordinates, if moved
    } cases[] = {
        {1, {0x1p53, -0x1p60, 1e300}, "9007199254740992,-1152921504606846976,1e+300"},
        {2, {1e308, 0, 0}, nullptr},
        {2, {0, 0, -1e308}, nullptr},
        {1, {std::nan(""), 0, 0}, nullptr},
        {1, {0, std::numeric_limits<double>::infinity(), 0}, nullptr},
    };
    for (const auto& c : cases) {
        writeFile(file, text);
        const EditOutcome moved = moveLines(file, versionOf(text), {c.line}, c.offset);
        if (c.after) {
            ASSERT_TRUE(moved.done()) << moved.message;
            EXPECT_EQ(readFile(file), "Resources     Asteroid," + std::string(c.after) +
                                          ",Sphere,belt.dist,20,1500,3000,0,0,0,?\n" + big);
        } else {
            EXPECT_EQ(moved.status, EditOutcome::Status::Failed) << c.line;
            EXPECT_NE(moved.message.find("largest number"), std::string::npos) << moved.message;
            EXPECT_EQ(readFile(file), text);
        }
        EXPECT_EQ(leftovers(), 0);
    }
}

// Past 2^53 a double does not hold every whole number: a move whose sums the numbers cannot
// give exactly is refused, the file whole, never made to another place than asked; one they can
// give is made, the coordinates it leaves untouched kept as written.
TEST_F(MapEditTest, AMoveTheNumbersCannotCarryExactlyIsRefused) {
    const std::string tail = ",Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
    const std::string fields[] = {"9007199254740991,0,0", "9007199254740992,0,0",
                                  "9007199254740993,7,0", "0.1,-2.5,1e+16"};
    std::string text;
    for (const std::string& f : fields) {
        text += "Resources     Asteroid," + f + tail;
    }
    const struct {
        std::vector<std::uint64_t> lines;
        Offset offset;
        const char* refusal;            // part of the message; none if the move is made
        std::vector<std::string> after; // each line's coordinates once moved
    } cases[] = {
        {{1}, {1, 0, 0}, nullptr, {numberText(0x1p53) + ",0,0", fields[1], fields[2], fields[3]}},
        {{2},
         {2, 0, 0},
         nullptr,
         {fields[0], numberText(0x1p53 + 2) + ",0,0", fields[2], fields[3]}},
        {{2}, {3, 0, 0}, "would be 9007199254740995", {}},
        // The one would stay where it is, the other move onto it.
        {{1, 2}, {1, 0, 0}, "X 9007199254740992 moved by 1 would be 9007199254740993", {}},
        // Its text says more than its double holds.
        {{3}, {2, 0, 0}, "X 9007199254740993 moved by 2 would be 9007199254740995", {}},
        {{3}, {0, 5, 0}, nullptr, {fields[0], fields[1], "9007199254740993,12,0", fields[3]}},
        {{4},
         {3, 1, 2},
         nullptr,
         {fields[0], fields[1], fields[2], "3.1,-1.5," + numberText(1e16 + 2)}},
        {{4}, {1, 0, 1}, "Z 1e+16 moved by 1 would be 10000000000000001", {}},
    };
    for (const auto& c : cases) {
        writeFile(file, text);
        const EditOutcome moved = moveLines(file, versionOf(text), c.lines, c.offset);
        if (c.refusal) {
            EXPECT_EQ(moved.status, EditOutcome::Status::Failed) << c.refusal;
            EXPECT_NE(moved.message.find(c.refusal), std::string::npos) << moved.message;
            EXPECT_NE(moved.message.find("no sphere was moved"), std::string::npos)
                << moved.message;
            EXPECT_EQ(readFile(file), text);
        } else {
            ASSERT_TRUE(moved.done()) << moved.message;
            std::string expected;
            for (const std::string& f : c.after) {
                expected += "Resources     Asteroid," + f + tail;
            }
            EXPECT_EQ(readFile(file), expected);
        }
        EXPECT_EQ(leftovers(), 0);
    }
    // An offset too small to change any coordinate changes nothing, and is no error.
    writeFile(file, text);
    const EditOutcome none = moveLines(file, versionOf(text), {2}, {1, 0, 0});
    ASSERT_TRUE(none.done()) << none.message;
    EXPECT_TRUE(none.change.empty());
    EXPECT_EQ(readFile(file), text);
}

// A move writes the coordinates it changes and leaves the text of the others, however they
// are written: 1e17 plus one is 1e17, and "1e+17" stays "1e+17".
TEST_F(MapEditTest, MovesKeepTheTextOfCoordinatesTheyLeave) {
    const std::string odd =
        "Resources     Asteroid,1e+17,5,1500.0,Sphere,belt.dist,20,1500,3000,0,0,0,?\n";
    const struct {
        Offset offset;
        const char* after;
    } cases[] = {
        {{0, 1, 0}, "1e+17,6,1500.0"},
        {{0, 0, 0.5}, "1e+17,5,1500.5"},
        {{1e17, -5, 0}, "200000000000000000,0,1500.0"},
    };
    for (const auto& c : cases) {
        writeFile(file, odd);
        const EditOutcome moved = moveLines(file, versionOf(odd), {1}, c.offset);
        ASSERT_TRUE(moved.done()) << moved.message;
        EXPECT_EQ(readFile(file), "Resources     Asteroid," + std::string(c.after) +
                                      ",Sphere,belt.dist,20,1500,3000,0,0,0,?\n");
    }
}

// The file read was replaced by a pipe before the edit: refused at once, not waited on for a
// reader (an alarm ends the child should it wait).
TEST_F(MapEditTest, APipeInTheFilesPlaceIsNotWaitedOn) {
    const FileVersion read = versionOf(original);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        const EditOutcome edits[] = {
            deleteLines(file, read, {1}), moveLines(file, read, {1}, {1, 0, 0}),
            applyChange(file, read, FileChange::appending(read.size, "x"))};
        for (const EditOutcome& edit : edits) {
            if (edit.done() || edit.message.find("not a regular file") == std::string::npos) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "waited on the pipe" : "not refused");
    EXPECT_TRUE(fs::is_fifo(file));
    EXPECT_EQ(leftovers(), 0);
}

// A file that may be written but not read (mode 200) is said to be unreadable, never "not a
// regular file"; root reads any file, so as root the edits run as another user.
TEST_F(MapEditTest, AWriteOnlyFileIsSaidToBeUnreadable) {
    const std::string text = a0 + "\r\n" + f0 + "\r\n";
    writeFile(file, text);
    const FileVersion read = versionOf(text);
    constexpr uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        const EditOutcome edits[] = {
            deleteLines(file, read, {1}), moveLines(file, read, {1}, {1, 0, 0}),
            applyChange(file, read, FileChange::appending(read.size, "x"))};
        for (const EditOutcome& edit : edits) {
            if (edit.done() ||
                edit.message !=
                    file.string() +
                        ": cannot be read (Permission denied), so it cannot be edited") {
                std::fprintf(stderr, "%s\n", edit.message.c_str());
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(readFile(file), text);
    EXPECT_EQ(leftovers(), 0);
}

// A signal while an edit writes, held at each point of the write by the writer's test hook:
// the program ends by it, the file is whole (old or new, never half), no temporary is left. A
// hard-linked map is updated in place: a signal that comes meanwhile waits for the update to
// complete, whichever of the window's threads it comes to.
TEST_F(MapEditTest, ASignalWhileWritingLeavesNoTemporary) {
    const std::string edited = a0 + "\r\n" + f0 + "\r\n";
    for (const bool linked : {false, true}) {
        for (const char* point : {"finish", "commit"}) {
            for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
                writeFile(file, original);
                if (linked) {
                    fs::create_hard_link(file, dir / "link.res");
                }
                const fs::path pause = dir / "pause";
                ASSERT_EQ(::mkfifo(pause.c_str(), 0600), 0);
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    installInterruptCleanup();
                    ::setenv("TALVANE_TEST_PAUSE",
                             (std::string(point) + ":" + pause.string()).c_str(), 1);
                    std::thread([] {
                        for (;;) {
                            ::pause();
                        }
                    }).detach();
                    deleteLines(file, versionOf(original), {2});
                    ::_exit(0);
                }
                // Opened once the write waits at its point; the signal comes before it goes on.
                const int fd = ::open(pause.c_str(), O_WRONLY);
                ASSERT_GE(fd, 0);
                ::kill(child, signal);
                ::close(fd);
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                fs::remove(pause);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << point;
                const std::string now = readFile(file);
                EXPECT_TRUE(now == original || now == edited) << point;
                if (linked) {
                    EXPECT_EQ(now, std::string_view(point) == "commit" ? edited : original);
                    EXPECT_EQ(readFile(dir / "link.res"), now);
                    fs::remove(dir / "link.res");
                }
                EXPECT_EQ(leftovers(), 0) << point << " " << signal;
            }
        }
    }
}

TEST_F(MapEditTest, AWriteFailureLeavesTheFileWhole) {
    std::string big;
    for (int i = 0; i < 500; ++i) {
        big += c0 + "\r\n";
    }
    writeFile(file, big);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const EditOutcome moved = moveLines(file, versionOf(big), {1, 250, 500}, {1, 1, 1});
        ::_exit(moved.status == EditOutcome::Status::Failed &&
                        moved.message.find("File too large") != std::string::npos
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure is reported";
    EXPECT_EQ(readFile(file), big);
    EXPECT_EQ(leftovers(), 0);
}

} // namespace
