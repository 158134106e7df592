#pragma once
// The application's root state: the project list and the time-entry list, owned here for the whole
// run. Every new list is stored at once (then a backup is scheduled); views build new lists and hand
// them in, and never change a list in place.

#include "core/backup_scheduler.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "core/record_list.hpp"

#include <cstdint>

namespace brindle {

class AppModel {
public:
    AppModel(KeyValueStore& store, BackupScheduler& backup, Console& console);

    // Reads both lists, the seed projects and no entries standing in for what is absent or unreadable.
    // The page does this each time it starts.
    void load();
    // The page has shown its first frame: tells whether the disclaimer opens (the stored value is not
    // exactly "true"), then writes both lists back.
    [[nodiscard]] bool firstDisplayed();
    // After a restore replaced the store: both lists are read again and written back.
    void reloadAfterRestore();

    [[nodiscard]] const RecordList& projects() const { return projects_.records; }
    [[nodiscard]] const RecordList& timeEntries() const { return timeEntries_.records; }
    // Changes whenever the entry list is replaced, so views can keep what they derive from it until then.
    [[nodiscard]] std::uint64_t timeEntriesVersion() const { return timeEntriesVersion_; }
    // Take the whole new list and write it back. When both change in one action, projects go first.
    void setProjects(RecordList projects);
    void setTimeEntries(RecordList timeEntries);

    // "Agree": stores the acceptance and schedules a backup; the dialog closes whatever happened.
    void acceptDisclaimer();

private:
    // A list whose stored value could not be read at all (the store failed, not the text) is not
    // written back until it changes, so a passing read error cannot replace the user's records.
    struct HeldList {
        RecordList records;
        bool unread = false;
    };
    HeldList read(std::string_view key, RecordList fallback);
    void writeBack(std::string_view key, const HeldList& list, std::string_view failure);
    void writeBackBoth();

    KeyValueStore& store_;
    BackupScheduler& backup_;
    Console& console_;
    HeldList projects_;
    HeldList timeEntries_;
    std::uint64_t timeEntriesVersion_ = 0;
};

}  // namespace brindle
