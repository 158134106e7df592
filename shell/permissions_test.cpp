/*
 * Holds three lists of method names equal: the capability's, the one the handlers are registered
 * under, and the one the page's TypeScript declares. The registered names come from a MethodTable
 * filled by the same add functions the host uses, with fakes behind the handlers. The page's names
 * are read from the source tree by a small line scanner that follows braces. No handler is called,
 * so the fakes need no scripted answers.
 */
#include "shell/permissions.hpp"

#include "core/app_methods.hpp"
#include "core/backup_methods.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/export_methods.hpp"
#include "invoicing/invoice_methods.hpp"
#include "invoicing/logo_methods.hpp"
#include "shell/service_methods.hpp"
#include "tracking/tracker_methods.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace brindle {
namespace {

using Names = std::set<std::string, std::less<>>;

// The members of every `interface Methods { ... }` in the page's TypeScript files: the page's method table,
// the core's part and what each area adds to it.
Names pageTableMethods() {
    // The variable must name the root of the source tree, since the four folders below are looked
    // up under it.
    const std::filesystem::path source = std::getenv("BRINDLE_SOURCE_DIR");
    // Matches a quoted name at the start of a line, then a colon: `  "app.info": {` yields
    // app.info. A member written without quotes, or second on its line, is not picked up.
    const std::regex member(R"re(^\s*"([^"]+)"\s*:)re");
    Names names;
    for (const auto* folder : {"page", "core/view", "tracking/view", "invoicing/view"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
            if (entry.path().extension() != ".ts") continue;
            std::ifstream file(entry.path());
            int depth = 0;  // inside the interface's braces: 1 for its members, more inside a member's type
            for (std::string line; std::getline(file, line);) {
                // Lines outside the interface are skipped, but the heading itself goes on to the
                // brace count below, which takes depth from 0 to 1.
                if (depth == 0 && line.find("interface Methods {") == std::string::npos) continue;
                std::smatch found;
                // Depth is tested before this line's own braces are counted. A member that opens a
                // nested type is therefore still matched at depth 1, while the quoted keys on the
                // lines inside it are at depth 2 and are passed over.
                if (depth == 1 && std::regex_search(line, found, member)) names.insert(found[1]);
                // The interface's closing brace brings depth back to 0, so a later `interface
                // Methods {` in the same file is read too.
                for (const char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            }
        }
    }
    return names;
}

// The methods are registered as the host registers them, over fakes.
TEST(MainCapability, ListsEveryMethodTheApplicationRegistersAndNoOther) {
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::FakeClock clock;
    testing::InlineBackground background;
    // With no folders this scope allows no path, which is enough here because only names are
    // compared.
    PathScope scope{ScopeFolders{.home = "", .documents = "", .downloads = ""}};
    FileService fileService{scope};
    BackupLocation location{store, console};
    testing::MemorySnapshotFolder snapshots;
    testing::RecordingDesktop desktop;
    BackupRestore restore{store, location, dialogs, files, snapshots, clock, background, console, events};
    AppModel model{store, backup, background, console};
    TimeTracker tracker{model, store, clock, console, dialogs};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    InvoiceManager manager{model, store, backup, writer, dialogs, clock, console};
    EInvoiceExport eInvoices{manager, dialogs, files, console};

    MethodTable methods;
    addInfoMethod(methods);
    addDialogMethods(methods, dialogs);
    addFileMethods(methods, fileService, background);
    addBackupMethods(methods, location, restore, dialogs);
    addSnapshotMethods(methods, snapshots, desktop, dialogs, background);
    addAppMethods(methods, model);
    addTrackerMethods(methods, tracker);
    addInvoiceMethods(methods, manager);
    addEInvoiceMethods(methods, eInvoices);
    addLogoMethods(methods, logos, dialogs, background);
    CsvExports exports{model, dialogs, files, background, clock, console, events};
    addExportMethods(methods, exports);

    const auto listed = mainCapability().methods;
    const auto names = methods.names();
    // The registered names go into a set first, so the order of the add calls above does not
    // matter.
    EXPECT_EQ((Names(names.begin(), names.end())), listed);
    EXPECT_EQ(pageTableMethods(), listed);
}

}  // namespace
}  // namespace brindle
