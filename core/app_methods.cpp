#include "core/app_methods.hpp"

namespace brindle {

void addAppMethods(Channel& channel, AppModel& model) {
    channel.add("app.load", [&model](const Json&, Reply reply) {
        model.load();
        reply(Json::object());
    });
    channel.add("app.firstDisplayed", [&model](const Json&, Reply reply) {
        reply(Json{{"disclaimerOpen", model.firstDisplayed()}});
    });
    channel.add("app.acceptDisclaimer", [&model](const Json&, Reply reply) {
        model.acceptDisclaimer();
        reply(Json::object());
    });
    channel.add("app.dataRestored", [&model](const Json&, Reply reply) {
        model.reloadAfterRestore();
        reply(Json::object());
    });
}

}  // namespace brindle
