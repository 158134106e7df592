#pragma once
// The invoice as a page of boxes: header with logo, header block and date; addressee; invoice and
// project details; the table of line items; the totals; and the footer on every page. A pure
// function of the data and the logo: nothing is read from the store.

#include "invoicing/box_layout.hpp"
#include "invoicing/font_finder.hpp"
#include "invoicing/invoice_document_data.hpp"
#include "invoicing/logo_cache.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class InvoiceDocument {
public:
    // `logoBase64` is the stored data URL; an empty text counts as no logo. A logo that cannot be
    // decoded keeps its place in the header, empty. `logos` keeps the logo prepared for the next
    // invoice; without it the logo is prepared for this document alone.
    InvoiceDocument(const InvoiceDocumentData& data, const std::optional<std::string>& logoBase64, LogoCache& logos);
    InvoiceDocument(const InvoiceDocumentData& data, const std::optional<std::string>& logoBase64);
    // With a logo prepared beforehand, as a worker thread does; one without a picture keeps its place, empty.
    InvoiceDocument(const InvoiceDocumentData& data, const ImageContent& logo);

    [[nodiscard]] const PageSpec& page() const { return page_; }

    // The whole PDF file; `creationMs` is the moment of drawing.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> toPdf(std::int64_t creationMs) const;

    // The e-invoice: the same page with every font embedded, as a PDF/A-3 file that carries `ciiXml`.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> toFacturX(
        std::int64_t creationMs, std::string_view ciiXml, const std::string& title,
        FontFinder& fonts = FontFinder::system()) const;

private:
    PageSpec page_;
};

}  // namespace brindle
