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
    // The folder itself may be a link (a user who keeps the data on another disk); one lock file in the
    // folder it leads to serves every path to it.
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return std::unexpected(refusal(folder, std::strerror(errno)));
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
