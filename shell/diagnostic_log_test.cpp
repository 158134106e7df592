/*
 * Checks the exact text of a log record and what DiagnosticLog::open does with folders and files
 * on disk. The record test passes fixed Unix times, so its results do not depend on the clock. The
 * folder tests work under folder_, and those that write let the log go out of scope before reading
 * the file back.
 */
#include "shell/diagnostic_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brindle {
namespace {

namespace fs = std::filesystem;

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side out of one
        // another's folder.
        folder_ = fs::temp_directory_path() / ("brindle-log-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override {
        // This overload throws when the path does not exist, so a test must have created folder_
        // by the time it ends.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder_;
};

TEST(LogRecord, HasTheDateTimeSourceAndLevelInUtc) {
    EXPECT_EQ(formatLogRecord(1704705300, "brindle::shell", LogLevel::Info, "window opened"),
              "[2024-01-08][09:15:00][brindle::shell][INFO] window opened\n");
    EXPECT_EQ(formatLogRecord(0, "webkit", LogLevel::Error, ""), "[1970-01-01][00:00:00][webkit][ERROR] \n");
    // 86399 is the last second of the first day and 86400 the first of the next, so the pair pins
    // the date change.
    EXPECT_EQ(formatLogRecord(86399, "x", LogLevel::Warn, "w"), "[1970-01-01][23:59:59][x][WARN] w\n");
    EXPECT_EQ(formatLogRecord(86400, "x", LogLevel::Trace, "t"), "[1970-01-02][00:00:00][x][TRACE] t\n");
}

TEST_F(DiagnosticLogTest, CreatesMissingFoldersAndAppends) {
    const auto nested = folder_ / "a" / "b";
    {
        auto log = DiagnosticLog::open(nested, "Brindle Zevuvid Udevova.log");
        ASSERT_TRUE(log.has_value()) << log.error();
        (*log)->write("test", LogLevel::Debug, "first");
    }
    {
        // The first log is already destroyed, so this opens an existing file, and "first" survives
        // only if it is appended to.
        auto log = DiagnosticLog::open(nested, "Brindle Zevuvid Udevova.log");
        ASSERT_TRUE(log.has_value());
        (*log)->write("test", LogLevel::Info, "second");
    }
    const auto text = read(nested / "Brindle Zevuvid Udevova.log");
    EXPECT_NE(text.find("[test][DEBUG] first\n"), std::string::npos);
    EXPECT_NE(text.find("[test][INFO] second\n"), std::string::npos);
}

TEST_F(DiagnosticLogTest, KeepsAFileOfTheLimitAndReplacesALargerOne) {
    for (const std::uintmax_t size : {DiagnosticLog::sizeLimit, DiagnosticLog::sizeLimit + 1}) {
        fs::create_directories(folder_);
        const auto path = folder_ / "x.log";
        std::ofstream(path, std::ios::trunc) << std::string(size, 'o');
        {
            auto log = DiagnosticLog::open(folder_, "x.log");
            ASSERT_TRUE(log.has_value());
            (*log)->write("test", LogLevel::Info, "after");
        }
        const auto text = read(path);
        const bool kept = size == DiagnosticLog::sizeLimit;
        EXPECT_EQ(text.starts_with("ooo"), kept) << size;
        // A record's length does not depend on its time here, since date and time have fixed
        // widths, so time 0 gives the right size.
        EXPECT_EQ(text.size(), (kept ? size : 0) + formatLogRecord(0, "test", LogLevel::Info, "after").size());
    }
}

TEST_F(DiagnosticLogTest, ReportsAFolderThatCannotBeCreated) {
    fs::create_directories(folder_);
    // A regular file used as a parent stops folder creation even for root, which a permission bit
    // would not.
    std::ofstream(folder_ / "file") << "x";
    const auto log = DiagnosticLog::open(folder_ / "file" / "logs", "x.log");
    ASSERT_FALSE(log.has_value());
    EXPECT_NE(log.error().find("cannot create the log folder"), std::string::npos);
}

}  // namespace
}  // namespace brindle
