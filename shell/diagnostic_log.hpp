#pragma once
// The host's diagnostic log: every record goes to standard output and to one file in the user's log
// folder. The page's console never reaches it.

#include <cstdio>
#include <ctime>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace brindle {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

// "[2024-01-08][09:15:00][source][INFO] message\n", time in UTC.
std::string formatLogRecord(std::time_t when, std::string_view source, LogLevel level, std::string_view message);

class DiagnosticLog {
public:
    // A file over `sizeLimit` bytes is deleted and a new one begun; only checked here.
    static constexpr std::uintmax_t sizeLimit = 40000;

    // Creates the folder with missing parents and opens the file for appending.
    static std::expected<std::unique_ptr<DiagnosticLog>, std::string> open(const std::filesystem::path& folder,
                                                                           std::string_view fileName);

    void write(std::string_view source, LogLevel level, std::string_view message);

    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;
    ~DiagnosticLog();

private:
    explicit DiagnosticLog(std::FILE* file) : file_(file) {}
    std::FILE* file_;
    std::mutex mutex_;
};

}  // namespace brindle
