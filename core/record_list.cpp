#include "core/record_list.hpp"

#include <algorithm>

namespace brindle {

Record::Record(Json value) : value_(std::move(value)), storable_(withinJsonDepth(value_, kMaxRecordDepth)) {
    if (storable_) text_ = toJsonText(value_);
}

RecordPtr makeRecord(Json value) { return std::make_shared<const Record>(std::move(value)); }

std::string listText(const RecordList& list) {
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

bool allStorable(const RecordList& list) {
    return std::ranges::all_of(list, [](const RecordPtr& record) { return record->storable(); });
}

std::optional<RecordList> parseRecordList(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    RecordList list;
    list.reserve(parsed->size());
    for (auto& element : parsed->get_ref<Json::array_t&>()) list.push_back(makeRecord(std::move(element)));
    return list;
}

}  // namespace brindle
