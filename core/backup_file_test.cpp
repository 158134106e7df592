#include "core/backup_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace brindle
