#pragma once
// The settings dialog's calls for the CSV exports ("export.*"). Each asks where to save and tells the user the
// outcome in a message box before it answers; what each takes and answers is written once, in
// core/view/methods.ts.

#include "core/methods.hpp"
#include "invoicing/csv_exports.hpp"

namespace brindle {

void addExportMethods(MethodTable& methods, CsvExports& exports);

}  // namespace brindle
