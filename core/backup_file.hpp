#pragma once
// The backup file: one JSON object of store key to stored text, two-space indented, as the page would
// have written it; and reading such a file back into entries for a restore.

#include "core/key_value_store.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// What goes into the file: every entry but the remembered backup path, an empty key or an empty value.
KeyValueStore::Entries backupSnapshot(KeyValueStore::Entries entries);

// The same for a backup reader's members.
KeyValueStore::BackupContent backupContent(KeyValueStore::BackupContent content);

// The keys as the console shows a list of texts: ["a", "b"].
std::string snapshotKeysText(std::span<const std::string> keys);

// The file's text: "{}" without members, no line feed at the end.
std::string backupFileText(const KeyValueStore::Entries& snapshot);

// The same text as pieces to write one after the other, without joining them: a list kept as records is
// written from each record's kept escaped text, and only the other values are escaped here. Holds the
// content, so the pieces stay valid while this lives.
class BackupFileText {
public:
    explicit BackupFileText(KeyValueStore::BackupContent content);
    BackupFileText(const BackupFileText&) = delete;
    BackupFileText& operator=(const BackupFileText&) = delete;

    [[nodiscard]] std::span<const std::string_view> pieces() const { return pieces_; }
    // The content's keys in its order.
    [[nodiscard]] const std::vector<std::string>& keys() const { return keys_; }
    [[nodiscard]] std::string joined() const;

private:
    KeyValueStore::BackupContent content_;
    std::vector<std::string> keys_;
    std::vector<std::string> own_;  // the texts escaped here, complete before any piece points into them
    std::vector<std::string_view> pieces_;
};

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
