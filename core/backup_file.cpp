/*
 * Turns store entries into the text of a backup file and parses such a text back into entries.
 * Content is first filtered by one shared rule. It is then written either through a whole JSON
 * object or as a sequence of string views that reuses each record's escaped text; both routes must
 * yield the same bytes. Reading refuses text that does not parse or whose top level is no object.
 */
#include "core/backup_file.hpp"

#include "core/json_text.hpp"
#include "core/records.hpp"

#include <algorithm>

namespace brindle {

namespace {

constexpr std::string_view kBetweenRecords = ",";

bool leftOut(std::string_view key, bool emptyValue) {
    return key.empty() || key == keys::backupFilePath || emptyValue;
}

}  // namespace

KeyValueStore::Entries backupSnapshot(KeyValueStore::Entries entries) {
    std::erase_if(entries, [](const auto& entry) { return leftOut(entry.first, entry.second.empty()); });
    return entries;
}

KeyValueStore::BackupContent backupContent(KeyValueStore::BackupContent content) {
    // A list's text is never empty: it has its brackets.
    std::erase_if(content,
                  [](const auto& member) { return leftOut(member.key, !member.records && member.text.empty()); });
    return content;
}

std::string snapshotKeysText(std::span<const std::string> keys) {
    std::string text = "[";
    for (const auto& key : keys) {
        // A size above 1 means a key already follows the bracket; even an empty key adds its two
        // quotes.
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

BackupFileText::BackupFileText(KeyValueStore::BackupContent content) : content_(std::move(content)) {
    // The file's object lists its members in the page's order, and a repeated key keeps its first place and
    // its last value, as setting the members of an object one by one does.
    std::vector<const KeyValueStore::BackupMember*> members;
    for (const auto& member : content_) {
        // Taken before duplicates are merged, so a repeated key is listed here each time it
        // occurs.
        keys_.push_back(member.key);
        // Swapping the pointer in place keeps the first position with the last value: b=1, a=2,
        // b=3 leaves b=3, a=2 before the sort.
        const auto same = std::ranges::find_if(members, [&](const auto* kept) { return kept->key == member.key; });
        if (same == members.end()) {
            members.push_back(&member);
        } else {
            *same = &member;
        }
    }
    // Must be stable, so keys that inPageOrder does not rank against each other stay in content
    // order.
    std::ranges::stable_sort(members, [](const auto* a, const auto* b) { return inPageOrder(a->key, b->key); });

    // Each member's opening, its escaped text when it is no list of records, and its closing; then the pieces.
    own_.reserve(2 * members.size() + 1);
    for (const auto* member : members) {
        std::string& opening = own_.emplace_back(own_.empty() ? "{\n  \"" : ",\n  \"");
        appendJsonStringContent(opening, member->key);
        opening += "\": \"";
        if (member->records) {
            opening += '[';
            own_.emplace_back("]\"");
        } else {
            std::string& value = own_.emplace_back();
            appendJsonStringContent(value, member->text);
            value += '"';
        }
    }
    own_.emplace_back(members.empty() ? "{}" : "\n}");

    std::size_t count = own_.size();
    // An upper bound: n records need n pieces and n-1 commas. A list of two records plus one plain
    // member reserves 5+4=9 and fills 8.
    for (const auto* member : members) count += member->records ? 2 * member->records->size() : 0;
    pieces_.reserve(count);
    // Walks own_ in the order it was filled, two texts per member, which leaves exactly the
    // closing one for the last piece.
    auto next = own_.begin();
    for (const auto* member : members) {
        pieces_.emplace_back(*next++);
        if (member->records) {
            const auto& records = *member->records;
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (i > 0) pieces_.push_back(kBetweenRecords);
                pieces_.emplace_back(records[i]->backupText());
            }
        }
        pieces_.emplace_back(*next++);
    }
    pieces_.emplace_back(*next);
}

std::string BackupFileText::joined() const {
    std::size_t size = 0;
    for (const auto piece : pieces_) size += piece.size();
    std::string text;
    text.reserve(size);
    for (const auto piece : pieces_) text += piece;
    return text;
}

std::expected<KeyValueStore::Entries, BackupFileError> readBackupFile(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) return std::unexpected(BackupFileError{BackupFileError::Kind::NotJson, parsed.error()});
    if (!parsed->is_object()) return std::unexpected(BackupFileError{BackupFileError::Kind::NotAnObject, {}});
    KeyValueStore::Entries entries;
    entries.reserve(parsed->size());
    for (auto& [name, value] : parsed->items()) {
        // The string can be moved out because parsed is discarded on return. A non-string is
        // stored as its JSON text, so 2.50 becomes 2.5.
        entries.emplace_back(name, value.is_string() ? std::move(value.get_ref<std::string&>()) : toJsonText(value));
    }
    return entries;
}

}  // namespace brindle
