#pragma once
// The call channel between the page and the native side, without any toolkit: the page sends
// {"id","method","params"} as JSON text, and gets back {"id","ok","result"} or {"id","ok","error"}.
// Only methods in the permission set are dispatched; anything else gets an error reply.

#include "core/json.hpp"

#include <expected>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace brindle {

// A method's answer: a JSON result or the plain failure text the page receives.
using Reply = std::function<void(std::expected<Json, std::string>)>;
// A method must call the reply exactly once, now or later on the main thread.
using Method = std::function<void(const Json& params, Reply reply)>;

// Native -> page notifications (for instance console lines, "changed").
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view name, const Json& payload) = 0;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::string window;
    std::set<std::string, std::less<>> methods;
};

class Channel {
public:
    explicit Channel(PermissionSet permissions);

    // Registering a method that the permission set does not list is a programming error.
    void add(std::string name, Method method);

    // Handles one raw message; `send` receives the reply text exactly once.
    void receive(std::string_view message, std::function<void(std::string)> send) const;

    [[nodiscard]] const PermissionSet& permissions() const { return permissions_; }

private:
    PermissionSet permissions_;
    std::map<std::string, Method, std::less<>> methods_;
};

// Names, descriptions, ids and every other text a call carries are refused above this length: nothing
// the user types is that long, and each stored text is sent back with every later view.
inline constexpr std::size_t kMaxTextCharacters = 100'000;

// Typed access to a call's parameters; failures are the texts the page receives. Texts, and texts
// anywhere inside a value, are at most kMaxTextCharacters long; only a file's content is not.
class Params {
public:
    explicit Params(const Json& params) : params_(params) {}
    [[nodiscard]] std::expected<std::string, std::string> string(std::string_view name) const;
    [[nodiscard]] std::expected<std::string, std::string> content(std::string_view name) const;
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> optionalString(std::string_view name) const;
    [[nodiscard]] std::expected<double, std::string> number(std::string_view name) const;
    [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view name) const;
    // Present and of any JSON type.
    [[nodiscard]] std::expected<Json, std::string> value(std::string_view name) const;

private:
    const Json& params_;
};

}  // namespace brindle
