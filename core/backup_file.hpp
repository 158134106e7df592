#pragma once
// The backup file: one JSON object of store key to stored text, two-space indented, as the page would
// have written it; and reading such a file back into entries for a restore.

#include "core/key_value_store.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// What goes into the file: every entry but the remembered backup path, an empty key or an empty value.
KeyValueStore::Entries backupSnapshot(KeyValueStore::Entries entries);

// The snapshot's keys as the console shows a list of texts: ["a", "b"].
std::string snapshotKeysText(const KeyValueStore::Entries& snapshot);

// The file's text: "{}" without members, no line feed at the end.
std::string backupFileText(const KeyValueStore::Entries& snapshot);

// Why a file cannot be restored: the parse error of text that is not JSON, or a value that is no object.
struct BackupFileError {
    enum class Kind { NotJson, NotAnObject };
    Kind kind;
    std::string parseError;  // for NotJson
};

// The members of the file's object in the page's order, each value as the text to store: strings as they
// are, other values as their compact JSON text. A top-level array is no backup either.
std::expected<KeyValueStore::Entries, BackupFileError> readBackupFile(std::string_view text);

}  // namespace brindle
