/*
 * Turns JSON into immutable shared records, joins their texts back into a list, and finds records
 * within a list. A record starts either from a value, which is written out as text, or from text
 * that is kept as it stands; a flat one holds no parsed value until json() is first called.
 * Reading a stored list pairs each parsed value with the slice of text it came from, so untouched
 * records can be written back unchanged. Serials from one process-wide counter let positionsOf
 * bisect instead of scanning.
 */
#include "core/record_list.hpp"

#include "core/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

namespace brindle {
namespace {

// Only distinct, rising numbers matter, and no other memory is published through the counter, so a
// relaxed increment is enough.
std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> made{0};
    return made.fetch_add(1, std::memory_order_relaxed);
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of each element of a JSON array text that is known to read, without the space around it.
std::vector<std::string_view> elementTexts(std::string_view array) {
    // The scan checks nothing itself and leans on the text having parsed. For `[1, "a,b"]` the
    // bracket raises the depth to 1, `1` is cut at the first comma, the comma within quotes is
    // passed over, and the result is `1` and `"a,b"`.
    std::vector<std::string_view> elements;
    std::size_t depth = 0;  // open arrays and objects, the list's own included
    bool inString = false;
    std::optional<std::size_t> start;  // of the element being read
    std::size_t end = 0;               // just after its last character so far
    for (std::size_t i = 0; i < array.size(); ++i) {
        const char c = array[i];
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                end = i + 1;
            }
            continue;
        }
        if (isJsonSpace(c)) continue;
        // Only at the list's own level do a comma and a closing bracket end an element; deeper
        // down they belong to it. `start` is unset here when the list is empty.
        if (depth == 1 && (c == ',' || c == ']')) {
            if (start) elements.push_back(array.substr(*start, end - *start));
            start.reset();
            if (c == ']') depth = 0;
            continue;
        }
        // The list's own opening bracket is met at depth 0 and so never starts an element.
        if (depth == 1 && !start) start = i;
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
        end = i + 1;
    }
    return elements;
}

// Years of records are each kept escaped as well, so each takes only the room it needs: a quote or a backslash
// takes one more byte, and the rare text that needs more grows and is then cut to size.
std::string escapedForBackup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + static_cast<std::size_t>(
                                      std::ranges::count_if(text, [](char c) { return c == '"' || c == '\\'; })));
    // Noted after the reserve, which may give more than asked. A different capacity later means
    // the text outgrew the count, as when line breaks between members have to be escaped.
    const std::size_t reserved = escaped.capacity();
    appendJsonStringContent(escaped, text);
    if (escaped.capacity() != reserved) escaped.shrink_to_fit();
    return escaped;
}

}  // namespace

// The depth is measured before the value is moved from. A value that is too deep keeps empty text
// and is not flat, so it is stored below and json() never tries to parse that empty text.
Record::Record(Json value) : serial_(nextSerial()), storable_(withinJsonDepth(value, kMaxRecordDepth)) {
    if (storable_) {
        text_ = toJsonText(value);
        backupText_ = escapedForBackup(text_);
        flat_ = isFlatObject(text_);
    }
    if (!flat_) value_.store(new Json(std::move(value)), std::memory_order_release);
}

// text_ is declared before backupText_ and so is filled before it is escaped. Passing no value
// marks the record flat, so the caller must have checked the text with isFlatObject.
Record::Record(TextKey, std::string text, std::optional<Json> value)
    : text_(std::move(text)), backupText_(escapedForBackup(text_)), serial_(nextSerial()), flat_(!value) {
    if (value) value_.store(new Json(std::move(*value)), std::memory_order_release);
}

Record::~Record() {
    delete value_.load(std::memory_order_acquire);
}

const Json& Record::json() const {
    if (const Json* kept = value_.load(std::memory_order_acquire)) return *kept;
    // Only a flat record gets here, and flat text is always JSON.
    auto parsed = std::make_unique<Json>(*parseJson(text_, kMaxRecordDepth));
    const Json* expected = nullptr;
    // Several threads may parse at once, but only the first to replace the null keeps its value,
    // and release() hands that one to value_. The others free their own copy and return the
    // winner's, so the address json() gives stays the same for the record's life.
    if (value_.compare_exchange_strong(expected, parsed.get(), std::memory_order_acq_rel)) return *parsed.release();
    return *expected;  // another thread parsed it first
}

RecordPtr makeRecord(Json value) {
    return std::make_shared<const Record>(std::move(value));
}

RecordPtr readRecord(std::string text) {
    if (isFlatObject(text)) return std::make_shared<const Record>(Record::TextKey{}, std::move(text), std::nullopt);
    auto value = parseJson(text, kMaxRecordDepth);
    if (!value) return nullptr;
    return std::make_shared<const Record>(Record::TextKey{}, std::move(text), std::move(*value));
}

std::string listText(const RecordList& list) {
    // Two brackets and a comma per record, one byte too many for a list that is not empty: texts
    // of 3 and 4 bytes reserve 11 and fill 10.
    std::size_t size = 2;
    for (const auto& record : list) size += record->text().size() + 1;
    std::string text;
    text.reserve(size);
    text += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += ',';
        text += list[i]->text();
    }
    text += ']';
    return text;
}

bool allStorable(std::span<const RecordPtr> records) {
    return std::ranges::all_of(records, [](const RecordPtr& record) { return record->storable(); });
}

std::vector<std::size_t> positionsOf(const RecordList& list, std::span<const Record* const> records) {
    std::vector<std::size_t> positions;
    positions.reserve(records.size());
    for (const Record* record : records) {
        // Bisection by serial, which finds the record when the serials rise and lands anywhere when not.
        std::size_t low = 0;
        std::size_t high = list.size();
        // With serials 5, 9, 12 and 9 wanted, middle 1 lowers `high` to 1, then middle 0 raises
        // `low` to 1, where the record is.
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (list[middle]->serial() < record->serial()) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        // The pointer decides, not the serial, so a wrong landing in an unordered list is noticed
        // and the whole list is searched. A record found neither way is left out.
        if (low == list.size() || list[low].get() != record) {
            const auto at =
                std::ranges::find_if(list, [&](const RecordPtr& element) { return element.get() == record; });
            if (at == list.end()) continue;
            low = static_cast<std::size_t>(at - list.begin());
        }
        positions.push_back(low);
    }
    std::ranges::sort(positions);
    // Sorting puts repeats side by side, which unique needs, and gives the rising order eraseAt
    // requires.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

std::optional<RecordList> parseRecordList(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    RecordList list;
    list.reserve(parsed->size());
    // Each record's text is written anew from its value, so the spacing of the input is lost,
    // unlike in readStoredList.
    for (auto& element : parsed->get_ref<Json::array_t&>()) list.push_back(makeRecord(std::move(element)));
    return list;
}

std::expected<std::optional<RecordList>, std::string> readStoredList(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->is_array()) return std::optional<RecordList>{};
    auto& values = parsed->get_ref<Json::array_t&>();
    // Both sequences follow the array's order, so texts[i] is the source of values[i]; the loop
    // relies on their counts being equal.
    const auto texts = elementTexts(text);
    RecordList list;
    list.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string own(texts[i]);
        if (decodeUtf8Lossy(own) != own) {
            list.push_back(makeRecord(std::move(values[i])));
        } else if (isFlatObject(own)) {
            list.push_back(std::make_shared<const Record>(Record::TextKey{}, std::move(own), std::nullopt));
        } else {
            list.push_back(std::make_shared<const Record>(Record::TextKey{}, std::move(own), std::move(values[i])));
        }
    }
    return list;
}

}  // namespace brindle
