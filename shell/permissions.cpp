/*
 * Builds a fixed value that names one window, "main", and the methods its page may call, grouped
 * by the part of the program that answers them. A Channel is constructed from this PermissionSet
 * together with the MethodTable that holds the handlers. The names are plain text and nothing here
 * ties them to a handler, so a misspelt one still compiles. The permissions test catches that: it
 * compares the list with the names the handlers are registered under and with the page's own
 * TypeScript table, and fails on a difference in either.
 */
#include "shell/permissions.hpp"

namespace brindle {

// A new method needs its name in three places: here, in the function that registers its handler,
// and in an `interface Methods` block of the page. A removed or renamed one has to change in all
// three as well. The names must match to the letter, while their order and grouping have no
// effect, because the test compares them as sets.
PermissionSet mainCapability() {
    return PermissionSet{
        .identifier = "main-capability",
        .description = "Capability for the main window",
        .window = "main",
        .methods =
            {
                // the shell's own harmless operations
                "app.info",
                // DialogService
                "dialog.open",
                "dialog.save",
                "dialog.message",
                "dialog.confirm",
                "dialog.ask",
                // FileService
                "fs.readFile",
                "fs.readTextFile",
                "fs.writeFile",
                "fs.writeTextFile",
                "fs.create",
                "fs.exists",
                // the application frame
                "app.load",
                "app.firstDisplayed",
                "app.acceptDisclaimer",
                "app.dataRestored",
                // the backup in the settings dialog
                "backup.savedPath",
                "backup.changeLocation",
                "backup.restore",
                // the snapshots in the settings dialog
                "snapshots.info",
                "snapshots.openFolder",
                // the time tracker
                "tracker.open",
                "tracker.selectProject",
                "tracker.navigateWeek",
                "tracker.currentWeek",
                "tracker.saveCells",
                "tracker.deleteCells",
                "tracker.addProject",
                "tracker.updateProject",
                "tracker.deleteProject",
                // the project panel and its summaries
                "tracker.renameProject",
                "tracker.editProjectSetting",
                "tracker.projectSettings",
                "tracker.projectBilling",
                "tracker.projectEInvoice",
                "tracker.currencies",
                "tracker.projectSummary",
                "tracker.projectSummaryRows",
                // the invoice manager
                "invoice.open",
                "invoice.createView",
                "invoice.periodRows",
                "invoice.generate",
                "invoice.history",
                "invoice.historyRows",
                "invoice.details",
                "invoice.advanceStatus",
                "invoice.delete",
                "invoice.savePdfAgain",
                "invoice.setHeaderBlock",
                "invoice.sellerDetails",
                "invoice.setSellerDetails",
                "invoice.exportEInvoiceXml",
                // the logo on the invoice settings tab
                "logo.state",
                "logo.upload",
                "logo.remove",
                // the CSV exports in the settings dialog
                "export.timeEntries",
                "export.invoices",
            },
    };
}

}  // namespace brindle
