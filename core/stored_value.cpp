/*
 * Ties one JSON value in memory to its text in the store. The constructor starts from the default
 * and replaces it only when stored text parses. Both forms of update end in the first, which
 * checks the depth, changes memory, writes the store and then asks for a backup.
 */
#include "core/stored_value.hpp"

#include "core/json_text.hpp"

namespace brindle {

std::string readFailureText(std::string_view key, std::string_view error) {
    return "Error reading localStorage key \"" + std::string(key) + "\": " + std::string(error);
}

std::string writeFailureText(std::string_view key, std::string_view error) {
    return "Error setting localStorage key \"" + std::string(key) + "\": " + std::string(error);
}

StoredValue::StoredValue(KeyValueStore& store, BackupScheduler& backup, Console& console, std::string key,
                         Json fallback)
    : store_(store), backup_(backup), console_(console), key_(std::move(key)), value_(std::move(fallback)) {
    const auto text = store_.get(key_);
    if (!text) {
        readFailed(text.error());
        return;
    }
    // Absent and empty text both leave the default in place, with nothing logged.
    if (!*text || (*text)->empty()) return;
    auto parsed = parseJson(**text);
    if (!parsed) {
        readFailed(parsed.error());
        // Whether the store keeps it or not, nothing writes over it before an update.
        store_.keepUnreadable(key_, **text, Unreadable::Whole);
        return;
    }
    value_ = std::move(*parsed);
}

void StoredValue::readFailed(const std::string& error) {
    console_.error(readFailureText(key_, error));
}

KeyValueStore::Result<void> StoredValue::update(Json value) {
    // Checked before the move, so a refusal leaves memory and store untouched.
    if (!withinJsonDepth(value)) return std::unexpected(kTooDeepToStore);
    value_ = std::move(value);
    if (const auto stored = store_.set(key_, toJsonText(value_)); !stored) {
        console_.error(writeFailureText(key_, stored.error()));
        // The caller still gets success, and no backup is requested because the store did not
        // change.
        return {};
    }
    backup_.syncLocalStorageToFile();
    return {};
}

KeyValueStore::Result<void> StoredValue::update(const std::function<Json(const Json&)>& change) {
    return update(change(value_));
}

}  // namespace brindle
