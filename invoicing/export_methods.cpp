/*
 * Registers the two CSV export calls, which differ just in the kind they pass to
 * `CsvExports::run`. The reply travels into the completion callback, so a call is answered when
 * its export ends, not when the method returns.
 */
#include "invoicing/export_methods.hpp"

#include <utility>

namespace brindle {
namespace {

std::string_view outcomeText(CsvExportOutcome::Kind kind) {
    switch (kind) {
        case CsvExportOutcome::Kind::Exported:
            return "exported";
        case CsvExportOutcome::Kind::Cancelled:
            return "cancelled";
        case CsvExportOutcome::Kind::Failed:
            break;
    }
    return "failed";
}

}  // namespace

void addExportMethods(MethodTable& methods, CsvExports& exports) {
    for (const auto& [name, kind] : {std::pair{"export.timeEntries", CsvExportKind::TimeEntries},
                                     std::pair{"export.invoices", CsvExportKind::Invoices}}) {
        // `exports` is held by reference and must outlive the table's methods; `kind` is copied.
        methods.add(name, [&exports, kind](const Json&, Reply reply) {
            exports.run(kind, [reply = std::move(reply)](CsvExportOutcome outcome) {
                reply(Json{{"outcome", outcomeText(outcome.kind)}});
            });
        });
    }
}

}  // namespace brindle
