#include "core/recovery_folder.hpp"

#include "core/calendar.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <unistd.h>

namespace brindle {
namespace {

// Keys are the store's own names, but one restored from a backup file may hold anything: only letters,
// digits, '_' and '-' go into the file name.
std::string fileStem(std::string_view key) {
    std::string stem(key);
    for (char& c : stem) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) c = '_';
    }
    return stem;
}

std::string systemError(std::string_view what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::expected<std::string, std::string> DiskRecoveryFolder::keep(std::string_view key, std::string_view text) {
    std::error_code folderError;
    std::filesystem::create_directories(folder_, folderError);
    if (folderError)
        return std::unexpected("cannot create the folder " + folder_.string() + ": " + folderError.message());

    const std::string stem = fileStem(key) + "-" + localStampText(clock_.nowMs());
    std::filesystem::path path;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    for (int n = 1; !file; ++n) {
        path = folder_ / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
        file.reset(std::fopen(path.c_str(), "wx"));  // never over an earlier file
        if (!file && errno != EEXIST) return std::unexpected(systemError("cannot create", path));
    }
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fflush(file.get()) != 0 ||
        ::fsync(::fileno(file.get())) != 0) {
        return std::unexpected(systemError("cannot write", path));
    }
    if (std::fclose(file.release()) != 0) return std::unexpected(systemError("cannot write", path));
    return path.string();
}

}  // namespace brindle
