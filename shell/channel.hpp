#pragma once
// The call channel between the page and the native side, without any toolkit: the page sends
// {"id","method","params"} as JSON text, and gets back {"id","ok","result"} or {"id","ok","error"}.
// Only methods in the permission set are dispatched; anything else gets an error reply.

#include "core/json.hpp"
#include "core/methods.hpp"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace brindle {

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
    // `methods` outlives the channel; of its methods, only those the permission set lists can be called.
    Channel(PermissionSet permissions, const MethodTable& methods);

    // Handles one raw message; `send` receives the reply text exactly once.
    void receive(std::string_view message, std::function<void(std::string)> send) const;

    [[nodiscard]] const PermissionSet& permissions() const { return permissions_; }

private:
    PermissionSet permissions_;
    const MethodTable& methods_;
};

}  // namespace brindle
