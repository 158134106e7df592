/*
 * Registers the logo calls on the method table and turns store results into replies and dialogs.
 * Upload and remove first change the store, then end in replyWithState, as the plain state query
 * does. That helper reads the store again, so a failed change still answers with the logo that is
 * really kept. The handlers hold references to the services, which must outlive them.
 */
#include "invoicing/logo_methods.hpp"

#include "invoicing/logo_preview.hpp"

#include <memory>
#include <utility>

namespace brindle {
namespace {

// Reads the logo as the section's refresh does, and answers once its preview is drawn on a worker: a
// large logo takes a while to decode.
void replyWithState(LogoStore& logos, Background& background, Reply reply) {
    // An absent or empty logo is answered at once, without a worker.
    if (!logos.hasLogo()) return reply(Json{{"hasLogo", false}, {"preview", nullptr}});
    // Shared by the two closures: the worker fills it and the reply step reads it afterwards.
    auto preview = std::make_shared<std::optional<std::string>>();
    background.run([preview, dataUrl = logos.getLogoBase64().value_or("")] { *preview = logoPreview(dataUrl); },
                   [preview, reply = std::move(reply)] {
                       // A null preview beside a true hasLogo means that the stored file could not
                       // be drawn.
                       reply(Json{{"hasLogo", true}, {"preview", *preview ? Json(**preview) : Json()}});
                   });
}

}  // namespace

void addLogoMethods(MethodTable& methods, LogoStore& logos, Dialogs& dialogs, Background& background) {
    methods.add("logo.state", [&logos, &background](const Json&, Reply reply) {
        replyWithState(logos, background, std::move(reply));
    });
    methods.add("logo.upload", [&logos, &dialogs, &background](const Json&, Reply reply) {
        logos.uploadLogo([&logos, &dialogs, &background, reply = std::move(reply)](OperationResult result) mutable {
            if (!result.success) {
                dialogs.message("Error uploading logo: " + result.error.value_or(""));
                return replyWithState(logos, background, std::move(reply));
            }
            // On success the state is sent before the message is shown; on failure the message
            // comes first.
            replyWithState(logos, background, [&dialogs, reply = std::move(reply)](auto state) {
                reply(std::move(state));
                dialogs.message("Logo uploaded successfully!");
            });
        });
    });
    methods.add("logo.remove", [&logos, &dialogs, &background](const Json&, Reply reply) {
        const OperationResult result = logos.removeLogo();
        if (!result.success) {
            dialogs.message("Error removing logo: " + result.error.value_or(""));
            return replyWithState(logos, background, std::move(reply));
        }
        replyWithState(logos, background, [&dialogs, reply = std::move(reply)](auto state) {
            reply(std::move(state));
            dialogs.message("Logo removed successfully!");
        });
    });
}

}  // namespace brindle
