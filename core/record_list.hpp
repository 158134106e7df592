#pragma once
// The lists the store keeps record by record. A record never changes once made, so a changed list is
// a new vector that shares every untouched record with the old one, and a store can tell what changed
// by comparing pointers.

#include "core/json.hpp"
#include "core/json_text.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A record sits one level inside its list, and the list's text must read back as a whole.
inline constexpr std::size_t kMaxRecordDepth = kMaxJsonDepth - 1;

// One record with its compact JSON text, written once when the record is made.
class Record {
public:
    // A value nested deeper than kMaxRecordDepth is not storable: it gets no text, and no store takes a list
    // that holds it.
    explicit Record(Json value);
    // For text that is already this value's compact JSON text, such as a record read back from the store.
    Record(Json value, std::string text) : value_(std::move(value)), text_(std::move(text)) {}

    [[nodiscard]] const Json& json() const { return value_; }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] bool storable() const { return storable_; }

private:
    Json value_;
    bool storable_ = true;
    std::string text_;
};

using RecordPtr = std::shared_ptr<const Record>;
using RecordList = std::vector<RecordPtr>;

RecordPtr makeRecord(Json value);

// The compact JSON text of the whole list, byte for byte what writing the array at once would give.
// Only for a list of storable records.
std::string listText(const RecordList& list);

[[nodiscard]] bool allStorable(const RecordList& list);

// Nothing when the text is not JSON or not an array. Elements of any kind become records as they are.
std::optional<RecordList> parseRecordList(std::string_view text);

}  // namespace brindle
