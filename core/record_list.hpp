#pragma once
// The lists the store keeps record by record. A record never changes once made, so a changed list is
// a new vector that shares every untouched record with the old one, and a store can tell what changed
// by comparing pointers.

#include "core/json.hpp"
#include "core/json_text.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A record sits one level inside its list, and the list's text must read back as a whole.
inline constexpr std::size_t kMaxRecordDepth = kMaxJsonDepth - 1;

class Record;
using RecordPtr = std::shared_ptr<const Record>;

// One record, kept as its JSON text. A list holds years of time entries, so a record whose text is a flat
// object (nearly all of them) is not kept parsed as well: its fields are read from the text, and its value
// is parsed the first time someone asks for it. Any other record keeps its value from the start.
class Record {
public:
    // Only readRecord makes a record of text it did not write itself.
    class TextKey {
        friend RecordPtr readRecord(std::string text);
        friend std::expected<std::optional<std::vector<RecordPtr>>, std::string> readStoredList(std::string_view text);
        TextKey() = default;
    };

    // A value nested deeper than kMaxRecordDepth is not storable: it gets no text, and no store takes a list
    // that holds it.
    explicit Record(Json value);
    Record(TextKey, std::string text, std::optional<Json> value);
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record();

    // Safe from any thread: the first call of a flat record parses its text.
    [[nodiscard]] const Json& json() const;
    [[nodiscard]] const std::string& text() const { return text_; }
    // The text escaped as the characters of a JSON string, as the backup file holds it inside a list's
    // string: escaped once when the record is made or read, so that a backup only writes it.
    [[nodiscard]] const std::string& backupText() const { return backupText_; }
    [[nodiscard]] bool storable() const { return storable_; }
    // Whether the text is a flat object (see FlatObjectReader), whose fields can be read from it directly.
    [[nodiscard]] bool flat() const { return flat_; }
    // Rises with every record made, in any thread. A list read in order and then only appended to and
    // thinned keeps its records in rising serials, so a record is found in it by bisection.
    [[nodiscard]] std::uint64_t serial() const { return serial_; }

private:
    std::string text_;
    std::string backupText_;
    mutable std::atomic<const Json*> value_{nullptr};
    std::uint64_t serial_;
    bool storable_ = true;
    bool flat_ = false;
};

using RecordList = std::vector<RecordPtr>;

RecordPtr makeRecord(Json value);

// A record of JSON text a store kept, which stays its text byte for byte. Nothing when the text is not JSON
// or nests deeper than kMaxRecordDepth.
RecordPtr readRecord(std::string text);

// The compact JSON text of the whole list, byte for byte what writing the array at once would give.
// Only for a list of storable records.
std::string listText(const RecordList& list);

[[nodiscard]] bool allStorable(std::span<const RecordPtr> records);

// A few records leave a list and `added` follow at its end: every change of a few entries is of this kind.
struct ListChange {
    std::span<const Record* const> removed;
    std::span<const RecordPtr> added;
};

// Where those of `records` that `list` holds sit in it, rising and each once. Costs a bisection per record
// while the list holds its records in rising serials, a pass over the list for one that is out of place.
std::vector<std::size_t> positionsOf(const RecordList& list, std::span<const Record* const> records);

// Removes the elements at `positions` (rising, each once) in one pass over the part of the list after the first.
template <typename T>
void eraseAt(std::vector<T>& list, std::span<const std::size_t> positions) {
    if (positions.empty()) return;
    std::size_t kept = positions.front();
    std::size_t next = 0;
    for (std::size_t i = positions.front(); i < list.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            continue;
        }
        list[kept++] = std::move(list[i]);
    }
    list.resize(kept);
}

// Nothing when the text is not JSON or not an array. Elements of any kind become records as they are.
std::optional<RecordList> parseRecordList(std::string_view text);

// The list a stored JSON text holds, every record keeping its own text byte for byte (only the space between
// records goes), so that storing the list again leaves the records nobody changed as they were. A record
// whose text is not valid UTF-8 is written anew, so that its text and its value agree. The reader's failure
// when the text is not JSON; nothing when it is JSON but no array.
std::expected<std::optional<RecordList>, std::string> readStoredList(std::string_view text);

}  // namespace brindle
