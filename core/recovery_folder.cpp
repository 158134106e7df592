#include "core/recovery_folder.hpp"

#include "core/calendar.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string systemError(std::string_view what, const std::filesystem::path& path, int code) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(code);
}

}  // namespace

std::expected<std::string, std::string> DiskRecoveryFolder::keep(std::string_view key, std::string_view text) {
    const auto folderPath = data_.path() / "recovered";
    const auto folder = data_.open("recovered", true);
    if (!folder) {
        return std::unexpected("cannot create the folder " + folderPath.string() + ": " +
                               folderFailureReason(folder.error()));
    }

    const std::string stem = fileStem(key) + "-" + localStampText(clock_.nowMs());
    std::filesystem::path path;
    Descriptor file(-1);
    for (int n = 1; file.get() < 0; ++n) {
        const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
        path = folderPath / name;
        // Never over an earlier file, nor through a link in its place.
        file = Descriptor(
            ::openat(folder->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0 && errno != EEXIST) return std::unexpected(systemError("cannot create", path, errno));
    }
    if (const int code = writeAll(file.get(), text)) return std::unexpected(systemError("cannot write", path, code));
    if (::fsync(file.get()) != 0 || file.close() != 0) return std::unexpected(systemError("cannot write", path, errno));
    syncFolder(folder->get());
    return path.string();
}

}  // namespace brindle
