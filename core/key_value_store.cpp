#include "core/key_value_store.hpp"

namespace brindle {

KeyValueStore::Result<std::optional<RecordList>> KeyValueStore::getList(std::string_view key) {
    auto text = get(key);
    if (!text) return std::unexpected(text.error());
    if (!*text || (*text)->empty()) return std::optional<RecordList>{};
    return parseRecordList(**text);
}

KeyValueStore::Result<void> KeyValueStore::setList(std::string_view key, const RecordList& list) {
    return set(key, listText(list));
}

}  // namespace brindle
