#pragma once
// The settings dialog's calls for the CSV exports ("export.*"). Each asks where to save and tells the
// user the outcome in a message box before it answers.
//
// export.timeEntries  {} -> {outcome: "exported" | "cancelled" | "failed"}
// export.invoices     {} -> {outcome: "exported" | "cancelled" | "failed"}

#include "core/methods.hpp"
#include "invoicing/csv_exports.hpp"

namespace brindle {

void addExportMethods(MethodTable& methods, CsvExports& exports);

}  // namespace brindle
