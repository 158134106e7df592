#include "invoicing/logo_store.hpp"

#include <glib.h>

#include <memory>

namespace brindle {
namespace {

constexpr std::string_view kUnknownError = "Unknown error occurred";
constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

}  // namespace

LogoStore::LogoStore(KeyValueStore& store, Dialogs& dialogs, Files& files, Console& console)
    : store_(store), dialogs_(dialogs), files_(files), console_(console) {}

std::string LogoStore::uint8ArrayToBase64(std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<gchar, decltype(&g_free)> encoded(g_base64_encode(bytes.data(), bytes.size()), g_free);
    return encoded.get();
}

void LogoStore::uploadLogo(std::function<void(OperationResult)> done) {
    console_.log("Starting logo upload...");
    OpenDialogOptions options;
    options.filters = {{"PNG Images", {"png"}}};
    dialogs_.open(std::move(options), [this, done = std::move(done)](DialogResult answer) {
        const auto fail = [&](std::string_view failure, std::string_view error) {
            console_.error("Error uploading logo: " + std::string(failure));
            done(OperationResult::failed(std::string(error)));
        };
        if (!answer) return fail(answer.error(), kUnknownError);
        if (!*answer) {
            console_.log("No file selected");
            return done(OperationResult::failed("No file selected"));
        }
        const std::string& path = **answer;
        console_.log("Selected file: " + path);
        const auto bytes = files_.readFile(path);
        if (!bytes) return fail(bytes.error(), kUnknownError);
        console_.log("File read, size: " + std::to_string(bytes->size()));
        const std::string dataUrl = std::string(kDataUrlPrefix) + uint8ArrayToBase64(*bytes);
        console_.log("Base64 conversion complete, length: " + std::to_string(dataUrl.size()));
        if (auto stored = store_.set(storageKey, dataUrl); !stored) return fail(stored.error(), stored.error());
        console_.log("Logo stored in localStorage");
        done(OperationResult::succeeded());
    });
}

std::optional<std::string> LogoStore::getLogoBase64() {
    auto logo = store_.get(storageKey);
    if (!logo) {
        console_.error("Error reading logo: " + logo.error());
        return std::nullopt;
    }
    console_.log("Retrieved logo from localStorage: " +
                 (*logo ? std::to_string((*logo)->size()) + " chars" : std::string("null")));
    return std::move(*logo);
}

bool LogoStore::hasLogo() {
    const auto logo = store_.get(storageKey);
    if (!logo) {
        console_.error("Error checking logo existence: " + logo.error());
        return false;
    }
    const bool has = *logo && !(*logo)->empty();
    console_.log(has ? "Has logo check: true" : "Has logo check: false");
    return has;
}

OperationResult LogoStore::removeLogo() {
    if (auto removed = store_.remove(storageKey); !removed) {
        console_.error("Error removing logo: " + removed.error());
        return OperationResult::failed(removed.error().empty() ? std::string(kUnknownError) : removed.error());
    }
    console_.log("Logo removed from localStorage");
    return OperationResult::succeeded();
}

}  // namespace brindle
