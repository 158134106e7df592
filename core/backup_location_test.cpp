/*
 * Checks the remembered backup path against an in-memory store and a console that records its
 * lines. The tests pin the exact lines each operation writes, the silence of the last-known
 * lookup, and the fallback from the saved path to the forgotten one. Store failures are scripted
 * per key for writes and for the whole store for reads.
 */
#include "core/backup_location.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using ::testing::ElementsAre;

// Has to equal the key the location stores under, or the scripted write failure and the prepared
// entry below would miss it.
constexpr std::string_view kPathKey = "_brindle_backup_file_path";

TEST(BackupLocation, EachOperationWritesItsLineAndStoreFailuresStayOnTheConsole) {
    testing::MemoryStore store;
    testing::RecordingConsole console;
    BackupLocation location(store, console);

    EXPECT_EQ(location.getSavedFilePath(), std::nullopt);
    location.setSavedFilePath("/home/u/b.json");
    EXPECT_EQ(location.getSavedFilePath(), "/home/u/b.json");
    location.resetSyncLocation();
    EXPECT_EQ(*store.get(kPathKey), std::nullopt);
    EXPECT_THAT(console.texts(), ElementsAre("🔍 Getting saved file path: null", "🔧 Set saved file path: /home/u/b.json",
                                             "🔍 Getting saved file path: /home/u/b.json",
                                             "📁 Sync location reset, user will be prompted next time"));

    console.lines.clear();
    store.failWrites[std::string(kPathKey)] = "database is locked";
    location.setSavedFilePath("/home/u/c.json");
    // Set only after the failed write, so the two failures give one console line each, in this
    // order.
    store.failReads = "disk I/O error";
    EXPECT_EQ(location.getSavedFilePath(), std::nullopt);
    EXPECT_THAT(console.texts(),
                ElementsAre("Failed to save backup file path: database is locked", "🔍 Failed to get saved file path"));
}

TEST(BackupLocation, TheLastKnownPathOutlivesTheSavedOneQuietly) {
    testing::MemoryStore store;
    testing::RecordingConsole console;
    BackupLocation location(store, console);

    // A fresh location has neither a saved nor a forgotten path.
    EXPECT_EQ(location.lastKnownFilePath(), std::nullopt);
    location.setSavedFilePath("/home/u/b.json");
    EXPECT_EQ(location.lastKnownFilePath(), "/home/u/b.json");
    location.resetSyncLocation();
    EXPECT_EQ(location.lastKnownFilePath(), "/home/u/b.json");
    location.setSavedFilePath("/media/usb/c.json");
    EXPECT_EQ(location.lastKnownFilePath(), "/media/usb/c.json");
    ASSERT_TRUE(location.forgetSavedFilePath());
    EXPECT_EQ(location.lastKnownFilePath(), "/media/usb/c.json");
    // The store holds no path any more, so this call finds nothing to keep and must not overwrite
    // the forgotten one.
    ASSERT_TRUE(location.forgetSavedFilePath());
    EXPECT_EQ(location.lastKnownFilePath(), "/media/usb/c.json") << "forgetting nothing keeps the one before";
    // An unreadable store counts as having no saved path, so the lookup falls back to the
    // forgotten one.
    store.failReads = "disk I/O error";
    EXPECT_EQ(location.lastKnownFilePath(), "/media/usb/c.json");

    EXPECT_THAT(console.texts(), ElementsAre("🔧 Set saved file path: /home/u/b.json",
                                             "📁 Sync location reset, user will be prompted next time",
                                             "🔧 Set saved file path: /media/usb/c.json"));
}

TEST(BackupLocation, AnEmptyStoredPathNamesNoFile) {
    testing::MemoryStore store;
    testing::RecordingConsole console;
    // The entry exists but holds an empty text, unlike the missing entry in the tests above.
    store.entries = {{std::string(kPathKey), ""}};
    BackupLocation location(store, console);
    EXPECT_EQ(location.getSavedFilePath(), std::nullopt);
    EXPECT_EQ(location.lastKnownFilePath(), std::nullopt);
}

}  // namespace
}  // namespace brindle
