#pragma once
// The services the core needs from its host. The GTK host provides the real ones; tests use the
// fakes in core/testing/fakes.hpp. Everything here is called on the main thread unless it says so.

#include "core/json.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Milliseconds since 1970-01-01 UTC. Local calendar questions go through the process time zone.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::int64_t nowMs() const = 0;
};

// One-shot timers on the main loop.
class Timer {
public:
    using Id = std::uint64_t;
    virtual ~Timer() = default;
    virtual Id start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // Cancelling a timer that has fired or was cancelled does nothing.
    virtual void cancel(Id id) = 0;
};

// Runs work off the main thread and its continuation back on it. The fake runs both at once.
class Background {
public:
    virtual ~Background() = default;
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;
};

// The diagnostic console: the page's console and standard error, never the log file.
class Console {
public:
    enum class Level { Log, Warn, Error };
    virtual ~Console() = default;
    virtual void write(Level level, std::string_view line) = 0;
    void log(std::string_view line) { write(Level::Log, line); }
    void warn(std::string_view line) { write(Level::Warn, line); }
    void error(std::string_view line) { write(Level::Error, line); }
};

// Tells the page that something changed outside it (a restore, an export finished), so it reads again
// instead of polling. Events that find no page are dropped; nothing waits for them.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view name, const Json& payload) = 0;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

// Both choosers open in the folder of `rememberedPath` while that folder is there, else in the user's
// Documents or home folder. It has an initialiser so that callers remembering nothing can leave it out.
struct OpenDialogOptions {
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> rememberedPath{};
};

// The answer is the path the file is to be written to: a name typed without an extension has the
// filter's, and the user agreed to replace the file if it was there.
struct SaveDialogOptions {
    std::optional<std::string> title;
    std::optional<std::string> proposedName;  // a bare file name, no folder
    std::vector<FileFilter> filters;
    std::optional<std::string> rememberedPath{};
};

// A chosen absolute path, nothing when the user cancelled, or the failure text.
using DialogResult = std::expected<std::optional<std::string>, std::string>;

// Native dialogs attached to the main window. Answers arrive later on the main thread; a picked
// path joins the file scope for the rest of the run before the answer is delivered.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void open(OpenDialogOptions options, std::function<void(DialogResult)> done) = 0;
    virtual void save(SaveDialogOptions options, std::function<void(DialogResult)> done) = 0;
    // Returns at once; the box stays until the user closes it.
    virtual void message(std::string text) = 0;
    virtual void confirm(std::string text, std::function<void(bool)> done) = 0;
};

// Scoped whole-file access. Safe to call from any thread; failures carry the exact user-facing text.
class Files {
public:
    virtual ~Files() = default;
    virtual std::expected<std::vector<std::uint8_t>, std::string> readFile(const std::string& path) = 0;
    virtual std::expected<std::string, std::string> readTextFile(const std::string& path) = 0;
    virtual std::expected<void, std::string> writeFile(const std::string& path,
                                                       std::span<const std::uint8_t> bytes) = 0;
    virtual std::expected<void, std::string> writeTextFile(const std::string& path, std::string_view text) = 0;
    // The text of `pieces` one after the other. This one joins them and writes the whole; a file system that
    // can write them as they are overrides it, so that a large text is never held twice.
    virtual std::expected<void, std::string> writeTextPieces(const std::string& path,
                                                             std::span<const std::string_view> pieces) {
        std::string text;
        for (const auto piece : pieces) text += piece;
        return writeTextFile(path, text);
    }
};

// The desktop's own programs. Called on the main thread.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Shows the folder in the desktop's file manager, making it first when it is missing; the failure
    // text otherwise.
    virtual std::expected<void, std::string> openFolder(const std::string& path) = 0;
};

}  // namespace brindle
