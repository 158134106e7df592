/*
 * Forwards the page's "app.*" calls to one AppModel: the two calls that read the lists answer from
 * the model's completion callback, the others before they return. The handlers hold the model by
 * reference, so it must outlive the table's use.
 */
#include "core/app_methods.hpp"

namespace brindle {

void addAppMethods(MethodTable& methods, AppModel& model) {
    methods.add("app.load", [&model](const Json&, Reply reply) {
        model.load([reply = std::move(reply)] { reply(Json::object()); });
    });
    methods.add("app.firstDisplayed", [&model](const Json&, Reply reply) {
        reply(Json{{"disclaimerOpen", model.firstDisplayed()}});
    });
    methods.add("app.acceptDisclaimer", [&model](const Json&, Reply reply) {
        model.acceptDisclaimer();
        reply(Json::object());
    });
    methods.add("app.dataRestored", [&model](const Json&, Reply reply) {
        model.reloadAfterRestore([reply = std::move(reply)] { reply(Json::object()); });
    });
}

}  // namespace brindle
