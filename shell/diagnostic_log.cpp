/*
 * Formats log records and writes each one to standard output and to a file that stays open for the
 * log's lifetime. open() prepares the folder, drops an oversized file and hands back the log or an
 * error text; write() may then be called from several threads.
 */
#include "shell/diagnostic_log.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace brindle {
namespace {

// The names stand in the order of LogLevel's values, which index them; a new level needs its name
// at the same position.
std::string_view levelName(LogLevel level) {
    static constexpr std::array names{"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
    return names[static_cast<std::size_t>(level)];
}

}  // namespace

std::string formatLogRecord(std::time_t when, std::string_view source, LogLevel level, std::string_view message) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    // The stamp takes 22 characters and a terminating NUL, so 32 bytes are enough.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
    std::string record = stamp;
    record.append("[").append(source).append("][").append(levelName(level)).append("] ").append(message);
    record += '\n';
    return record;
}

std::expected<std::unique_ptr<DiagnosticLog>, std::string> DiagnosticLog::open(const std::filesystem::path& folder,
                                                                               std::string_view fileName) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected("cannot create the log folder " + folder.string() + ": " + error.message());
    const auto path = folder / fileName;
    const auto size = std::filesystem::file_size(path, error);
    // A missing file makes file_size set `error`, which skips the deletion. A file of exactly
    // 40000 bytes is kept.
    if (!error && size > sizeLimit) {
        std::filesystem::remove(path, error);
        if (error)
            return std::unexpected("cannot delete the oversized log file " + path.string() + ": " + error.message());
    }
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        return std::unexpected("cannot open the log file " + path.string() + ": " + std::strerror(errno));
    }
    return std::unique_ptr<DiagnosticLog>(new DiagnosticLog(file));
}

DiagnosticLog::~DiagnosticLog() {
    std::fclose(file_);
}

void DiagnosticLog::write(std::string_view source, LogLevel level, std::string_view message) {
    const std::string record = formatLogRecord(std::time(nullptr), source, level, message);
    // Held over both writes, so records from different threads do not mix and both outputs get
    // them in the same order.
    const std::lock_guard lock(mutex_);
    std::fwrite(record.data(), 1, record.size(), stdout);
    std::fflush(stdout);
    std::fwrite(record.data(), 1, record.size(), file_);
    // Flushed after each record, so that a crash of the program does not lose records still in the
    // buffer.
    std::fflush(file_);
}

}  // namespace brindle
