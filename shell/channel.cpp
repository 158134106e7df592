#include "shell/channel.hpp"

#include "core/json_text.hpp"
#include "core/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace brindle {
namespace {

// Error texts name the method the page asked for; a hostile name is not echoed whole.
constexpr std::size_t kShownNameBytes = 200;

std::string replyText(const Json& id, const std::expected<Json, std::string>& outcome) {
    Json reply = Json::object();
    reply["id"] = id;
    reply["ok"] = outcome.has_value();
    if (outcome) {
        reply["result"] = *outcome;
    } else {
        reply["error"] = outcome.error();
    }
    // Replies can carry user text with invalid UTF-8 (file names, restored data): replace it.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string shownName(std::string_view name) {
    if (name.size() <= kShownNameBytes) return std::string(name);
    std::size_t end = kShownNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return std::string(name.substr(0, end)) + "...";
}

std::optional<unsigned> utf16UnitAt(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned unit = 0;
    const char* end = text.data() + at + 4;
    const auto read = std::from_chars(text.data() + at, end, unit, 16);
    if (read.ec != std::errc{} || read.ptr != end) return std::nullopt;
    return unit;
}

bool isHighSurrogate(std::optional<unsigned> unit) {
    return unit && *unit >= 0xD800 && *unit <= 0xDBFF;
}
bool isLowSurrogate(std::optional<unsigned> unit) {
    return unit && *unit >= 0xDC00 && *unit <= 0xDFFF;
}

// The message made readable by a strict reader. The page's JSON.stringify writes a lone UTF-16 surrogate of pasted
// text as a backslash-u escape, which a strict reader refuses; it reads as U+FFFD, as an invalid UTF-8 byte does. A
// number beyond the range of a double, which no method could take, reads as null, so the rest of the call, its id
// above all, is still read; the first such number is kept to be named in the answer.
struct ReadableMessage {
    std::string text;
    std::optional<std::string> numberBeyondRange;
};

ReadableMessage readableMessage(std::string text) {
    ReadableMessage readable;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!inString) {
            if (text[i] == '"') {
                inString = true;
            } else if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9')) {
                const auto number = jsonNumberAt(text, i);
                if (number.beyondRange) {
                    if (!readable.numberBeyondRange) readable.numberBeyondRange = text.substr(i, number.length);
                    // At least five characters ("1e309"), so null and spaces take its place without moving the rest.
                    text.replace(i, number.length, "null" + std::string(number.length - 4, ' '));
                }
                i += std::max<std::size_t>(number.length, 1) - 1;
            }
            continue;
        }
        if (text[i] == '"') {
            inString = false;
            continue;
        }
        if (text[i] != '\\') continue;
        if (i + 1 >= text.size() || text[i + 1] != 'u') {
            ++i;  // a one-character escape
            continue;
        }
        const auto unit = utf16UnitAt(text, i + 2);
        const bool paired =
            isHighSurrogate(unit) && text.compare(i + 6, 2, "\\u") == 0 && isLowSurrogate(utf16UnitAt(text, i + 8));
        if (paired) {
            i += 11;
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) text.replace(i + 2, 4, "FFFD");
        i += 5;
    }
    readable.text = std::move(text);
    return readable;
}

// A call as the page's JSON.parse reads it. Values nested deeper than the store could keep are left out
// as they are read, without recursion, and flagged: such a call still gets an answer to its id.
struct ReadCall {
    Json call;
    bool tooDeep = false;
    std::optional<std::string> numberBeyondRange;
};

ReadCall readCall(std::string_view message) {
    ReadCall read;
    const Json::parser_callback_t limitDepth = [&read](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= kMaxJsonDepth) {
            read.tooDeep = true;
            return false;
        }
        return true;
    };
    auto readable = readableMessage(decodeUtf8Lossy(message));
    read.numberBeyondRange = std::move(readable.numberBeyondRange);
    read.call = Json::parse(readable.text, limitDepth, false);
    return read;
}

}  // namespace

Channel::Channel(PermissionSet permissions, const MethodTable& methods)
    : permissions_(std::move(permissions)), methods_(methods) {}

void Channel::receive(std::string_view message, std::function<void(std::string)> send) const {
    const auto [call, tooDeep, numberBeyondRange] = readCall(message);
    if (call.is_discarded() || !call.is_object()) {
        send(replyText(nullptr, std::unexpected("malformed message: not a JSON object")));
        return;
    }
    const auto id = call.contains("id") ? call["id"] : Json(nullptr);
    if (!id.is_number_integer()) {
        send(replyText(nullptr, std::unexpected("malformed message: \"id\" must be an integer")));
        return;
    }
    if (tooDeep) {
        send(replyText(
            id, std::unexpected("malformed message: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels")));
        return;
    }
    if (!call.contains("method") || !call["method"].is_string()) {
        send(replyText(id, std::unexpected("malformed message: \"method\" must be a string")));
        return;
    }
    const auto& name = call["method"].get_ref<const std::string&>();
    static const Json noParams = Json::object();
    const Json& params = call.contains("params") ? call["params"] : noParams;
    if (!params.is_object()) {
        send(replyText(id, std::unexpected("malformed message: \"params\" must be an object")));
        return;
    }
    if (!permissions_.methods.contains(name)) {
        send(
            replyText(id, std::unexpected(shownName(name) + " not allowed. Permissions associated with this command: " +
                                          permissions_.identifier + " does not list it")));
        return;
    }
    if (numberBeyondRange) {
        send(replyText(id, std::unexpected("invalid args: the number " + shownName(*numberBeyondRange) +
                                           " is beyond the range of numbers")));
        return;
    }
    // A method may answer later; the reply owns what it needs.
    methods_.call(name, params, [id, send = std::move(send)](std::expected<Json, std::string> outcome) {
        send(replyText(id, outcome));
    });
}

void Channel::attachPage(std::function<void(const std::string& event)> post) {
    post_ = std::move(post);
}

void Channel::emit(std::string_view name, const Json& payload) {
    if (!post_) return;
    const Json event{{"name", name}, {"payload", payload}};
    // Like replies, events can carry user text with invalid UTF-8 (a chosen file's path).
    post_(event.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace brindle
