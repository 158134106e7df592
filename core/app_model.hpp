#pragma once
// The application's root state: the project list, the time-entry list and the invoice list, owned here
// for the whole run. Every new list is stored at once (then a backup is scheduled); views build new lists
// and hand them in, and never change a list in place.

#include "core/backup_scheduler.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "core/record_list.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

class AppModel {
public:
    AppModel(KeyValueStore& store, BackupScheduler& backup, Background& background, Console& console);

    // Reads both lists on a worker, the seed projects and no entries standing in for what is absent or
    // unreadable; `loaded` runs on the main thread once they are in. Stored text that does not read is
    // handed to the store to keep before the list can be written over it. The page does this each time it
    // starts; a load asked while one is under way waits for that one.
    void load(std::function<void()> loaded = {});
    // Starts the page's first load before the page asks for it, so that the lists are read while the window
    // and the page are made: the next load takes what this one reads instead of reading again.
    void loadAhead();
    // Runs `then` once the lists are in: at once, unless a load is under way. Unlike load, it neither reads
    // nor takes what a load ahead read.
    void whenLoaded(std::function<void()> then);
    // Work that a load can do on the worker with the entries it read, before they are in: it answers with
    // what to do on the main thread once they are, before anyone waiting is told. The entries then in may
    // be others (the store was written in between), or the store may have read none on the worker.
    using LoadPreparation = std::function<std::function<void()>(const RecordList& timeEntries)>;
    void prepareWithEachLoad(LoadPreparation preparation);
    // The page has shown its first frame: tells whether the disclaimer opens (the stored value is not
    // exactly "true"), then writes both lists back: each is stored unless the store already holds it as it
    // stands (as read from rows that all read), and a backup is scheduled after each.
    [[nodiscard]] bool firstDisplayed();
    // After a restore replaced the store: both lists are read again and written back, then `done` runs.
    void reloadAfterRestore(std::function<void()> done = {});

    [[nodiscard]] const RecordList& projects() const { return projects_.records; }
    [[nodiscard]] const RecordList& timeEntries() const { return timeEntries_.records; }
    // Changes whenever the entry list is replaced, so views can keep what they derive from it until then.
    [[nodiscard]] std::uint64_t timeEntriesVersion() const { return timeEntriesVersion_; }
    // Take the whole new list and write it back. When both change in one action, projects go first.
    // A list with a record nested too deep to read back is refused (kTooDeepToStore): the list shown stays
    // and nothing is stored. A failed write keeps the new list shown, and is written again with the next
    // change of either list.
    KeyValueStore::Result<void> setProjects(RecordList projects);
    KeyValueStore::Result<void> setTimeEntries(RecordList timeEntries);
    // The same for a change of a few entries: `removed` leave the list and `added` follow at its end. Costs
    // what changed, not what the list holds, here and in the store.
    KeyValueStore::Result<void> changeTimeEntries(std::span<const Record* const> removed, RecordList added);

    // The invoice list: read with each load, after the other two (it is short, so on this thread), and again
    // when asked while the store holds another text than the one last read or written; the views that show
    // invoices ask as they open, and the export asks before it takes them.
    [[nodiscard]] const RecordList& invoices() const { return invoices_.records; }
    // Changes whenever the invoice list is read anew or replaced.
    [[nodiscard]] std::uint64_t invoicesVersion() const { return invoices_.version; }
    // A text that does not read gives no invoices, once it was handed to the store to keep and told on the
    // console; JSON that is no list gives none either. A store that cannot be read leaves the list as it was,
    // and its failure is the answer.
    KeyValueStore::Result<void> readInvoices();
    // Takes the whole new list and stores it; a record taken over from the list shown keeps its stored text
    // byte for byte. A list with a record nested too deep to read back is refused (kTooDeepToStore) and the
    // list shown stays. A failed write goes to the console and keeps the new list shown until the store is
    // read again.
    KeyValueStore::Result<void> setInvoices(RecordList invoices);

    // "Agree": stores the acceptance and schedules a backup; the dialog closes whatever happened.
    void acceptDisclaimer();

private:
    struct HeldList {
        RecordList records;
        // Not written back until it changes: its stored value could not be read at all (the store failed,
        // not the text), so a passing read error cannot replace the user's records; or the store could
        // not keep the text that did not read.
        bool held = false;
        // Not stored as it stands (a fallback, a list with records that did not read, text other than the
        // store would write, a write that failed): written with the next write of either list.
        bool unsaved = false;
    };
    struct InvoiceList {
        RecordList records;
        // The stored text the records stand for: none before the first read and after a failed read or write,
        // so that the next read takes the store's.
        std::optional<std::string> storedText;
        std::uint64_t version = 0;
    };
    struct Loading;
    HeldList read(KeyValueStore::ListLoad& load, std::string_view key, RecordList fallback);
    void startLoading(std::vector<std::function<void()>> waiting, bool ahead);
    void loaded(Loading& loading);
    KeyValueStore::Result<void> replace(HeldList& list, RecordList records);
    // With a change, the list stored is that change of the list stored before.
    void write(std::string_view key, HeldList& list, std::string_view failure,
               std::optional<ListChange> change = std::nullopt);
    void writeUnsaved(std::optional<ListChange> timeEntriesChange = std::nullopt);
    // Stores the list unless the store holds it as it stands, then schedules a backup as any write does.
    void writeBack(std::string_view key, HeldList& list, std::string_view failure);
    void writeBackBoth();

    KeyValueStore& store_;
    BackupScheduler& backup_;
    Background& background_;
    Console& console_;
    std::vector<LoadPreparation> preparations_;
    std::shared_ptr<Loading> loading_;  // while a load is under way
    bool loadedAhead_ = false;          // a load ahead has read the lists and no load has taken them yet
    HeldList projects_;
    HeldList timeEntries_;
    std::uint64_t timeEntriesVersion_ = 0;
    InvoiceList invoices_;
};

}  // namespace brindle
