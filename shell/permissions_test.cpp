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

#include <set>
#include <string>

namespace brindle {
namespace {

// The methods are registered as the host registers them, over fakes; app.info is the host's own.
TEST(MainCapability, ListsEveryMethodTheApplicationRegistersAndNoOther) {
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::FakeClock clock;
    testing::InlineBackground background;
    PathScope scope{ScopeFolders{.home = "", .documents = "", .downloads = ""}};
    FileService fileService{scope};
    BackupLocation location{store, console};
    testing::MemorySnapshotFolder snapshots;
    testing::RecordingDesktop desktop;
    BackupRestore restore{store, location, dialogs, files, snapshots, clock, background, console};
    AppModel model{store, backup, background, console};
    TimeTracker tracker{model, store, clock, console, dialogs};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    InvoiceManager manager{model, store, backup, writer, dialogs, clock, console};

    MethodTable methods;
    addDialogMethods(methods, dialogs);
    addFileMethods(methods, fileService, background);
    addBackupMethods(methods, location, restore, dialogs);
    addSnapshotMethods(methods, snapshots, desktop, dialogs, background);
    addAppMethods(methods, model);
    addTrackerMethods(methods, tracker);
    addInvoiceMethods(methods, manager);
    addLogoMethods(methods, logos, dialogs, background);
    CsvExports exports{model, dialogs, files, background, clock, console};
    addExportMethods(methods, exports);

    auto listed = mainCapability().methods;
    listed.erase("app.info");
    const auto names = methods.names();
    EXPECT_EQ((std::set<std::string, std::less<>>(names.begin(), names.end())), listed);
}

}  // namespace
}  // namespace brindle
