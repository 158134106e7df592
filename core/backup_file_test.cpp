#include "core/backup_file.hpp"

#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace brindle {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(BackupFile, MembersComeBackInThePagesOrderWithNonStringValuesAsTheirJsonText) {
    const auto entries =
        readBackupFile(R"({"b":"x","10":"ten","2":{"a" : [1, 2.50]},"n":null,"t":true,"f":-0,"b":"y"})");
    ASSERT_TRUE(entries);
    EXPECT_THAT(*entries, ElementsAre(Pair("2", R"({"a":[1,2.5]})"), Pair("10", "ten"), Pair("b", "y"),
                                      Pair("n", "null"), Pair("t", "true"), Pair("f", "0")));
}

TEST(BackupFile, ARestoredFileIsWrittenBackInTheSameLayout) {
    const std::string text =
        "{\n  \"timeTracker_projects\": \"[{\\\"name\\\":\\\"A\\\\\\\"B\\\"}]\",\n"
        "  \"disclaimer\": \"true\"\n}";
    const auto entries = readBackupFile(text);
    ASSERT_TRUE(entries);
    EXPECT_EQ(backupFileText(*entries), text);
}

TEST(BackupFile, OnlyAnObjectIsABackup) {
    struct Case {
        std::string text;
        BackupFileError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"", BackupFileError::Kind::NotJson},           {" \n", BackupFileError::Kind::NotJson},
        {"{\"a\":", BackupFileError::Kind::NotJson},    {"{} x", BackupFileError::Kind::NotJson},
        {"\xff{}", BackupFileError::Kind::NotJson},     {"42", BackupFileError::Kind::NotAnObject},
        {"\"{}\"", BackupFileError::Kind::NotAnObject}, {"null", BackupFileError::Kind::NotAnObject},
        {"false", BackupFileError::Kind::NotAnObject},  {"[\"a\",\"b\"]", BackupFileError::Kind::NotAnObject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto entries = readBackupFile(c.text);
        ASSERT_FALSE(entries);
        EXPECT_EQ(entries.error().kind, c.kind);
        EXPECT_EQ(entries.error().parseError.empty(), c.kind == BackupFileError::Kind::NotAnObject);
    }
}

// The whole store serialised anew, as the file was always made.
std::string serialisedAnew(KeyValueStore& store) {
    return backupFileText(backupSnapshot(*store.snapshotReader()()));
}

std::string fromKeptText(KeyValueStore::BackupContent content) {
    return BackupFileText(backupContent(std::move(content))).joined();
}

bool listedAsRecords(const KeyValueStore::BackupContent& content, std::string_view key) {
    return std::ranges::any_of(content, [&](const auto& member) { return member.key == key && member.records; });
}

// Records of every kind of text a string can hold, lists changed in every way the store knows, values that are
// no list and keys the file lists first: the file written from the records' kept text is the same bytes as the
// whole store serialised anew.
TEST(BackupFile, AFileFromTheRecordsKeptTextIsTheWholeStoreSerialisedAnew) {
    const testing::TempFolder folder;
    auto store = std::move(*SqliteStore::open(folder / "store.sqlite"));
    const std::string controls{'\0', '\x01', '\x07', '\b', '\t', '\n', '\f', '\r', '\x1f', '\x7f'};
    RecordList entries = {
        makeRecord(Json{{"id", "1"}, {"description", "quote \" backslash \\ slash / " + controls}}),
        makeRecord(Json{{"id", "2"}, {"description", "Übergabe 😀 תיקון \u2028\u2029 \uFEFF"}}),
        readRecord(R"({"id":"3","lone":"\ud800 and \udfff","escaped":"\u00e9\n"})"),
        readRecord("{\"id\":\"4\",\"malformed\":\"\xff\xc3 cut \xe2\x82\"}"),
        makeRecord(Json{{"id", "5"}, {"nested", Json::array({1.5, Json{{"a", "\"b\""}}, nullptr})}}),
        makeRecord(Json("a record that is a string")),
        makeRecord(Json(-0.0)),
    };
    for (const auto& record : entries) ASSERT_TRUE(record);
    ASSERT_TRUE(store->setList(keys::timeEntries, entries));
    // Edited: one record replaced in place, one removed, one appended.
    RecordList edited = entries;
    edited[1] = makeRecord(Json{{"id", "2"}, {"description", "edited\t\"again\""}});
    ASSERT_TRUE(store->setList(keys::timeEntries, edited));
    const Record* removed = edited[3].get();
    const RecordList added = {makeRecord(Json{{"id", "6"}, {"description", std::string("tab\there\x02")}})};
    RecordList changed = edited;
    changed.erase(changed.begin() + 3);
    changed.push_back(added[0]);
    ASSERT_TRUE(store->changeList(keys::timeEntries, changed, {std::span(&removed, 1), added}));
    ASSERT_TRUE(store->setList(keys::projects, RecordList{}));
    // Values that are no list, a list kept as plain text, keys that come first in the file, and what it leaves out.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"zeta", "plain \"text\" " + controls},
             {"7", "seven"},
             {"ключ\t\"", "значение \xff"},
             {"0", "zero"},
             {keys::invoices.data(), R"([{"id":"i1","timeEntryIds":["1","2"]}])"},
             {keys::backupFilePath.data(), "/left/out.json"},
             {"empty", ""}}) {
        ASSERT_TRUE(store->set(key, value));
    }

    const auto content = *store->backupReader()();
    EXPECT_TRUE(listedAsRecords(content, keys::timeEntries));
    EXPECT_TRUE(listedAsRecords(content, keys::projects));
    EXPECT_FALSE(listedAsRecords(content, keys::invoices));
    EXPECT_EQ(fromKeptText(content), serialisedAnew(*store));

    // Read back as at start, the lists are known by their records again.
    store.reset();
    store = std::move(*SqliteStore::open(folder / "store.sqlite"));
    ASSERT_TRUE(store->getList(keys::timeEntries));
    const auto reopened = *store->backupReader()();
    EXPECT_TRUE(listedAsRecords(reopened, keys::timeEntries));
    EXPECT_EQ(fromKeptText(reopened), serialisedAnew(*store));
}

// A reader asked for before a write runs after it, as the sync's worker may: it gives the store as the write
// left it, not the records it knew when asked.
TEST(BackupFile, AReaderThatRunsAfterAWriteGivesTheStoreAsWritten) {
    const testing::TempFolder folder;
    auto store = std::move(*SqliteStore::open(folder / "store.sqlite"));
    const RecordList before = {makeRecord(Json{{"id", "1"}}), makeRecord(Json{{"id", "2"}})};
    ASSERT_TRUE(store->setList(keys::timeEntries, before));
    const auto read = store->backupReader();
    const RecordList after = {before[0], makeRecord(Json{{"id", "3 \"new\""}})};
    ASSERT_TRUE(store->setList(keys::timeEntries, after));

    const auto content = *read();
    EXPECT_EQ(fromKeptText(content), serialisedAnew(*store));
    EXPECT_NE(fromKeptText(content).find(R"(3 \\\"new\\\")"), std::string::npos);
}

// A change that removes the oldest and the newest record while a reader still holds the list the store knew:
// the held reader gives the store as changed, and so does a reader asked after it, which takes the known list.
TEST(BackupFile, AChangeWhileAReaderHoldsTheKnownListLeavesEveryReaderWithTheStoreAsChanged) {
    const testing::TempFolder folder;
    auto store = std::move(*SqliteStore::open(folder / "store.sqlite"));
    const RecordList entries = {makeRecord(Json{{"id", "oldest"}}), makeRecord(Json{{"id", "middle"}}),
                                makeRecord(Json{{"id", "newest"}})};
    ASSERT_TRUE(store->setList(keys::timeEntries, entries));
    const auto held = store->backupReader();
    const std::array<const Record*, 2> removed = {entries.front().get(), entries.back().get()};
    const RecordList added = {makeRecord(Json{{"id", "added"}})};
    ASSERT_TRUE(store->changeList(keys::timeEntries, {entries[1], added[0]}, {removed, added}));

    const auto later = *store->backupReader()();
    EXPECT_TRUE(listedAsRecords(later, keys::timeEntries));
    for (const auto& content : {*held(), later}) {
        const std::string text = fromKeptText(content);
        EXPECT_EQ(text, serialisedAnew(*store));
        EXPECT_EQ(text.find("oldest"), std::string::npos);
        EXPECT_EQ(text.find("newest"), std::string::npos);
        EXPECT_NE(text.find("added"), std::string::npos);
    }
}

}  // namespace
}  // namespace brindle
