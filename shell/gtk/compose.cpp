#include "shell/gtk/compose.hpp"

#include "shell/identity.hpp"

namespace brindle {

std::unique_ptr<Application> compose(const HostServices& host) {
    auto app = std::make_unique<Application>();

    // The DialogService and the FileService, in that order.

    host.channel.add("app.info", [](const Json&, Reply reply) {
        reply(Json{{"productName", identity::productName}, {"version", identity::version}});
    });
    return app;
}

}  // namespace brindle
