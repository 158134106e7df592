#pragma once
// A JSON value bound to one store key with a default: read once when made, and on every update kept,
// stored as JSON text and followed by a backup. Failures go to the console; the value shown stays.
// Stored text that does not read is handed to the store to keep before an update can write over it.

#include "core/backup_scheduler.hpp"
#include "core/json.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace brindle {

// The console's texts for a stored value that cannot be read, or written.
[[nodiscard]] std::string readFailureText(std::string_view key, std::string_view error);
[[nodiscard]] std::string writeFailureText(std::string_view key, std::string_view error);

class StoredValue {
public:
    StoredValue(KeyValueStore& store, BackupScheduler& backup, Console& console, std::string key, Json fallback);

    [[nodiscard]] const Json& value() const { return value_; }
    // A value nested deeper than the store reads back is refused (kTooDeepToStore): the value shown stays
    // and nothing is stored. A failed write keeps the new value shown; the next update stores it whole.
    KeyValueStore::Result<void> update(Json value);
    // `change` gets the value as last shown.
    KeyValueStore::Result<void> update(const std::function<Json(const Json&)>& change);

private:
    void readFailed(const std::string& error);

    KeyValueStore& store_;
    BackupScheduler& backup_;
    Console& console_;
    std::string key_;
    Json value_;
};

}  // namespace brindle
