#pragma once
// The call channel between the page and the native side, without any toolkit: the page sends
// {"id","method","params"} as JSON text, and gets back {"id","ok","result"} or {"id","ok","error"}.
// Only methods in the permission set are dispatched; anything else gets an error reply. The other way, an
// event goes to the page as {"name","payload"}.

#include "core/json.hpp"
#include "core/methods.hpp"
#include "core/platform.hpp"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace brindle {

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::string window;
    std::set<std::string, std::less<>> methods;
};

class Channel final : public EventSink {
public:
    // `methods` outlives the channel; of its methods, only those the permission set lists can be called.
    Channel(PermissionSet permissions, const MethodTable& methods);

    // Handles one raw message; `send` receives the reply text exactly once.
    void receive(std::string_view message, std::function<void(std::string)> send) const;

    // Where events go from now on: the host's delivery of an event's text into the page. Until a page is
    // attached, and after an empty function detaches it, events are dropped.
    void attachPage(std::function<void(const std::string& event)> post);
    void emit(std::string_view name, const Json& payload) override;

    [[nodiscard]] const PermissionSet& permissions() const { return permissions_; }

private:
    PermissionSet permissions_;
    const MethodTable& methods_;
    std::function<void(const std::string&)> post_;
};

}  // namespace brindle
