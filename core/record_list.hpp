#pragma once
// The lists the store keeps record by record. A record never changes once made, so a changed list is
// a new vector that shares every untouched record with the old one, and a store can tell what changed
// by comparing pointers.

#include "core/json.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// One record with its compact JSON text, written once when the record is made.
class Record {
public:
    explicit Record(Json value);
    // For text that is already this value's compact JSON text, such as a record read back from the store.
    Record(Json value, std::string text) : value_(std::move(value)), text_(std::move(text)) {}

    [[nodiscard]] const Json& json() const { return value_; }
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    Json value_;
    std::string text_;
};

using RecordPtr = std::shared_ptr<const Record>;
using RecordList = std::vector<RecordPtr>;

RecordPtr makeRecord(Json value);

// The compact JSON text of the whole list, byte for byte what writing the array at once would give.
std::string listText(const RecordList& list);

// Nothing when the text is not JSON or not an array. Elements of any kind become records as they are.
std::optional<RecordList> parseRecordList(std::string_view text);

}  // namespace brindle
