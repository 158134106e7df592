/*
 * Keeps three record lists in memory and in step with a key-value store. A load reads projects and
 * time entries on the background worker into a Loading; loaded() then installs them, reads the
 * invoices and runs the callbacks. Those two lists carry a held and an unsaved flag: read() sets
 * them, a change makes the list unsaved and no longer held, and write() stores only a list in that
 * state. Invoices are tracked by their stored text instead. Nothing here locks: the worker's task
 * is handed only its Loading, and the model's members stay with the main thread.
 */
#include "core/app_model.hpp"

#include "core/records.hpp"
#include "core/stored_value.hpp"

#include <utility>

namespace brindle {
namespace {

constexpr std::string_view kProjectsFailure = "Error saving projects to localStorage:";
constexpr std::string_view kTimeEntriesFailure = "Error saving time entries to localStorage:";

}  // namespace

// A load under way: its reads, and who waits for them.
struct AppModel::Loading {
    std::unique_ptr<KeyValueStore::ListLoad> projects;
    std::unique_ptr<KeyValueStore::ListLoad> timeEntries;
    std::vector<std::function<void()>> waiting;
    bool ahead = false;
    std::vector<std::function<void()>> afterwards;  // of whenLoaded
    // Copied from the model, so one registered while the worker runs cannot disturb its loop; it
    // first takes part in the next load.
    std::vector<LoadPreparation> preparations;
    std::vector<std::function<void()>> prepared;  // what the preparations left for the main thread
};

AppModel::AppModel(KeyValueStore& store, BackupScheduler& backup, Background& background, Console& console)
    : store_(store), backup_(backup), background_(background), console_(console) {}

// When take() fails, the fallback is marked held so that it is not written over what the store
// could not give. Otherwise held means that the store did not keep the unreadable text, and
// unsaved that the stored form differs: a rate stored as 1.50 reads well but is due to be written
// as 1.5.
AppModel::HeldList AppModel::read(KeyValueStore::ListLoad& load, std::string_view key, RecordList fallback) {
    auto stored = load.take();
    if (!stored) return {std::move(fallback), true};
    const auto what = stored->records ? Unreadable::SomeRecords : Unreadable::Whole;
    const bool kept = stored->unreadable.empty() || store_.keepUnreadable(key, stored->unreadable, what);
    return {stored->records ? std::move(*stored->records) : std::move(fallback), !kept, !stored->asStored};
}

void AppModel::load(std::function<void()> loaded) {
    if (loading_) {
        // Queued even when empty: a waiting entry is how loaded() knows that a load ahead was
        // joined and its lists are taken.
        loading_->waiting.push_back(std::move(loaded));
    } else if (std::exchange(loadedAhead_, false)) {
        if (loaded) loaded();
    } else {
        startLoading({std::move(loaded)}, false);
    }
}

void AppModel::loadAhead() {
    if (!loading_ && !loadedAhead_) startLoading({}, true);
}

void AppModel::whenLoaded(std::function<void()> then) {
    if (loading_) {
        loading_->afterwards.push_back(std::move(then));
    } else {
        then();
    }
}

void AppModel::prepareWithEachLoad(LoadPreparation preparation) {
    preparations_.push_back(std::move(preparation));
}

void AppModel::startLoading(std::vector<std::function<void()>> waiting, bool ahead) {
    loading_ = std::make_shared<Loading>(Loading{store_.loadList(keys::projects),
                                                 store_.loadList(keys::timeEntries),
                                                 std::move(waiting),
                                                 ahead,
                                                 {},
                                                 preparations_,
                                                 {}});
    // loading_ must be set before this, because a Background may run both steps at once and the
    // second clears it. Each step holds its own pointer, which keeps the Loading alive after that.
    background_.run(
        [loading = loading_] {
            loading->projects->read();
            loading->timeEntries->read();
            if (const RecordList* entries = loading->timeEntries->readRecords()) {
                for (const auto& prepare : loading->preparations) loading->prepared.push_back(prepare(*entries));
            }
        },
        [this, loading = loading_] { this->loaded(*loading); });
}

void AppModel::loaded(Loading& loading) {
    projects_ = read(*loading.projects, keys::projects, seedProjects());
    timeEntries_ = read(*loading.timeEntries, keys::timeEntries, {});
    ++timeEntriesVersion_;
    (void)readInvoices();  // a store that cannot be read leaves the invoices shown; readers that tell of it ask again
    // Cleared before the callbacks run, so that one calling load() does not join this finished
    // load and whenLoaded() runs at once.
    loading_.reset();
    for (const auto& prepared : loading.prepared) prepared();
    // Nobody joined the load ahead: the page's first load is still to come and takes these lists.
    loadedAhead_ = loading.ahead && loading.waiting.empty();
    for (auto& waiting : loading.waiting) {
        if (waiting) waiting();
    }
    for (auto& then : loading.afterwards) then();
}

bool AppModel::firstDisplayed() {
    const auto accepted = store_.get(keys::disclaimer);
    // A failed read, an absent value and "TRUE" alike open it.
    const bool disclaimerOpens = !accepted || *accepted != "true";
    writeBackBoth();
    return disclaimerOpens;
}

void AppModel::reloadAfterRestore(std::function<void()> done) {
    loadedAhead_ = false;  // what was read ahead is older than the restore
    load([this, done = std::move(done)] {
        writeBackBoth();
        if (done) done();
    });
}

KeyValueStore::Result<void> AppModel::setProjects(RecordList projects) {
    return replace(projects_, std::move(projects));
}

KeyValueStore::Result<void> AppModel::setTimeEntries(RecordList timeEntries) {
    auto replaced = replace(timeEntries_, std::move(timeEntries));
    if (replaced) ++timeEntriesVersion_;
    return replaced;
}

KeyValueStore::Result<void> AppModel::changeTimeEntries(std::span<const Record* const> removed, RecordList added) {
    if (!allStorable(added)) return std::unexpected(kTooDeepToStore);
    // Only a list the store holds as it stands can be stored by its change.
    const bool whole = timeEntries_.held || timeEntries_.unsaved;
    RecordList& records = timeEntries_.records;
    // With a, b, c in the list, b removed and d added, the position is 1, the erase leaves a, c
    // and the append gives a, c, d.
    const auto positions = positionsOf(records, removed);
    RecordList leaving;  // alive until the store has let go of them too
    leaving.reserve(positions.size());
    for (const auto position : positions) leaving.push_back(records[position]);
    eraseAt(records, positions);
    records.insert(records.end(), added.begin(), added.end());
    timeEntries_.held = false;
    // Set before the write, which skips a list without it. If the write fails it stays set, and
    // the next change then stores the whole list.
    timeEntries_.unsaved = true;
    ++timeEntriesVersion_;
    writeUnsaved(whole ? std::nullopt : std::optional<ListChange>(ListChange{removed, added}));
    return {};
}

KeyValueStore::Result<void> AppModel::replace(HeldList& list, RecordList records) {
    if (!allStorable(records)) return std::unexpected(kTooDeepToStore);
    // A change lifts the hold and marks the list unsaved; writeUnsaved then also retries the other
    // list if its last write failed.
    list = {std::move(records), false, true};
    writeUnsaved();
    return {};
}

KeyValueStore::Result<void> AppModel::readInvoices() {
    auto text = store_.get(keys::invoices);
    if (!text) {
        invoices_.storedText.reset();
        return std::unexpected(text.error());
    }
    std::string stored = std::move(*text).value_or("");
    // Without a remembered text this is never equal, so after a failed read or write the store's
    // text is parsed again even if it is unchanged.
    if (stored == invoices_.storedText) return {};
    RecordList records;
    if (!stored.empty()) {
        if (auto read = readStoredList(stored); !read) {
            console_.error(readFailureText(keys::invoices, read.error()));
            // Whether the store keeps it or not, nothing writes over it before the user changes the list.
            store_.keepUnreadable(keys::invoices, stored, Unreadable::Whole);
        } else if (*read) {
            records = std::move(**read);
        }
    }
    // The text is remembered even when it did not read, so reading it again neither reports it nor
    // hands it over twice.
    invoices_ = {std::move(records), std::move(stored), invoices_.version + 1};
    return {};
}

KeyValueStore::Result<void> AppModel::setInvoices(RecordList invoices) {
    if (!allStorable(invoices)) return std::unexpected(kTooDeepToStore);
    invoices_.records = std::move(invoices);
    ++invoices_.version;
    if (const auto stored = store_.setList(keys::invoices, invoices_.records); !stored) {
        console_.error(writeFailureText(keys::invoices, stored.error()));
        invoices_.storedText.reset();
        return {};
    }
    // The next readInvoices() finds this text equal and skips parsing; any other text in the store
    // just causes a fresh read.
    invoices_.storedText = listText(invoices_.records);
    backup_.syncLocalStorageToFile();
    return {};
}

void AppModel::acceptDisclaimer() {
    if (const auto stored = store_.set(keys::disclaimer, "true"); !stored) {
        console_.error("Error saving disclaimer acceptance: " + stored.error());
        return;
    }
    backup_.syncLocalStorageToFile();
}

void AppModel::write(std::string_view key, HeldList& list, std::string_view failure, std::optional<ListChange> change) {
    if (list.held || !list.unsaved) return;
    const auto stored = change ? store_.changeList(key, list.records, *change) : store_.setList(key, list.records);
    if (!stored) {
        console_.error(std::string(failure) + " " + stored.error());
        return;
    }
    list.unsaved = false;
    backup_.syncLocalStorageToFile();
}

void AppModel::writeUnsaved(std::optional<ListChange> timeEntriesChange) {
    write(keys::projects, projects_, kProjectsFailure);
    // Without a change, as when setProjects retries entries that failed earlier, the whole entry
    // list is stored.
    write(keys::timeEntries, timeEntries_, kTimeEntriesFailure, timeEntriesChange);
}

void AppModel::writeBack(std::string_view key, HeldList& list, std::string_view failure) {
    if (list.held) return;
    if (list.unsaved) {
        write(key, list, failure);
    } else {
        // The store holds the list as it stands: storing it again would change nothing, and with a million
        // entries would hold up the main thread at start while it compared them. The backup follows all the same.
        backup_.syncLocalStorageToFile();
    }
}

void AppModel::writeBackBoth() {
    writeBack(keys::projects, projects_, kProjectsFailure);
    writeBack(keys::timeEntries, timeEntries_, kTimeEntriesFailure);
}

}  // namespace brindle
