#include "shell/file_service.hpp"

#include "core/folder_io.hpp"
#include "core/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace brindle {
namespace {

// Far above any real backup. A larger file, or one that never ends, would only fill the memory.
constexpr off_t kLargestRead = off_t{1} << 30;

std::string readFailure(const std::string& path, std::string_view error) {
    return "failed to read file as text at path: " + path + " with error: " + std::string(error);
}

std::string readFailure(const std::string& path, int code) {
    return readFailure(path, systemErrorText(code));
}

// A path's folder, open, and its last name.
struct Place {
    Descriptor folder;
    std::string name;
};

// Opens the folder of a resolved path from the root one name at a time, following no link. The scope
// checked a path without links, so a link met here was swapped in since: it is refused, never followed
// out of the scope.
std::expected<Place, int> openPlace(std::string_view resolved) {
    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return std::unexpected(errno);
    std::size_t start = 1;
    for (std::size_t slash; (slash = resolved.find('/', start)) != std::string_view::npos; start = slash + 1) {
        const std::string name(resolved.substr(start, slash - start));
        Descriptor inner(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.get() < 0) return std::unexpected(errno);
        folder = std::move(inner);
    }
    std::string name(resolved.substr(start));
    return Place{std::move(folder), name.empty() ? "." : std::move(name)};
}

std::expected<Place, std::string> locate(const PathScope& scope, const std::string& path) {
    const auto target = scope.resolve(path);
    if (!target) return std::unexpected(target.error());
    auto place = openPlace(*target);
    if (!place) return std::unexpected(openFailure(path, place.error()));
    return std::move(*place);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> FileService::readFile(const std::string& path) {
    const auto bytes = readBytes(path);
    if (!bytes) return std::unexpected(bytes.error());
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::expected<std::string, std::string> FileService::readTextFile(const std::string& path) {
    const auto bytes = readBytes(path);
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return decodeUtf8Lossy(text);
}

std::expected<void, std::string> FileService::writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return write(path, std::span(&text, 1));
}

std::expected<void, std::string> FileService::writeTextFile(const std::string& path, std::string_view text) {
    return write(path, std::span(&text, 1));
}

std::expected<void, std::string> FileService::writeTextPieces(const std::string& path,
                                                              std::span<const std::string_view> pieces) {
    return write(path, pieces);
}

std::expected<bool, std::string> FileService::exists(const std::string& path) const {
    const auto target = scope_.resolve(path);
    if (!target) return std::unexpected(target.error());
    struct stat info {};
    return ::stat(target->c_str(), &info) == 0;
}

std::expected<std::string, std::string> FileService::readBytes(const std::string& path) const {
    const auto place = locate(scope_, path);
    if (!place) return std::unexpected(place.error());
    // Opened without blocking, since a pipe with no writer would hold the open forever; only a regular file
    // is then read, where the flag changes nothing.
    const Descriptor file(
        ::openat(place->folder.get(), place->name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (file.get() < 0) return std::unexpected(openFailure(path, errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(readFailure(path, errno));
    // A folder answers as reading it would.
    if (S_ISDIR(info.st_mode)) return std::unexpected(readFailure(path, EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(openFailure(path, "not a regular file"));
    const auto tooLarge = [&] { return std::unexpected(readFailure(path, "file is larger than 1 GiB")); };
    if (info.st_size > kLargestRead) return tooLarge();
    std::string bytes;
    // Room for the last read, which finds the end.
    bytes.reserve(static_cast<std::size_t>(info.st_size) + 65536);
    for (;;) {
        // The file may grow while it is read.
        if (bytes.size() > static_cast<std::size_t>(kLargestRead)) return tooLarge();
        const std::size_t size = bytes.size();
        bytes.resize(size + 65536);
        const ssize_t got = ::read(file.get(), bytes.data() + size, 65536);
        bytes.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0) return bytes;
        if (got < 0 && errno != EINTR) return std::unexpected(readFailure(path, errno));
    }
}

std::expected<void, std::string> FileService::write(const std::string& path,
                                                    std::span<const std::string_view> pieces) const {
    const auto place = locate(scope_, path);
    if (!place) return std::unexpected(place.error());
    // A link found here is one that led nowhere when the scope resolved it.
    return replaceFileIn(place->folder.get(), place->name, pieces, path);
}

}  // namespace brindle
