#include "core/folder_io.hpp"

#include "core/testing/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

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
    EXPECT_EQ(taken.open("snapshots", true).error(), ENOTDIR);
    EXPECT_EQ(testing::contentOf(root / "taken"), "a file where the data folder would be");
}

}  // namespace
}  // namespace brindle
