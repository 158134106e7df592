#pragma once
// Draws laid-out pages into a PDF with libharu and returns the whole file. libharu reports errors
// through a handler installed here; they come back as texts, and nothing of libharu leaves this
// module. A4 and compressed streams are the caller's page spec and this module's fixed choice.

#include "invoicing/box_layout.hpp"
#include "invoicing/font_finder.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace brindle {

class PdfDocument {
public:
    // Fonts beyond the standard ones come from `fonts`, which must outlive the document.
    static std::expected<PdfDocument, std::string> create(FontFinder& fonts = FontFinder::system());
    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    // For a file that must carry every font it uses: the text of the standard fonts is drawn with embedded
    // fonts of the same metrics, so the layout is unchanged. Before drawing; the failure is the user's text.
    std::expected<void, std::string> embedStandardFonts();

    // The fonts' metrics, for laying out the pages that this document will draw.
    [[nodiscard]] const TextMeasure& measure() const;

    // Lays out the pages with those fonts, having looked up the fonts of all their texts at once.
    PagedLayout layOut(const PageSpec& spec);
    PagedLayout layOut(const PageSpec&& spec) = delete;

    // Adds one PDF page per page of the layout.
    std::expected<void, std::string> draw(const PagedLayout& layout);

    // The file's bytes; `creationMs` (ms since 1970 UTC) becomes the creation date in local time.
    std::expected<std::vector<std::uint8_t>, std::string> save(std::int64_t creationMs);

private:
    struct State;
    explicit PdfDocument(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace brindle
