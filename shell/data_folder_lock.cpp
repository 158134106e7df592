#include "shell/data_folder_lock.hpp"

#include "shell/identity.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace brindle {
namespace {

std::string refusal(const std::filesystem::path& folder, const char* reason) {
    return "cannot lock the data folder " + folder.string() + ": " + reason;
}

}  // namespace

std::expected<std::unique_ptr<DataFolderLock>, std::string> DataFolderLock::acquire(
    const std::filesystem::path& folder) {
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        return std::unexpected("cannot create the store folder " + folder.string() + ": " + folderError.message());
    }
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0) {
        const int openError = errno;  // ENOTDIR for a link, as O_DIRECTORY is checked on the link itself
        std::error_code ignored;
        const bool linked = std::filesystem::is_symlink(folder, ignored);
        return std::unexpected(refusal(folder, linked ? "it is a symbolic link" : std::strerror(openError)));
    }
    // Close-on-exec: a child program (the web view's processes) must not keep the folder locked after
    // this process has ended.
    const int file = ::openat(directory, fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    ::close(directory);
    if (file < 0) {
        return std::unexpected(
            refusal(folder, openError == ELOOP ? "its lock file is a symbolic link" : std::strerror(openError)));
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(file);
        if (lockError == EWOULDBLOCK) {
            return std::unexpected(std::string(identity::productName) + " is already running with this data folder.");
        }
        return std::unexpected(refusal(folder, std::strerror(lockError)));
    }
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(file));
}

DataFolderLock::~DataFolderLock() {
    ::close(file_);
}

}  // namespace brindle
