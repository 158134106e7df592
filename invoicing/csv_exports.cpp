/*
 * Takes an export through its stages: the save dialog, the wait for the model to be loaded, the
 * copying of the lists, the building and writing in the background, and the report to the user and
 * the page. `run` covers the stages up to the wait and hands over to `write`, which shares one
 * block of data between the worker and the function that follows it. The callback `done` is passed
 * along from stage to stage, and success, cancelling and failure each end by calling it. Errors go
 * through `fail`, so they are logged, shown and reported in the same way.
 */
#include "invoicing/csv_exports.hpp"

#include "core/calendar.hpp"
#include "invoicing/csv_export.hpp"
#include "invoicing/invoice_calculation.hpp"

#include <memory>
#include <span>
#include <utility>

namespace brindle {
namespace {

// The views point at string literals, which live as long as the program, so a `Names` can be
// copied and kept freely.
struct Names {
    std::string_view title;
    std::string_view filePrefix;
    std::string_view one;
    std::string_view many;
    std::string_view event;  // the kind as the page's events name it
};

// A kind other than TimeEntries gets the invoice names, and `write` chooses the same way, so a new
// kind needs a branch in both.
Names namesOf(CsvExportKind kind) {
    if (kind == CsvExportKind::TimeEntries)
        return {"Export Time Entries", "time-entries-", "time entry", "time entries", "timeEntries"};
    return {"Export Invoices", "invoices-", "invoice", "invoices", "invoices"};
}

}  // namespace

CsvExports::CsvExports(AppModel& model, Dialogs& dialogs, Files& files, Background& background, const Clock& clock,
                       Console& console, EventSink& events)
    : model_(model),
      dialogs_(dialogs),
      files_(files),
      background_(background),
      clock_(clock),
      console_(console),
      events_(events) {}

void CsvExports::run(CsvExportKind kind, std::function<void(CsvExportOutcome)> done) {
    const auto names = namesOf(kind);
    SaveDialogOptions options{
        .title = std::string(names.title),
        .proposedName = std::string(names.filePrefix) + dayText(localDate(clock_.nowMs())) + ".csv",
        .filters = {{"CSV Files", {"csv"}}},
        .rememberedPath = lastPath_,
    };
    dialogs_.save(std::move(options), [this, kind, done = std::move(done)](DialogResult chosen) {
        // The answer has three states: an error, a success without a path when the user cancelled,
        // and a success with the path.
        if (!chosen) return fail(kind, chosen.error(), done);
        if (!*chosen) {
            // A default outcome already says Cancelled; no message box is shown, as the user
            // closed the dialog on purpose.
            done({});
            return;
        }
        // From the menu, the user may be quicker than the reading of a long list at start.
        model_.whenLoaded([this, kind, path = std::move(**chosen), done] { write(kind, path, done); });
    });
}

void CsvExports::write(CsvExportKind kind, std::string path, const std::function<void(CsvExportOutcome)>& done) {
    // Comes before the lists are copied and the path is remembered, so a failed read starts no
    // work and leaves `lastPath_` as it was.
    if (const auto read = model_.readInvoices(); !read) return fail(kind, read.error(), done);

    // Shared by both functions given to the background: the lists are filled in before the start,
    // the worker sets `rows` and `written`, and the second function reads those two.
    struct Work {
        RecordList projects;
        RecordList entries;
        RecordList invoices;
        std::size_t rows = 0;
        std::expected<void, std::string> written;
    };
    auto work = std::make_shared<Work>();
    work->projects = model_.projects();
    // The invoices are needed for both kinds, because a time entry's row names its invoice and may
    // take its rate; the entries matter to their own export alone.
    if (kind == CsvExportKind::TimeEntries) work->entries = model_.timeEntries();
    work->invoices = model_.invoices();
    lastPath_ = path;

    // The worker's function captures the file service and the shared data but not `this`, so it
    // leaves members such as `lastPath_` alone.
    background_.run(
        [&files = files_, kind, path, work] {
            const Json invoices = invoiceListOf(work->invoices);
            const std::string text = kind == CsvExportKind::TimeEntries
                                         ? timeEntriesCsv(work->projects, work->entries, invoices)
                                         : invoicesCsv(work->projects, invoices);
            // Counted from the records, not from line ends in the text, since a quoted cell may
            // hold line breaks of its own.
            work->rows = kind == CsvExportKind::TimeEntries ? work->entries.size() : work->invoices.size();
            work->written =
                files.writeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        },
        [this, kind, path, work, done] {
            if (!work->written) return fail(kind, work->written.error(), done);
            const auto names = namesOf(kind);
            dialogs_.message("Exported " + std::to_string(work->rows) + " " +
                             std::string(work->rows == 1 ? names.one : names.many) + " to " + path);
            events_.emit("export.finished", Json{{"kind", names.event}, {"path", path}, {"rows", work->rows}});
            done({.kind = CsvExportOutcome::Kind::Exported, .path = path, .rows = work->rows, .error = {}});
        });
}

// The message is put together before `error` is moved into the outcome; the caller gets the bare
// error, the user and the console the full sentence.
void CsvExports::fail(CsvExportKind kind, std::string error, const std::function<void(CsvExportOutcome)>& done) {
    std::string text = "Failed to export " + std::string(namesOf(kind).many) + ": " + error;
    console_.error("❌ " + text);
    dialogs_.message(text);
    done({.kind = CsvExportOutcome::Kind::Failed, .path = {}, .rows = 0, .error = std::move(error)});
}

}  // namespace brindle
