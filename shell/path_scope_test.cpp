#include "shell/path_scope.hpp"

#include "core/testing/temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

using testing::TempFolder;

// root/
//   home/  notes.txt  .hidden.json  .ssh/id  Documents/report.pdf  BrindleBackup/backup.json
//          link-out -> root/outside   link-file-out -> root/outside/secret.txt   link-hidden -> home/.ssh
//   docs/  (the Documents folder, outside the home folder)   outside/secret.txt   HOME/ (another folder)
//   homeextra/x   link-in -> home/Documents
class PathScopeTest : public ::testing::Test {
protected:
    PathScopeTest() {
        root.file("home/notes.txt", "n");
        root.file("home/.hidden.json");
        root.file("home/.ssh/id");
        root.file("home/Documents/report.pdf");
        root.file("home/BrindleBackup/backup.json");
        root.file("outside/secret.txt", "s");
        root.folder("docs");
        root.folder("HOME");
        root.file("homeextra/x");
        root.link("home/link-out", root / "outside");
        root.link("home/link-file-out", root / "outside/secret.txt");
        root.link("home/link-hidden", root / "home/.ssh");
        root.link("link-in", root / "home/Documents");
    }

    [[nodiscard]] ScopeFolders folders() const {
        return {.home = root / "home", .documents = root / "docs", .downloads = root / "home/Downloads"};
    }

    // Replaces {root} and {home} in a case's text.
    [[nodiscard]] std::string expand(std::string text) const {
        for (const auto& [name, value] :
             {std::pair{std::string("{root}"), root.path()}, std::pair{std::string("{home}"), root / "home"}}) {
            for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, name.size(), value);
            }
        }
        return text;
    }

    TempFolder root;
};

TEST_F(PathScopeTest, HostilePathTable) {
    const PathScope scope(folders());
    const std::string deep = [] {
        std::string names;
        for (int i = 0; i < 600; ++i) names += "folder/";
        return names;
    }();
    struct Case {
        std::string path;
        bool allowed;
        std::string opens;  // what the caller must open, when it differs from the path
    };
    const Case cases[] = {
        {"{home}", true, ""},
        {"{home}/notes.txt", true, ""},
        {"{home}/new/deeper/file.json", true, ""},
        {"{home}/Documents/report.pdf", true, ""},
        {"{home}/BrindleBackup/backup.json", true, ""},
        {"{root}/docs/letter.txt", true, ""},
        {"{root}/docs/.letter.txt", false, ""},
        {"{root}/outside/secret.txt", false, ""},
        {"/etc/passwd", false, ""},
        // a sibling whose name only starts like the home folder's
        {"{root}/homeextra/x", false, ""},
        // hidden files and folders, existing or not
        {"{home}/.ssh/id", false, ""},
        {"{home}/.hidden.json", false, ""},
        {"{home}/Documents/.new", false, ""},
        {"{home}/new/.cache/x", false, ""},
        {"{home}/.ssh/", false, ""},
        // ".." and "." in every position
        {"{home}/../outside/secret.txt", false, ""},
        {"{home}/Documents/../../outside/new.txt", false, ""},
        {"{home}/missing/../../outside/x", false, ""},
        {"{home}/Documents/../.ssh/id", false, ""},
        {"{home}/Documents/../notes.txt", true, "{home}/notes.txt"},
        {"/../../..{home}/notes.txt", true, "{home}/notes.txt"},
        {"{home}/Documents/..", true, "{home}"},
        {"{home}/./Documents/./report.pdf", true, "{home}/Documents/report.pdf"},
        {"{home}/..", false, ""},
        // links out of the scope and back in
        {"{home}/link-out/secret.txt", false, ""},
        {"{home}/link-out/new.txt", false, ""},
        {"{home}/link-file-out", false, ""},
        {"{home}/link-hidden/id", false, ""},
        {"{root}/link-in/report.pdf", true, "{home}/Documents/report.pdf"},
        {"{root}/link-in/new.pdf", true, "{home}/Documents/new.pdf"},
        {"{home}/link-out/../notes.txt", true, "{home}/notes.txt"},
        // letter case: ignored, but a folder that differs only in case is another folder here
        {"{home}/DOCUMENTS/Report.PDF", true, ""},
        {"{root}/HOME/notes.txt", false, ""},
        {"{root}/Home/notes.txt", false, ""},
        // slashes
        {"{home}/Documents/", true, "{home}/Documents"},
        {"{home}//Documents///report.pdf", true, "{home}/Documents/report.pdf"},
        // not absolute, or not whole
        {"", false, ""},
        {"notes.txt", false, ""},
        {"../home/notes.txt", false, ""},
        {std::string("{home}/notes.txt") + '\0' + "/../../outside/secret.txt", false, ""},
        // very long
        {"{home}/" + deep + "file.json", true, ""},
        {"{home}/" + std::string(5000, 'n'), true, ""},
        {"{home}/" + deep + ".hidden/file.json", false, ""},
    };
    for (const auto& c : cases) {
        const std::string path = expand(c.path);
        const auto resolved = scope.resolve(path);
        EXPECT_EQ(resolved.has_value(), c.allowed) << c.path;
        if (resolved) {
            EXPECT_EQ(*resolved, c.opens.empty() ? path : expand(c.opens)) << c.path;
        } else {
            EXPECT_EQ(resolved.error(), "forbidden path: " + path) << c.path;
        }
    }
}

TEST_F(PathScopeTest, PickedPathsAreAllowedExactlyAndOnlyForThisScope) {
    PathScope scope(folders());
    const std::string picked = root / "outside/picked.json";
    const std::string pickedInHidden = root / "home/.config/app/state.json";
    EXPECT_FALSE(scope.resolve(picked));
    EXPECT_FALSE(scope.resolve(pickedInHidden));

    scope.allowPicked(picked);
    scope.allowPicked(pickedInHidden);
    EXPECT_EQ(scope.resolve(picked), picked);
    EXPECT_EQ(scope.resolve(pickedInHidden), pickedInHidden);
    // the same place reached another way
    EXPECT_EQ(scope.resolve(root / "home/link-out/picked.json"), picked);
    // nothing beside or below it, and no other spelling of a file that does not exist
    EXPECT_FALSE(scope.resolve(root / "outside/secret.txt"));
    EXPECT_FALSE(scope.resolve(root / "outside/picked.json/x"));
    EXPECT_FALSE(scope.resolve(root / "outside/PICKED.json"));

    const PathScope laterRun(folders());
    EXPECT_EQ(laterRun.resolve(picked).error(), "forbidden path: " + picked);
}

TEST_F(PathScopeTest, MissingOrRelativeFoldersAllowNothing) {
    const PathScope scope(ScopeFolders{.home = "", .documents = "docs", .downloads = ""});
    for (const std::string& path : {std::string("/BrindleBackup/x"), root / "docs/x", root / "home/notes.txt"}) {
        EXPECT_FALSE(scope.resolve(path)) << path;
    }
}

}  // namespace
}  // namespace brindle
