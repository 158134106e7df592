#include "shell/gtk/chooser_paths.hpp"

#include "core/testing/temp_folder.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(SavedPath, ANameWithoutExtensionGetsTheSelectedFiltersFirstOne) {
    const std::vector<FileFilter> jsonThenText = {{"JSON Files", {"json", "JSON"}}, {"Text", {"txt"}}};
    const std::vector<FileFilter> anyFile = {{"All Files", {"*"}}};
    const std::vector<FileFilter> noExtensions = {{"Nothing", {}}};
    struct Case {
        std::string chosen;
        const std::vector<FileFilter>& filters;
        std::optional<std::size_t> selected;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/ana/mybackup", jsonThenText, 0, "/home/ana/mybackup.json"},
        {"/home/ana/mybackup", jsonThenText, 1, "/home/ana/mybackup.txt"},
        {"/home/ana/mybackup", jsonThenText, std::nullopt, "/home/ana/mybackup.json"},
        {"/home/ana/Invoices/INV-202503-004", {{"PDF Files", {"pdf"}}}, 0, "/home/ana/Invoices/INV-202503-004.pdf"},
        // Any extension is the user's choice, whether the filter lists it or not.
        {"/home/ana/mybackup.json", jsonThenText, 0, "/home/ana/mybackup.json"},
        {"/home/ana/my.backup", jsonThenText, 0, "/home/ana/my.backup"},
        {"/home/ana/notes.TXT", jsonThenText, 0, "/home/ana/notes.TXT"},
        {"/home/ana/report.", jsonThenText, 0, "/home/ana/report."},
        // A dot in a folder name says nothing about the file's.
        {"/home/ana/v1.2/mybackup", jsonThenText, 0, "/home/ana/v1.2/mybackup.json"},
        // Hidden files: the leading dot starts no extension.
        {"/home/ana/.json", jsonThenText, 0, "/home/ana/.json.json"},
        {"/home/ana/.backup.json", jsonThenText, 0, "/home/ana/.backup.json"},
        // Nothing to give: no filter, a filter without extensions, or one that takes any name.
        {"/home/ana/mybackup", {}, std::nullopt, "/home/ana/mybackup"},
        {"/home/ana/mybackup", noExtensions, 0, "/home/ana/mybackup"},
        {"/home/ana/mybackup", anyFile, 0, "/home/ana/mybackup"},
        {"/home/ana/mybackup", jsonThenText, 2, "/home/ana/mybackup"},
    };
    for (const auto& [chosen, filters, selected, expected] : cases) {
        EXPECT_EQ(savedPath(chosen, filters, selected), expected) << chosen << " with filter " << selected.value_or(99);
    }
}

TEST(StartFolder, TheRememberedFolderThenDocumentsThenHomeNeverTheWorkingFolder) {
    const testing::TempFolder home;
    const std::string documents = home.folder("Documents");
    const std::string backups = home.folder("Backups");
    const std::string gone = home / "Gone";
    struct Case {
        std::optional<std::string> remembered;
        std::optional<std::string> documents;
        std::string expected;
    };
    const Case cases[] = {
        {backups + "/brindle-localStorage-backup.json", documents, backups},
        {backups + "/no-such-file.json", documents, backups},
        {gone + "/brindle-localStorage-backup.json", documents, documents},
        {std::nullopt, documents, documents},
        {std::nullopt, gone, home.path()},
        {std::nullopt, std::nullopt, home.path()},
        {gone + "/backup.json", gone, home.path()},
        // A bare or relative name would open wherever the program was started.
        {"brindle-localStorage-backup.json", documents, documents},
        {"./backup.json", documents, documents},
        {std::nullopt, ".", home.path()},
        // A file where the folder should be.
        {home.file("Plain") + "/backup.json", home.file("Documents.txt"), home.path()},
    };
    for (const auto& [remembered, documentsFolder, expected] : cases) {
        EXPECT_EQ(startFolder(remembered, documentsFolder, home.path()), expected)
            << remembered.value_or("(none)") << ", Documents " << documentsFolder.value_or("(none)");
    }
}

}  // namespace
}  // namespace brindle
