/*
 * Answers dialog requests from a script file on disk and logs what was asked. An open, save or
 * confirm request is first appended to the log, then the next answer of its kind is taken off the
 * script, and finally that answer is posted to the main loop. A message is only logged, since it
 * has no answer. Nothing is queued in memory: the script is read anew for a request and written
 * back without the answer used, so the file itself is the queue.
 */
#include "tests/e2e/file_scripted_dialogs.hpp"

#include "core/json.hpp"
#include "shell/gtk/glib_platform.hpp"

#include <fstream>
#include <sstream>

namespace brindle::e2e {
namespace {

Json filtersJson(const std::vector<FileFilter>& filters) {
    Json list = Json::array();
    for (const auto& filter : filters) list.push_back(Json{{"name", filter.name}, {"extensions", filter.extensions}});
    return list;
}

Json pathJson(const std::optional<std::string>& path) {
    return path ? Json(*path) : Json(nullptr);
}

// Takes the next answer of one kind from the script file.
Json takeAnswer(const std::filesystem::path& script, const std::string& kind) {
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns a missing, empty or malformed script into a discarded
    // value, which the next check answers with null.
    Json queues = Json::parse(text.str(), nullptr, false);
    if (queues.is_discarded() || !queues.is_object() || !queues.contains(kind) || queues[kind].empty()) return nullptr;
    Json answer = queues[kind].front();
    queues[kind].erase(queues[kind].begin());
    // With {"open":["/a",null]}, the first open gets "/a" and leaves {"open":[null]} for the
    // second.
    std::ofstream(script, std::ios::trunc) << queues.dump();
    return answer;
}

void record(const std::filesystem::path& script, const Json& call) {
    std::ofstream(script.string() + ".log", std::ios::app) << call.dump() << "\n";
}

// A string is a chosen path and an object with "error" a failed dialog; anything else, null
// included, reads as a cancel.
DialogResult toResult(const Json& answer) {
    if (answer.is_string()) return std::optional<std::string>(answer.get<std::string>());
    if (answer.is_object() && answer.contains("error")) return std::unexpected(answer["error"].get<std::string>());
    return std::optional<std::string>{};
}

// Like native dialogs, answers arrive after the call has returned.
template <typename Answer>
void answerLater(std::function<void(Answer)> done, Answer answer) {
    // Both values move into the closure because the caller's frame is gone when it runs.
    postToMainLoop([done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
}

}  // namespace

void FileScriptedDialogs::open(OpenDialogOptions options, std::function<void(DialogResult)> done) {
    record(script_, Json{{"kind", "open"},
                         {"title", options.title.value_or("")},
                         {"filters", filtersJson(options.filters)},
                         {"rememberedPath", pathJson(options.rememberedPath)}});
    answerLater(std::move(done), toResult(takeAnswer(script_, "open")));
}

void FileScriptedDialogs::save(SaveDialogOptions options, std::function<void(DialogResult)> done) {
    record(script_, Json{{"kind", "save"},
                         {"title", options.title.value_or("")},
                         {"proposedName", options.proposedName.value_or("")},
                         {"filters", filtersJson(options.filters)},
                         {"rememberedPath", pathJson(options.rememberedPath)}});
    answerLater(std::move(done), toResult(takeAnswer(script_, "save")));
}

void FileScriptedDialogs::message(std::string text) {
    record(script_, Json{{"kind", "message"}, {"text", text}});
}

void FileScriptedDialogs::confirm(std::string text, std::function<void(bool)> done) {
    record(script_, Json{{"kind", "confirm"}, {"text", text}});
    const Json answer = takeAnswer(script_, "confirm");
    // Only a JSON true confirms; null, from an empty queue, counts as a no.
    answerLater(std::move(done), answer.is_boolean() && answer.get<bool>());
}

}  // namespace brindle::e2e
