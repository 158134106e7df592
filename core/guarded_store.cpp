#include "core/guarded_store.hpp"

#include "core/records.hpp"

#include <array>
#include <utility>

namespace brindle {
namespace {

// The lists as the user knows them; any other value goes by its key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kListNames = {{
    {keys::projects, "projects"},
    {keys::timeEntries, "time entries"},
    {keys::invoices, "invoices"},
}};

// "Your saved projects", "Some of your saved time entries", "Your saved "timeTracker_headerBlock"", with
// the word that stands for it: "Their" or "Its".
std::pair<std::string, std::string_view> unreadableSubject(std::string_view key, Unreadable what) {
    std::string subject = what == Unreadable::Whole ? "Your saved " : "Some of your saved ";
    for (const auto& [listKey, name] : kListNames) {
        if (listKey == key) return {subject + std::string(name), "Their"};
    }
    return {subject + "\"" + std::string(key) + "\"", what == Unreadable::Whole ? "Its" : "Their"};
}

}  // namespace

KeyValueStore::Result<void> GuardedStore::written(Result<void> outcome) {
    if (outcome) {
        failing_ = false;
    } else if (!failing_) {
        failing_ = true;
        dialogs_.message("Your changes could not be saved: " + outcome.error());
    }
    return outcome;
}

KeyValueStore::Result<void> GuardedStore::set(std::string_view key, std::string_view value) {
    return written(store_.set(key, value));
}

KeyValueStore::Result<void> GuardedStore::remove(std::string_view key) {
    return written(store_.remove(key));
}

KeyValueStore::Result<void> GuardedStore::clear() {
    return written(store_.clear());
}

KeyValueStore::Result<void> GuardedStore::writeList(std::string_view key, const RecordList& list) {
    return written(store_.setList(key, list));
}

KeyValueStore::Result<void> GuardedStore::writeListChange(std::string_view key, const RecordList& list,
                                                          const ListChange& change) {
    return written(store_.changeList(key, list, change));
}

KeyValueStore::Result<KeyValueStore::Entries> GuardedStore::replaceAll(const Entries& entries) {
    auto outcome = store_.replaceAll(entries);
    if (outcome) failing_ = false;
    return outcome;
}

bool GuardedStore::keepUnreadable(std::string_view key, std::string_view text, Unreadable what) {
    if (const auto kept = kept_.find(key); kept != kept_.end() && kept->second == text) return true;
    const auto [subject, pronoun] = unreadableSubject(key, what);
    const std::string unreadable = subject + " could not be read. " + std::string(pronoun) + " text ";
    const std::string ofKey = "the unreadable text of localStorage key \"" + std::string(key) + "\"";
    const auto path = recovered_.keep(key, text);
    if (!path) {
        console_.error("Error keeping " + ofKey + ": " + path.error());
        dialogs_.message(unreadable + "could not be kept: " + path.error());
        return false;
    }
    kept_.insert_or_assign(std::string(key), std::string(text));
    console_.warn("Kept " + ofKey + " in " + *path);
    dialogs_.message(unreadable + "was kept in " + *path + ".");
    return true;
}

}  // namespace brindle
