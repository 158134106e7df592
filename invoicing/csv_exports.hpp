#pragma once
// The two CSV exports as the user runs them, from the File menu or the settings dialog: the save dialog
// asks where, the file is built and written on a worker, and a message box tells how it went. The lists
// are taken from the application model as they are when the path is chosen; records never change, so the
// worker reads them safely while the user goes on working.

#include "core/app_model.hpp"
#include "core/platform.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace brindle {

enum class CsvExportKind { TimeEntries, Invoices };

struct CsvExportOutcome {
    enum class Kind { Exported, Cancelled, Failed };
    Kind kind = Kind::Cancelled;
    std::string path;      // where it was written
    std::size_t rows = 0;  // records written, not counting the heading row
    std::string error;     // the failure the user was shown
};

class CsvExports {
public:
    // The services must outlive this. The model reads its invoices again first when their stored text
    // changed; an invoice list the store cannot give fails the export. A file written is also told to the page
    // ("export.finished" with the kind, the path and the rows), whichever way the export was started.
    CsvExports(AppModel& model, Dialogs& dialogs, Files& files, Background& background, const Clock& clock,
               Console& console, EventSink& events);

    // `done` runs on the main thread once the export has ended, after the user was told the outcome.
    void run(CsvExportKind kind, std::function<void(CsvExportOutcome)> done);

private:
    void write(CsvExportKind kind, std::string path, const std::function<void(CsvExportOutcome)>& done);
    void fail(CsvExportKind kind, std::string error, const std::function<void(CsvExportOutcome)>& done);

    AppModel& model_;
    Dialogs& dialogs_;
    Files& files_;
    Background& background_;
    const Clock& clock_;
    Console& console_;
    EventSink& events_;
    // The next export opens where the last one was saved, for this run only: nothing of it is stored.
    std::optional<std::string> lastPath_;
};

}  // namespace brindle
