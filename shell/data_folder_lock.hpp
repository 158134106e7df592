#pragma once
// One process per data folder: an advisory lock on a file inside the folder, held while the object lives,
// so that two processes never both write the one store.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace brindle {

class DataFolderLock {
public:
    // The file inside the folder that carries the lock. It stays when the lock is released: removing it
    // would let a process that opened it just before lock a file no other process finds any more.
    static constexpr const char* fileName = "instance.lock";

    // Creates the folder with missing parents when absent, then locks it. Refused while another lock on
    // the folder is held, by any process, and when its lock file is a symbolic link: a link put in its
    // place must not have the program create or lock a file somewhere else. The folder itself may be a
    // link, as a user who keeps the data on another disk makes it.
    static std::expected<std::unique_ptr<DataFolderLock>, std::string> acquire(const std::filesystem::path& folder);

    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int file) : file_(file) {}
    int file_;
};

}  // namespace brindle
