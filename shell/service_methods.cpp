/*
 * Registers the handlers behind "app.info", "dialog.*" and "fs.*". Each handler checks its
 * parameters first and replies with an "invalid args" error before a dialog opens or file work
 * starts. Dialog handlers then move the reply into the dialog's callback, so it is given when the
 * user answers. File handlers turn the checked parameters into a job that owns its data, run it on
 * the background and reply from the completion. The dialogs, the file service and the background
 * are held by reference, so they must outlive the method table.
 */
#include "shell/service_methods.hpp"

#include "shell/identity.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace brindle {
namespace {

using Outcome = std::expected<Json, std::string>;

// Absent and null filters both mean an empty list. Otherwise one malformed entry refuses the whole
// list, so a dialog is not shown with part of the filters the page asked for.
std::expected<std::vector<FileFilter>, std::string> filtersOf(const Json& params) {
    const auto found = params.find("filters");
    if (found == params.end() || found->is_null()) return std::vector<FileFilter>{};
    const auto wrong = std::unexpected(std::string("invalid args: `filters` must be a list of {name, extensions}"));
    if (!found->is_array()) return wrong;
    std::vector<FileFilter> filters;
    for (const Json& filter : *found) {
        // The order of these tests matters: `at` throws when the key is absent, so `contains` has
        // to come before it, and `is_object` before both.
        if (!filter.is_object() || !filter.contains("name") || !filter.at("name").is_string() ||
            !filter.contains("extensions") || !filter.at("extensions").is_array()) {
            return wrong;
        }
        FileFilter parsed{.name = filter.at("name").get<std::string>(), .extensions = {}};
        for (const Json& extension : filter.at("extensions")) {
            if (!extension.is_string()) return wrong;
            parsed.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(parsed));
    }
    return filters;
}

// Maps the three ends of a dialog to a reply: a failure becomes an error, a cancel becomes a null
// result, and a pick becomes the path as a string. The page can thus tell a cancel from a failure.
std::function<void(DialogResult)> replyWithPath(Reply reply) {
    return [reply = std::move(reply)](DialogResult result) {
        if (!result) return reply(std::unexpected(result.error()));
        reply(*result ? Json(**result) : Json(nullptr));
    };
}

std::string base64Text(std::span<const std::uint8_t> bytes) {
    // GLib allocates the text, so it must be released with g_free; the returned string is copied
    // from it before that happens.
    const std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(bytes.data(), bytes.size()), &g_free);
    return text.get();
}

// Strict, unlike the decoder, which skips whatever is not Base64.
std::expected<std::vector<std::uint8_t>, std::string> base64Bytes(const std::string& text) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Where the padding starts: the first '=', or the end of the text if there is none, as `find`
    // then gives npos and `min` picks the size.
    const std::size_t padding = std::min(text.find('='), text.size());
    // Whole groups of four, at most two characters from the first '=' on, only alphabet characters
    // before it and only '=' after. "YQ==" has padding at 2 and passes. "ab=c" fails as 'c'
    // follows the '=', "a===" as three characters remain, and "YQ==YQ==" as six do. Empty text
    // passes and gives no bytes. When there is no foreign character the search returns npos, which
    // is larger than any position, so the comparison holds.
    const bool valid = text.size() % 4 == 0 && text.size() - padding <= 2 &&
                       text.find_first_not_of(alphabet) >= padding &&
                       text.find_first_not_of('=', padding) == std::string::npos;
    if (!valid) return std::unexpected(std::string("invalid args: `data` must be Base64 text"));
    gsize length = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(text.c_str(), &length), &g_free);
    return std::vector<std::uint8_t>(bytes.get(), bytes.get() + length);
}

// Turns a file service result into a reply value, with the error text passed on as it is. A void
// success becomes null; that branch must be chosen at compile time, since there is no value to
// build a Json from.
template <typename T>
Outcome toOutcome(const std::expected<T, std::string>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    if constexpr (std::is_void_v<T>) {
        return Json(nullptr);
    } else {
        return Json(*outcome);
    }
}

// Runs `work` off the main thread and replies with its outcome on the main thread.
void offMainThread(Background& background, std::function<Outcome()> work, Reply reply) {
    // The job writes this outcome and the completion reads it. Both hold the shared pointer, so it
    // lives until the later one is done, and no lock is needed because the completion runs after
    // the job.
    auto outcome = std::make_shared<Outcome>();
    background.run([outcome, work = std::move(work)] { *outcome = work(); },
                   [outcome, reply = std::move(reply)] { reply(std::move(*outcome)); });
}

// One call's file work, made from its checked parameters on the main thread.
using FileWork = std::function<Outcome()>;
using PrepareFileWork = std::function<std::expected<FileWork, std::string>(const std::string& path, const Params&)>;

}  // namespace

void addInfoMethod(MethodTable& methods) {
    methods.add("app.info", [](const Json&, Reply reply) {
        reply(Json{{"productName", identity::productName}, {"version", identity::version}});
    });
}

void addDialogMethods(MethodTable& methods, Dialogs& dialogs) {
    methods.add("dialog.open", [&dialogs](const Json& params, Reply reply) {
        auto title = Params(params).optionalString("title");
        auto filters = filtersOf(params);
        // Both parameters are parsed before either is reported; when both are wrong the page hears
        // about the title.
        if (!title) return reply(std::unexpected(title.error()));
        if (!filters) return reply(std::unexpected(filters.error()));
        dialogs.open(OpenDialogOptions{.title = std::move(*title), .filters = std::move(*filters)},
                     replyWithPath(std::move(reply)));
    });
    methods.add("dialog.save", [&dialogs](const Json& params, Reply reply) {
        auto title = Params(params).optionalString("title");
        auto proposedName = Params(params).optionalString("proposedName");
        auto filters = filtersOf(params);
        if (!title) return reply(std::unexpected(title.error()));
        if (!proposedName) return reply(std::unexpected(proposedName.error()));
        if (!filters) return reply(std::unexpected(filters.error()));
        dialogs.save(
            SaveDialogOptions{
                .title = std::move(*title), .proposedName = std::move(*proposedName), .filters = std::move(*filters)},
            replyWithPath(std::move(reply)));
    });
    methods.add("dialog.message", [&dialogs](const Json& params, Reply reply) {
        auto text = Params(params).string("text");
        if (!text) return reply(std::unexpected(text.error()));
        dialogs.message(std::move(*text));
        // Replies as soon as `message` returns; the null carries no answer from the user.
        reply(Json(nullptr));
    });
    // The yes/no question is answered by the confirmation: the page asks none.
    for (std::string name : {"dialog.confirm", "dialog.ask"}) {
        methods.add(std::move(name), [&dialogs](const Json& params, Reply reply) {
            auto text = Params(params).string("text");
            if (!text) return reply(std::unexpected(text.error()));
            // The reply moves into the callback, so the call stays unanswered until the user
            // chooses.
            dialogs.confirm(std::move(*text), [reply = std::move(reply)](bool yes) { reply(Json(yes)); });
        });
    }
}

void addFileMethods(MethodTable& methods, FileService& files, Background& background) {
    // The shared part of the file methods: take `path`, let `prepare` check the rest, then hand
    // the job over. `prepare` runs on the main thread, so a bad parameter is answered at once and
    // starts no background work.
    const auto add = [&methods, &background](std::string name, PrepareFileWork prepare) {
        methods.add(std::move(name), [&background, prepare = std::move(prepare)](const Json& params, Reply reply) {
            const auto path = Params(params).string("path");
            if (!path) return reply(std::unexpected(path.error()));
            auto work = prepare(*path, Params(params));
            if (!work) return reply(std::unexpected(work.error()));
            offMainThread(background, std::move(*work), std::move(reply));
        });
    };
    add("fs.readFile", [&files](const std::string& path, const Params&) -> std::expected<FileWork, std::string> {
        // The job copies `path`, because the reference it was given does not last until the
        // background runs it.
        return [&files, path]() -> Outcome {
            const auto bytes = files.readFile(path);
            if (!bytes) return std::unexpected(bytes.error());
            // Encoded by hand instead of through toOutcome, which would turn the bytes into a JSON
            // array of numbers.
            return Json(base64Text(*bytes));
        };
    });
    add("fs.readTextFile", [&files](const std::string& path, const Params&) -> std::expected<FileWork, std::string> {
        return [&files, path] { return toOutcome(files.readTextFile(path)); };
    });
    add("fs.writeFile",
        [&files](const std::string& path, const Params& params) -> std::expected<FileWork, std::string> {
            const auto data = params.content("data");
            if (!data) return std::unexpected(data.error());
            // Decoded before the job is made, so bad Base64 is refused without the file being
            // touched.
            auto bytes = base64Bytes(*data);
            if (!bytes) return std::unexpected(bytes.error());
            return [&files, path, bytes = std::move(*bytes)] { return toOutcome(files.writeFile(path, bytes)); };
        });
    add("fs.writeTextFile",
        [&files](const std::string& path, const Params& params) -> std::expected<FileWork, std::string> {
            auto text = params.content("text");
            if (!text) return std::unexpected(text.error());
            return [&files, path, text = std::move(*text)] { return toOutcome(files.writeTextFile(path, text)); };
        });
    add("fs.create", [&files](const std::string& path, const Params&) -> std::expected<FileWork, std::string> {
        // Creating is writing no bytes, so it goes through the same `writeFile` as "fs.writeFile".
        return [&files, path] { return toOutcome(files.writeFile(path, {})); };
    });
    add("fs.exists", [&files](const std::string& path, const Params&) -> std::expected<FileWork, std::string> {
        return [&files, path] { return toOutcome(files.exists(path)); };
    });
}

}  // namespace brindle
