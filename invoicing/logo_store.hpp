#pragma once
// The invoice logo: a PNG file the user picks, kept unchanged in the store as a data URL. Every
// call reads the store afresh; failures become results and console lines, never exceptions. A file
// that would cost the invoices time or memory is refused when it is picked: see uploadLogo.

#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "invoicing/operation_result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindle {

class LogoStore {
public:
    static constexpr std::string_view storageKey = "brindle_invoice_logo";

    // The services must outlive the store, and any upload it has under way; one store serves the whole
    // application.
    LogoStore(KeyValueStore& store, Dialogs& dialogs, Files& files, Background& background, Console& console);

    // RFC 4648 Base64 with "=" padding and no line breaks.
    static std::string uint8ArrayToBase64(std::span<const std::uint8_t> bytes);

    // Asks for a PNG file and stores it as the logo, replacing any earlier one. The file is read and
    // decoded on a worker first: a PNG whose chunks or image data exceed what its picture needs, with
    // more than 100 megapixels, or that takes more than two seconds to decode is refused with the reason.
    // A file that is no PNG at all, or a damaged one, is kept as picked: nothing costly is in it, and
    // the invoices go without it.
    void uploadLogo(std::function<void(OperationResult)> done);
    // The stored data URL, or nothing.
    std::optional<std::string> getLogoBase64();
    bool hasLogo();
    OperationResult removeLogo();

private:
    KeyValueStore& store_;
    Dialogs& dialogs_;
    Files& files_;
    Background& background_;
    Console& console_;
};

}  // namespace brindle
