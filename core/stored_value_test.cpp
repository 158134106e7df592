/*
 * Runs StoredValue against an in-memory store, a backup scheduler that counts requests and a
 * console that records lines. The tests cover reading at construction, the order of an update's
 * steps, a failed write and the depth limit. Each test gets fresh fakes from the fixture, and a
 * second make() on the same store acts as a restart that sees only what was stored.
 */
#include "core/stored_value.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/nested_json.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using testing::MemoryStore;
using testing::RecordingBackupScheduler;
using testing::RecordingConsole;

struct StoredValueTest : ::testing::Test {
    // The returned object holds references to the fixture's fakes, so a test can change their
    // failures after making it.
    StoredValue make() { return StoredValue(store, backup, console, std::string(keys::headerBlock), Json("")); }

    MemoryStore store;
    RecordingBackupScheduler backup;
    RecordingConsole console;
};

TEST_F(StoredValueTest, ReadsTheStoredJsonOrFallsBackToTheDefault) {
    struct Case {
        std::optional<std::string_view> stored;
        Json value;
        std::string_view console;
    };
    const Case cases[] = {
        {std::nullopt, "", ""},
        {"", "", ""},
        {R"("Acme Ltd\nMain Street 1")", "Acme Ltd\nMain Street 1", ""},
        {"Acme Ltd", "", "Error reading localStorage key \"timeTracker_headerBlock\": JSON Parse error: "},
    };
    for (const auto& c : cases) {
        // The kept texts are not cleared here, so the check after the loop covers all four cases
        // together.
        store.entries.clear();
        console.lines.clear();
        if (c.stored) store.set(keys::headerBlock, *c.stored);
        EXPECT_EQ(make().value(), c.value) << c.stored.value_or("<absent>");
        if (c.console.empty()) {
            EXPECT_TRUE(console.lines.empty());
        } else {
            ASSERT_EQ(console.lines.size(), 1u);
            // Only the start is compared, since the parser's own detail follows it.
            EXPECT_TRUE(console.lines[0].second.starts_with(c.console)) << console.lines[0].second;
        }
    }
    EXPECT_EQ(store.get(keys::headerBlock).value(), "Acme Ltd");  // the bad text waits for the next update
    using Kept = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(store.kept, (Kept{{std::string(keys::headerBlock), "Acme Ltd"}})) << "handed to the store to keep";

    // A failing read hides the text still in the store, so the default is shown and nothing more
    // is kept.
    store.failReads = "SecurityError";
    EXPECT_EQ(make().value(), "");
    EXPECT_EQ(console.texts().back(), "Error reading localStorage key \"timeTracker_headerBlock\": SecurityError");
}

TEST_F(StoredValueTest, AnUpdateKeepsStoresAndSchedulesABackup) {
    auto value = make();
    // Runs inside update(), which proves that the new text is already stored when the backup is
    // requested.
    backup.onRequest = [&] { EXPECT_EQ(store.get(keys::headerBlock).value(), R"("Acme\n\"Ltd\"")"); };
    value.update(Json("Acme\n\"Ltd\""));
    EXPECT_EQ(backup.requests, 1);
    // The next update stores different text, which the hook's expectation would reject.
    backup.onRequest = nullptr;
    value.update([](const Json& last) { return Json(last.get<std::string>() + "!"); });
    EXPECT_EQ(value.value(), "Acme\n\"Ltd\"!");
    EXPECT_EQ(store.get(keys::headerBlock).value(), R"("Acme\n\"Ltd\"!")");
    EXPECT_EQ(backup.requests, 2);
}

TEST_F(StoredValueTest, AFailedUpdateKeepsTheValueShownAndTheOldStoredText) {
    store.set(keys::headerBlock, R"("old")");
    auto value = make();
    // Set after the old text is stored, because the fake would refuse that write too.
    store.failWrites[std::string(keys::headerBlock)] = "QuotaExceededError";
    value.update(Json("new"));
    EXPECT_EQ(value.value(), "new");
    EXPECT_EQ(store.get(keys::headerBlock).value(), R"("old")");
    EXPECT_EQ(backup.requests, 0);
    EXPECT_EQ(console.texts(), std::vector<std::string>{
                                   "Error setting localStorage key \"timeTracker_headerBlock\": QuotaExceededError"});
}

// What the store could not read back is refused before it is written: the value shown stays and the
// store keeps its text. The deepest value that reads back is stored and read back as it was.
TEST_F(StoredValueTest, AValueTooDeepToReadBackIsRefused) {
    store.set(keys::headerBlock, R"("old")");
    auto value = make();
    // One level past the limit tests the boundary; 100,000 tests a value far too deep for a
    // recursive walk.
    for (const std::size_t depth : {kMaxJsonDepth + 1, std::size_t{100'000}}) {
        const auto refused = value.update(testing::nestedArrays(depth));
        ASSERT_FALSE(refused.has_value()) << depth;
        EXPECT_EQ(refused.error(), kTooDeepToStore);
        // The callback form must meet the same check, although its value exists only once the
        // callback has run.
        const auto refusedChange = value.update([&](const Json&) { return testing::nestedArrays(depth); });
        ASSERT_FALSE(refusedChange.has_value()) << depth;
    }
    EXPECT_EQ(value.value(), "old");
    EXPECT_EQ(store.get(keys::headerBlock).value(), R"("old")");
    EXPECT_EQ(backup.requests, 0);
    // A refusal is reported through the result alone, unlike a failed write, which is logged.
    EXPECT_TRUE(console.lines.empty());

    // The limit itself is allowed, and a new object must parse the stored text back to an equal
    // value.
    ASSERT_TRUE(value.update(testing::nestedArrays(kMaxJsonDepth)).has_value());
    EXPECT_EQ(make().value(), testing::nestedArrays(kMaxJsonDepth));
    EXPECT_TRUE(store.kept.empty());
}

}  // namespace
}  // namespace brindle
