/*
 * Drives the handlers the way the page does: each call is a JSON message given to a Channel built
 * with the main window's permissions, and each answer is parsed back from text. Dialogs are
 * scripted, while the file service works on a real temporary folder. The background holds its jobs
 * until `runAll`, which lets a test look at the state before file work has run. `send` only
 * delivers a message; `call` also runs the held work and returns the reply.
 */
#include "shell/service_methods.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/reply_samples.hpp"
#include "core/testing/temp_folder.hpp"
#include "shell/identity.hpp"
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using testing::contentOf;
using testing::ManualBackground;
using testing::ScriptedDialogs;
using testing::TempFolder;

class ServiceMethodsTest : public ::testing::Test {
protected:
    ServiceMethodsTest() {
        // The members, `channel` among them, are built before this body runs, so the tests rely on
        // the channel finding methods added to the table later.
        addInfoMethod(methods);
        addDialogMethods(methods, dialogs);
        addFileMethods(methods, files, background);
    }

    // Sends one call; its reply, once given, is in `replies` under the call's id, and a result is kept as the
    // method's reply sample.
    void send(int id, const std::string& method, const Json& params) {
        const Json message{{"id", id}, {"method", method}, {"params", params}};
        // The callback may run after `send` has returned, once the held file work is done, so it
        // keeps its own copy of the method name.
        channel.receive(message.dump(), [this, method](std::string text) {
            const Json reply = Json::parse(text);
            // Each call must be answered once; a second reply would otherwise silently overwrite
            // the first in the map.
            EXPECT_FALSE(replies.contains(reply["id"].get<int>())) << "a second reply";
            if (reply["ok"] == true) testing::keepReplySample(method, reply["result"]);
            replies[reply["id"].get<int>()] = reply;
        });
    }

    // A call whose reply is given at once or after the held file work has run.
    Json call(const std::string& method, const Json& params) {
        const int id = ++lastId;
        send(id, method, params);
        // Dialog calls have been answered by now; for file calls this runs the job and then its
        // reply.
        background.runAll();
        EXPECT_TRUE(replies.contains(id)) << method;
        return replies[id];
    }

    static Json ok(const Json& result) { return Json{{"ok", true}, {"result", result}}; }
    static Json failed(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }
    // Drops the id, which differs from call to call, so that a reply can be compared with `ok` or
    // `failed`.
    static Json outcome(Json reply) {
        reply.erase("id");
        return reply;
    }

    // The order of these members matters: each is built from ones above it, the folder first, then
    // the scope over it, the file service over the scope, and the channel over the table.
    TempFolder root;
    const std::string home = root.folder("home");
    PathScope scope{ScopeFolders{.home = home, .documents = "", .downloads = ""}};
    FileService files{scope};
    ScriptedDialogs dialogs;
    ManualBackground background;
    MethodTable methods;
    Channel channel{mainCapability(), methods};
    std::map<int, Json> replies;
    int lastId = 0;
};

TEST_F(ServiceMethodsTest, DialogCallsPassTheirOptionsAndAnswers) {
    // Answers are used up in order: the first "dialog.open" gets a path, the second a cancel,
    // which must reach the page as null.
    dialogs.openAnswers = {std::optional<std::string>("/home/u/backup.json"), std::optional<std::string>{}};
    dialogs.saveAnswers = {std::unexpected(std::string("no display"))};
    dialogs.confirmAnswers = {true, false};
    const Json jsonFilter = Json::array({{{"name", "JSON Files"}, {"extensions", {"json"}}}});

    EXPECT_EQ(outcome(call("dialog.open", {{"title", "Select backup file to restore from"}, {"filters", jsonFilter}})),
              ok("/home/u/backup.json"));
    EXPECT_EQ(outcome(call("dialog.open", Json::object())), ok(nullptr));
    // Null filters count as absent and not as a wrong type, so the call reaches the dialog with an
    // empty list.
    EXPECT_EQ(outcome(call("dialog.save", {{"proposedName", "INV-001.pdf"}, {"filters", nullptr}})),
              failed("no display"));
    EXPECT_EQ(outcome(call("dialog.message", {{"text", "Saved."}})), ok(nullptr));
    // "dialog.confirm" and "dialog.ask" both end in `confirm`, so they draw on the same queue:
    // true for the first, false for the second.
    EXPECT_EQ(outcome(call("dialog.confirm", {{"text", "Restore?"}})), ok(true));
    EXPECT_EQ(outcome(call("dialog.ask", {{"text", "Really?"}})), ok(false));

    ASSERT_EQ(dialogs.openCalls.size(), 2U);
    EXPECT_EQ(dialogs.openCalls[0].title, "Select backup file to restore from");
    ASSERT_EQ(dialogs.openCalls[0].filters.size(), 1U);
    EXPECT_EQ(dialogs.openCalls[0].filters[0].name, "JSON Files");
    EXPECT_EQ(dialogs.openCalls[0].filters[0].extensions, std::vector<std::string>{"json"});
    EXPECT_EQ(dialogs.openCalls[1].title, std::nullopt);
    ASSERT_EQ(dialogs.saveCalls.size(), 1U);
    EXPECT_EQ(dialogs.saveCalls[0].proposedName, "INV-001.pdf");
    EXPECT_TRUE(dialogs.saveCalls[0].filters.empty());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Saved."});
    EXPECT_EQ(dialogs.confirmations, (std::vector<std::string>{"Restore?", "Really?"}));
}

TEST_F(ServiceMethodsTest, TheSaveChooserGetsItsOptionsAndAnswersTheChosenPath) {
    dialogs.saveAnswers = {std::optional<std::string>("/home/u/INV-001.pdf")};
    const Json pdfFilter = Json::array({{{"name", "PDF Files"}, {"extensions", {"pdf"}}}});
    EXPECT_EQ(outcome(call("dialog.save",
                           {{"title", "Save Invoice"}, {"proposedName", "INV-001.pdf"}, {"filters", pdfFilter}})),
              ok("/home/u/INV-001.pdf"));
    ASSERT_EQ(dialogs.saveCalls.size(), 1U);
    EXPECT_EQ(dialogs.saveCalls[0].title, "Save Invoice");
    ASSERT_EQ(dialogs.saveCalls[0].filters.size(), 1U);
    EXPECT_EQ(dialogs.saveCalls[0].filters[0].extensions, std::vector<std::string>{"pdf"});
}

TEST_F(ServiceMethodsTest, InfoNamesTheProductAndItsVersion) {
    EXPECT_EQ(outcome(call("app.info", Json::object())),
              ok({{"productName", identity::productName}, {"version", identity::version}}));
}

TEST_F(ServiceMethodsTest, BadParametersAreRefusedBeforeAnythingHappens) {
    const std::string path = home + "/file.txt";
    const std::string filtersText = "invalid args: `filters` must be a list of {name, extensions}";
    const std::string base64Text = "invalid args: `data` must be Base64 text";
    struct Case {
        std::string method;
        Json params;
        std::string error;
    };
    // Among the Base64 rows, "abc" is not a multiple of four long, "ab=c" has a letter after the
    // padding, "a===" has three padding characters, "ab c" holds a space, and "YQ==YQ==" is two
    // valid texts joined, with padding in the middle.
    const Case cases[] = {
        {"dialog.open", {{"title", 5}}, "invalid args: `title` must be a string or null"},
        {"dialog.open", {{"filters", "json"}}, filtersText},
        {"dialog.open", {{"filters", {{{"name", "JSON"}}}}}, filtersText},
        {"dialog.save", {{"filters", {{{"name", "JSON"}, {"extensions", {1}}}}}}, filtersText},
        {"dialog.save", {{"proposedName", Json::array()}}, "invalid args: `proposedName` must be a string or null"},
        {"dialog.message", Json::object(), "invalid args: missing required key text"},
        {"dialog.confirm", {{"text", nullptr}}, "invalid args: `text` must be a string"},
        {"fs.readFile", Json::object(), "invalid args: missing required key path"},
        {"fs.exists", {{"path", 1}}, "invalid args: `path` must be a string"},
        {"fs.writeTextFile", {{"path", path}}, "invalid args: missing required key text"},
        {"fs.writeFile", {{"path", path}, {"data", Json::array({1, 2})}}, "invalid args: `data` must be a string"},
        {"fs.writeFile", {{"path", path}, {"data", "abc"}}, base64Text},
        {"fs.writeFile", {{"path", path}, {"data", "ab=c"}}, base64Text},
        {"fs.writeFile", {{"path", path}, {"data", "a==="}}, base64Text},
        {"fs.writeFile", {{"path", path}, {"data", "ab c"}}, base64Text},
        {"fs.writeFile", {{"path", path}, {"data", "YQ==YQ=="}}, base64Text},
    };
    for (const auto& c : cases) {
        const int id = ++lastId;
        // Uses `send` and not `call`, so no background work is run and the reply found below must
        // have been given at once.
        send(id, c.method, c.params);
        ASSERT_TRUE(replies.contains(id)) << c.method << " " << c.params;
        EXPECT_EQ(outcome(replies[id]), failed(c.error)) << c.method << " " << c.params;
    }
    // No job was queued, no dialog was shown and no file was created, so each refusal came before
    // any effect.
    EXPECT_EQ(background.heldCount(), 0U);
    EXPECT_TRUE(dialogs.openCalls.empty() && dialogs.saveCalls.empty() && dialogs.messages.empty() &&
                dialogs.confirmations.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ServiceMethodsTest, FileWorkRunsInTheBackgroundAndEachCallGetsItsOwnAnswer) {
    const std::string first = home + "/first.bin";
    const std::string second = home + "/second.txt";
    // The data decodes to the four bytes 00 FF 61 62, which a text method could not carry
    // unchanged.
    send(1, "fs.writeFile", {{"path", first}, {"data", "AP9hYg=="}});
    send(2, "fs.writeTextFile", {{"path", second}, {"text", "héllo"}});
    send(3, "fs.readTextFile", {{"path", home + "/missing.txt"}});
    // Nothing is answered or written until the held work runs, which shows that the handlers do no
    // file work themselves.
    EXPECT_TRUE(replies.empty());
    EXPECT_FALSE(std::filesystem::exists(first));

    background.runAll();
    EXPECT_EQ(outcome(replies[1]), ok(nullptr));
    EXPECT_EQ(outcome(replies[2]), ok(nullptr));
    // The failed read keeps its own error and does not disturb the two writes queued before it.
    EXPECT_EQ(outcome(replies[3]), failed("failed to open file at path: " + home +
                                          "/missing.txt with error: No such file or directory (os error 2)"));
    // The length is given because the first byte is a NUL, which would end the string. The literal
    // is split so that "ab", being hex digits, is not read as part of the \xFF escape.
    EXPECT_EQ(contentOf(first), std::string("\x00\xFF"
                                            "ab",
                                            4));
    EXPECT_EQ(contentOf(second), "h\xC3\xA9llo");
}

TEST_F(ServiceMethodsTest, FileCallsReachTheFileService) {
    // A byte order mark, then JSON text with the byte FF, which is not valid UTF-8.
    const std::string bom = root.file("home/bom.json", "\xEF\xBB\xBF{\"a\":\xFF}");
    const std::string created = home + "/created.txt";
    const std::string hidden = home + "/.hidden";

    // Reading as text drops the mark and replaces FF with U+FFFD, the bytes EF BF BD, so the
    // result can travel as JSON. Reading as bytes, below, returns all ten bytes of the file
    // unchanged.
    EXPECT_EQ(outcome(call("fs.readTextFile", {{"path", bom}})), ok("{\"a\":\xEF\xBF\xBD}"));
    EXPECT_EQ(outcome(call("fs.readFile", {{"path", bom}})), ok("77u/eyJhIjr/fQ=="));
    // Empty data is valid Base64 for no bytes: it makes an empty file, which reads back as empty
    // text.
    EXPECT_EQ(outcome(call("fs.writeFile", {{"path", created}, {"data", ""}})), ok(nullptr));
    EXPECT_EQ(outcome(call("fs.readFile", {{"path", created}})), ok(""));
    // Removed so that "fs.exists" can be seen to answer false, and "fs.create" starts without a
    // file.
    std::filesystem::remove(created);
    EXPECT_EQ(outcome(call("fs.exists", {{"path", created}})), ok(false));
    EXPECT_EQ(outcome(call("fs.create", {{"path", created}})), ok(nullptr));
    EXPECT_EQ(outcome(call("fs.exists", {{"path", created}})), ok(true));
    EXPECT_EQ(std::filesystem::file_size(created), 0U);
    EXPECT_EQ(outcome(call("fs.writeTextFile", {{"path", hidden}, {"text", "x"}})),
              failed("forbidden path: " + hidden));
    // A path outside the scope is an error and not false, so the page is not told whether the file
    // exists.
    EXPECT_EQ(outcome(call("fs.exists", {{"path", hidden}})), failed("forbidden path: " + hidden));
}

}  // namespace
}  // namespace brindle
