#pragma once
// An in-memory KeyValueStore for unit tests, in insertion order, with scripted failures.

#include "core/key_value_store.hpp"

#include <map>
#include <string>
#include <vector>

namespace brindle::testing {

class MemoryStore final : public KeyValueStore {
public:
    Result<std::optional<std::string>> get(std::string_view key) override {
        if (failReads) return std::unexpected(failReads.value());
        for (const auto& [k, v] : entries) {
            if (k == key) return std::optional<std::string>(v);
        }
        return std::optional<std::string>{};
    }
    Result<void> set(std::string_view key, std::string_view value) override {
        if (auto failure = failWrites.find(std::string(key)); failure != failWrites.end()) {
            return std::unexpected(failure->second);
        }
        for (auto& [k, v] : entries) {
            if (k == key) {
                v = std::string(value);
                return {};
            }
        }
        entries.emplace_back(std::string(key), std::string(value));
        return {};
    }
    Result<void> remove(std::string_view key) override {
        if (auto failure = failWrites.find(std::string(key)); failure != failWrites.end()) {
            return std::unexpected(failure->second);
        }
        std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
        return {};
    }
    Result<std::size_t> count() override { return entries.size(); }
    Result<std::optional<std::string>> key(std::size_t index) override {
        if (index >= entries.size()) return std::optional<std::string>{};
        return std::optional<std::string>(entries[index].first);
    }
    Result<void> clear() override {
        entries.clear();
        return {};
    }
    // Holds on to every unreadable text handed over, as a store that keeps them would.
    bool keepUnreadable(std::string_view key, std::string_view text, Unreadable) override {
        kept.emplace_back(std::string(key), std::string(text));
        return true;
    }

protected:
    Result<void> writeList(std::string_view key, const RecordList& list) override {
        listWrites.emplace_back("whole");
        return set(key, listText(list));
    }
    Result<void> writeListChange(std::string_view key, const RecordList& list, const ListChange&) override {
        listWrites.emplace_back("change");
        return set(key, listText(list));
    }

public:
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> listWrites;                    // "whole" or "change" for each record list written
    std::vector<std::pair<std::string, std::string>> kept;  // key -> unreadable text handed over
    std::map<std::string, std::string> failWrites;          // key -> failure text for set/remove
    std::optional<std::string> failReads;                   // every get fails with this text
};

}  // namespace brindle::testing
