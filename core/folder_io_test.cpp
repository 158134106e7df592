/*
 * Runs the folder and write functions against real files in a temporary folder. The first two
 * tests open folders through DataFolder and compare exact error numbers, then look at the disk to
 * see that a refused open made or changed nothing. The last sends one list of pieces through both
 * writeAll and replaceFileIn and compares each file with the joined text.
 */
#include "core/folder_io.hpp"

#include "core/testing/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace brindle {
namespace {

using ::testing::IsEmpty;
using testing::TempFolder;

// <root>/
//   folder/a.txt   file   link -> folder   file-link -> file   dangling -> missing
TEST(FolderIo, AFolderIsOpenedOrMadeByNameButNeverThroughALink) {
    const TempFolder root;
    root.file("folder/a.txt", "a");
    root.file("file", "f");
    root.link("link", root / "folder");
    root.link("file-link", root / "file");
    root.link("dangling", root / "missing");
    const DataFolder data(root.path());
    struct Case {
        const char* name;
        bool make;
        int error;  // 0 when opened
        std::vector<std::string> names;
    };
    // With `make`, mkdirat answers EEXIST for a name already taken, even by a dangling link, and
    // openFolderIn goes on to open it. The open then decides: a folder succeeds, a file gives
    // ENOTDIR and a link ELOOP.
    const Case cases[] = {
        {"folder", false, 0, {"a.txt"}}, {"folder", true, 0, {"a.txt"}},
        {"missing", false, ENOENT, {}},  {"new", true, 0, {}},
        {"file", true, ENOTDIR, {}},     {"link", false, ELOOP, {}},
        {"link", true, ELOOP, {}},       {"file-link", true, ELOOP, {}},
        {"dangling", true, ELOOP, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.make ? ", made" : ""));
        const auto opened = data.open(c.name, c.make);
        ASSERT_EQ(opened ? 0 : opened.error(), c.error);
        if (opened) {
            // namesIn promises no order, so this plain comparison holds only while a case lists at
            // most one name.
            EXPECT_EQ(*namesIn(opened->get()), c.names);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(root / "new"));
    EXPECT_FALSE(std::filesystem::exists(root / "missing")) << "nothing is made where a link leads";
    EXPECT_EQ(folderFailureReason(ELOOP), "Is a symbolic link, not a folder");
    EXPECT_EQ(folderFailureReason(ENOTDIR), "Not a directory");
}

TEST(FolderIo, ADataFolderIsMadeWhenMissingAndOneThatCannotBeOpenedFailsEveryOpen) {
    const TempFolder root;
    const DataFolder made(root / "data/deeper");
    const auto inside = made.open("snapshots", true);
    ASSERT_TRUE(inside);
    EXPECT_THAT(*namesIn(inside->get()), IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(root / "data/deeper/snapshots"));

    root.file("taken", "a file where the data folder would be");
    const DataFolder taken(root / "taken");
    // The constructor failed to open the file as a folder and kept ENOTDIR, which open returns
    // before trying to make anything.
    EXPECT_EQ(taken.open("snapshots", true).error(), ENOTDIR);
    EXPECT_EQ(testing::contentOf(root / "taken"), "a file where the data folder would be");
}

// More pieces than one system call takes, empty ones among them, and pieces from one byte to far more than a
// page: the file holds them one after the other, whole, written to a descriptor or replacing a longer file.
TEST(FolderIo, ManyPiecesOfAnySizeAreWrittenWholeAndInOrder) {
    const TempFolder root;
    std::vector<std::string> texts;
    std::string joined;
    for (int i = 0; i < 2500; ++i) {
        // The test for multiples of 7 comes first, so 1001 gives an empty piece, and the
        // 70'000-byte ones fall at 1, 501, 1501 and 2001.
        const std::size_t size = i % 7 == 0 ? 0 : i % 500 == 1 ? 70'000 : static_cast<std::size_t>(i % 13 + 1);
        texts.emplace_back(size, static_cast<char>('a' + i % 26));
        joined += texts.back();
    }
    // The views point into `texts`, so they are taken once it is complete: growing the vector
    // moves its strings, and short ones keep their characters inside the string object.
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());

    const std::string direct = root / "direct";
    const Descriptor file(::open(direct.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_GE(file.get(), 0);
    EXPECT_EQ(writeAll(file.get(), pieces), 0);
    EXPECT_EQ(testing::contentOf(direct), joined);

    // The old content is 100 bytes longer, so any of its tail left behind would show up in the
    // comparison.
    const std::string replaced = root.file("replaced", std::string(joined.size() + 100, 'x'));
    const Descriptor folder(::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto outcome = replaceFileIn(folder.get(), "replaced", pieces, replaced);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(testing::contentOf(replaced), joined);
}

}  // namespace
}  // namespace brindle
