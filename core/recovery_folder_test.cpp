/*
 * Runs DiskRecoveryFolder against real folders with a fake clock. A kept text must land in a new
 * file with a predictable name, and a folder that cannot be made or has been replaced must give an
 * error and leave other folders untouched. The first two tests share a fixture with a root of
 * their own; the last builds a fresh root for each case.
 */
#include "core/recovery_folder.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace brindle {
namespace {

// Read in binary, so that a zero byte or 0xFF comes back unchanged. A file that cannot be opened
// reads as empty text.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DiskRecoveryFolderTest : public ::testing::Test {
protected:
    // The process id and the test's name keep tests running at the same time apart, and the first
    // remove_all clears what an interrupted run with the same id may have left.
    void SetUp() override {
        root_ =
            std::filesystem::temp_directory_path() / ("recovery_folder_test_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

// <root>/data/recovered/, made at the first keep:
//   timeTracker_projects-2026-12-15-203045.json     the local time, not UTC
//   timeTracker_projects-2026-12-15-203045-2.json   a second text in the same second
//   timeTracker_projects-2026-12-15-203045-3.json
//   ___a_b_c-2026-12-15-203045.json                 from the key "../a/b.c"
TEST_F(DiskRecoveryFolderTest, KeepsEachTextInANewFileNamedAfterTheKeyAndTheLocalTime) {
    // Tokyo is nine hours ahead of UTC, so a name built from UTC would say 113045 instead of
    // 203045. The zone is set before the clock's moment is worked out and stays until the test
    // ends.
    const testing::ScopedTimeZone zone("Asia/Tokyo");
    // 45'500 ms past 20:30 is 45.5 seconds, and the names show 45: the half second is cut off, not
    // rounded up. The clock stands still, so the cases all fall in the same second.
    const testing::FakeClock clock(testing::localMoment(2026, 12, 15, 20, 30) + 45'500);
    const auto folder = root_ / "data" / "recovered";
    const DataFolder data(root_ / "data");
    DiskRecoveryFolder recovered(data, clock);
    struct Case {
        std::string_view key;
        std::string text;
        std::string_view file;
    };
    // The second text gives its length, 9, because a plain literal would end at the zero byte. The
    // empty text still gets a file of its own, and the last key has another stem once its dots and
    // slashes become '_', so it needs no number.
    const Case cases[] = {
        {"timeTracker_projects", "not json", "timeTracker_projects-2026-12-15-203045.json"},
        {"timeTracker_projects", std::string("[{\"id\":\0\xFF", 9), "timeTracker_projects-2026-12-15-203045-2.json"},
        {"timeTracker_projects", "", "timeTracker_projects-2026-12-15-203045-3.json"},
        {"../a/b.c", "x", "___a_b_c-2026-12-15-203045.json"},
    };
    // The order counts: -2 and -3 are due because the files of the cases before them are already
    // there.
    for (const auto& c : cases) {
        const auto kept = recovered.keep(c.key, c.text);
        ASSERT_TRUE(kept.has_value()) << kept.error();
        EXPECT_EQ(*kept, (folder / c.file).string());
        EXPECT_EQ(contents(*kept), c.text) << c.file;
    }
    // Every earlier file is still there as it was.
    EXPECT_EQ(contents(folder / cases[0].file), "not json");
    // Four texts make four files, so nothing else, such as a leftover temporary file, stays in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 4);
}

TEST_F(DiskRecoveryFolderTest, AFolderThatCannotBeMadeIsTheError) {
    // The unnamed stream closes at the end of this statement, so the file is complete before keep
    // tries to open a folder in its place.
    std::ofstream(root_ / "data") << "a file where the data folder would be";
    const testing::FakeClock clock;
    const DataFolder data(root_ / "data");
    DiskRecoveryFolder recovered(data, clock);
    const auto kept = recovered.keep("timeTracker_projects", "not json");
    ASSERT_FALSE(kept.has_value());
    // The start of the message is fixed by keep; what follows the colon is the reason from
    // folderFailureReason and is left open here.
    EXPECT_TRUE(kept.error().starts_with("cannot create the folder " + (root_ / "data" / "recovered").string() + ": "))
        << kept.error();
}

// <root>/
//   data/      recovered: what the case makes
//   outside/   notes.txt   a folder a link may lead to
TEST(DiskRecoveryFolder, ALinkOrAFileInPlaceOfTheFolderIsRefusedAndNothingIsWrittenThroughIt) {
    using testing::TempFolder;
    struct Case {
        const char* what;
        // Puts the obstacle where the folder "recovered" would be, under the root it is given.
        std::function<void(const TempFolder&)> recovered;
        std::string_view reason;
    };
    // The link that leads nowhere matters as well: creating the folder through it would make
    // outside/later, which the listing below would show.
    const Case cases[] = {
        {"a link to another folder", [](const TempFolder& root) { root.link("data/recovered", root / "outside"); },
         "Is a symbolic link, not a folder"},
        {"a link that leads nowhere",
         [](const TempFolder& root) { root.link("data/recovered", root / "outside/later"); },
         "Is a symbolic link, not a folder"},
        {"a regular file", [](const TempFolder& root) { root.file("data/recovered", "not a folder"); },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root in each round, so one case's obstacle is not in the way of the next.
        const TempFolder root;
        root.file("outside/notes.txt", "notes");
        root.folder("data");
        c.recovered(root);
        const testing::FakeClock clock;
        const DataFolder data(root / "data");
        DiskRecoveryFolder recovered(data, clock);

        const auto kept = recovered.keep("timeTracker_projects", "not json");
        ASSERT_FALSE(kept.has_value());
        EXPECT_EQ(kept.error(), "cannot create the folder " + (root / "data/recovered") + ": " + std::string(c.reason));
        // The names show that no file was added outside, and the text of notes.txt that it was not
        // overwritten.
        std::vector<std::string> outside;
        for (const auto& entry : std::filesystem::directory_iterator(root / "outside")) {
            outside.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(outside, std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(testing::contentOf(root / "outside/notes.txt"), "notes");
    }
}

}  // namespace
}  // namespace brindle
