#include "core/backup_file.hpp"

#include "core/json_text.hpp"
#include "core/records.hpp"

#include <algorithm>

namespace brindle {

KeyValueStore::Entries backupSnapshot(KeyValueStore::Entries entries) {
    std::erase_if(entries, [](const auto& entry) {
        return entry.first.empty() || entry.first == keys::backupFilePath || entry.second.empty();
    });
    return entries;
}

std::string snapshotKeysText(const KeyValueStore::Entries& snapshot) {
    std::string text = "[";
    for (const auto& [key, value] : snapshot) {
        if (text.size() > 1) text += ", ";
        appendJsonText(text, Json(key));
    }
    return text + "]";
}

std::string backupFileText(const KeyValueStore::Entries& snapshot) {
    Json file = Json::object();
    for (const auto& [key, value] : snapshot) file[key] = value;
    return toIndentedJsonText(file);
}

std::expected<KeyValueStore::Entries, BackupFileError> readBackupFile(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) return std::unexpected(BackupFileError{BackupFileError::Kind::NotJson, parsed.error()});
    if (!parsed->is_object()) return std::unexpected(BackupFileError{BackupFileError::Kind::NotAnObject, {}});
    KeyValueStore::Entries entries;
    entries.reserve(parsed->size());
    for (auto& [name, value] : parsed->items()) {
        entries.emplace_back(name, value.is_string() ? std::move(value.get_ref<std::string&>()) : toJsonText(value));
    }
    return entries;
}

}  // namespace brindle
