/*
 * Moves a picked PNG file into the key-value store as a data URL, and reads, checks and removes it
 * there. An upload passes through three steps: the dialog's answer, a background job that reads,
 * checks and encodes the file, and a completion step that logs, stores and reports. The store is
 * written last, so an upload that fails earlier leaves the previous logo in place. Each path of an
 * upload ends in one call of the caller's callback.
 */
#include "invoicing/logo_store.hpp"

#include "invoicing/logo_cache.hpp"
#include "invoicing/png_decoder.hpp"

#include <glib.h>

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace brindle {
namespace {

constexpr std::string_view kUnknownError = "Unknown error occurred";
constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

// What the worker found of the picked file.
struct PickedFile {
    // When this holds an error, the other two fields were never filled.
    std::expected<std::size_t, std::string> size = 0;  // the bytes read, or why they could not be
    std::optional<PngFault> refusal;
    std::string dataUrl;  // when the file is taken
};

// A file is refused for what drawing it would cost, decoded as the invoices decode it; a file that is no
// picture costs nothing and is kept as picked.
std::optional<PngFault> refusalOf(std::span<const std::uint8_t> bytes) {
    const auto decoded = decodePng(bytes, kInvoiceLogoPixels);
    // Damaged is the one fault that lets a file through: the three bytes \"abc\" are stored, while
    // other faults are returned as the refusal.
    if (decoded || decoded.error() == PngFault::Damaged) return std::nullopt;
    return decoded.error();
}

}  // namespace

LogoStore::LogoStore(KeyValueStore& store, Dialogs& dialogs, Files& files, Background& background, Console& console)
    : store_(store), dialogs_(dialogs), files_(files), background_(background), console_(console) {}

std::string LogoStore::uint8ArrayToBase64(std::span<const std::uint8_t> bytes) {
    // GLib allocates the text, so g_free must release it; the smart pointer does so even if
    // copying it into the string throws.
    const std::unique_ptr<gchar, decltype(&g_free)> encoded(g_base64_encode(bytes.data(), bytes.size()), g_free);
    return encoded.get();
}

void LogoStore::uploadLogo(std::function<void(OperationResult)> done) {
    console_.log("Starting logo upload...");
    OpenDialogOptions options;
    options.filters = {{"PNG Images", {"png"}}};
    // Takes two texts because the console gets the actual cause while the caller may get a general
    // one, as for dialog and read failures.
    const auto fail = [this](const std::function<void(OperationResult)>& report, std::string_view failure,
                             std::string_view error) {
        console_.error("Error uploading logo: " + std::string(failure));
        report(OperationResult::failed(std::string(error)));
    };
    dialogs_.open(std::move(options), [this, fail, done = std::move(done)](DialogResult answer) mutable {
        // The answer has two layers: an error means that the dialog itself failed, an empty value
        // that the user picked nothing. The second is logged as an ordinary line, not an error.
        if (!answer) return fail(done, answer.error(), kUnknownError);
        if (!*answer) {
            console_.log("No file selected");
            return done(OperationResult::failed("No file selected"));
        }
        console_.log("Selected file: " + **answer);
        // Carries the worker's findings to the completion step, and is shared because both
        // closures need it. The worker writes no console line and leaves the store alone; both are
        // left to the completion step.
        auto picked = std::make_shared<PickedFile>();
        background_.run(
            [this, picked, path = std::move(**answer)] {
                const auto bytes = files_.readFile(path);
                if (!bytes) {
                    picked->size = std::unexpected(bytes.error());
                    return;
                }
                picked->size = bytes->size();
                // Checked before encoding, so a refused file is never turned into Base64, which
                // would add a third to its size.
                picked->refusal = refusalOf(*bytes);
                if (!picked->refusal) picked->dataUrl = std::string(kDataUrlPrefix) + uint8ArrayToBase64(*bytes);
            },
            [this, fail, picked, done = std::move(done)] {
                // The read error must be tested first, since the size is dereferenced on the next
                // line.
                if (!picked->size) return fail(done, picked->size.error(), kUnknownError);
                console_.log("File read, size: " + std::to_string(*picked->size));
                if (picked->refusal) {
                    const std::string_view reason = pngFaultText(*picked->refusal);
                    return fail(done, reason, reason);
                }
                console_.log("Base64 conversion complete, length: " + std::to_string(picked->dataUrl.size()));
                if (auto stored = store_.set(storageKey, picked->dataUrl); !stored) {
                    return fail(done, stored.error(), stored.error());
                }
                console_.log("Logo stored in localStorage");
                done(OperationResult::succeeded());
            });
    });
}

std::optional<std::string> LogoStore::getLogoBase64() {
    // A failed read and a missing key both give the caller nothing; the console line is what
    // distinguishes them.
    auto logo = store_.get(storageKey);
    if (!logo) {
        console_.error("Error reading logo: " + logo.error());
        return std::nullopt;
    }
    console_.log("Retrieved logo from localStorage: " +
                 (*logo ? std::to_string((*logo)->size()) + " chars" : std::string("null")));
    // Moved out because the logo can be many megabytes of text.
    return std::move(*logo);
}

bool LogoStore::hasLogo() {
    const auto logo = store_.get(storageKey);
    if (!logo) {
        console_.error("Error checking logo existence: " + logo.error());
        return false;
    }
    // An empty text counts as no logo, but the bare prefix left by an empty file counts as one.
    const bool has = *logo && !(*logo)->empty();
    console_.log(has ? "Has logo check: true" : "Has logo check: false");
    return has;
}

OperationResult LogoStore::removeLogo() {
    if (auto removed = store_.remove(storageKey); !removed) {
        console_.error("Error removing logo: " + removed.error());
        // A store failure without a text would show the user an empty reason, so the general one
        // replaces it.
        return OperationResult::failed(removed.error().empty() ? std::string(kUnknownError) : removed.error());
    }
    console_.log("Logo removed from localStorage");
    return OperationResult::succeeded();
}

}  // namespace brindle
