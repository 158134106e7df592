#pragma once
// The fonts of one PDF document: standard Helvetica and Helvetica-Bold for every character that
// WinAnsiEncoding has, and embedded Unicode TrueType fonts for the rest, found by what they cover
// and loaded only when a text needs them. Characters that no readable font has are drawn as "?".
// A document that must carry every font it uses draws the WinAnsi text with embedded TrueType fonts
// of the standard fonts' metrics instead; the layout keeps the standard widths wherever those fonts share them.

#include "invoicing/box_layout.hpp"
#include "invoicing/font_finder.hpp"

#include <hpdf.h>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

// A stretch of text drawn in one font: WinAnsi bytes for Helvetica, UTF-8 for a fallback font.
struct FontRun {
    HPDF_Font font = nullptr;  // null when the font could not be made: the document has failed
    std::string bytes;
    double advance = 0;  // thousandths of the font size
};

class PdfFonts final : public TextMeasure {
public:
    // The finder must outlive the fonts.
    PdfFonts(HPDF_Doc doc, HPDF_Font helvetica, HPDF_Font helveticaBold, FontFinder& finder);

    // Looks up the fonts for all the characters of these texts at once, one lookup per weight; a
    // character met later without this is looked up on its own.
    void prepare(const std::vector<std::pair<std::string_view, FontWeight>>& texts);

    // From now on the WinAnsi text is drawn with embedded fonts found through the finder that have the standard
    // fonts' widths for every ASCII character; the failure says which has none installed, and nothing changes then.
    std::expected<void, std::string> embedStandardFonts();

    [[nodiscard]] double advance(char32_t codePoint, FontWeight weight) const override;
    [[nodiscard]] std::vector<FontRun> runs(std::string_view text, FontWeight weight) const;

    // Before saving: libharu embeds only the glyphs that the text names, so a composite glyph
    // (most CJK characters, some accented letters) would be drawn without its parts.
    void includeComponentGlyphs();

    // Ascent and descent of the standard fonts, in thousandths of the size; lines are set by them.
    [[nodiscard]] double ascent() const;
    [[nodiscard]] double descent() const;

private:
    // One font file, loaded at most once whichever weights it serves.
    struct Fallback {
        std::string path;
        bool tried = false;
        const char* name = nullptr;  // null until loaded
        HPDF_FontDef definition = nullptr;
        HPDF_Font font = nullptr;
    };
    // A fallback as a candidate for some characters of one weight.
    struct Candidate {
        std::size_t fallback;
        std::vector<char32_t> covers;  // ascending
    };
    static constexpr std::size_t kStandard = SIZE_MAX;
    static constexpr std::size_t kMissing = SIZE_MAX - 1;

    // kStandard, a fallback's index, or kMissing.
    std::size_t fontFor(char32_t codePoint, FontWeight weight) const;
    void find(const std::set<char32_t>& codePoints, FontWeight weight) const;
    bool load(Fallback& fallback) const;
    HPDF_Font fallbackFont(Fallback& fallback) const;

    // An embedded font for the WinAnsi text of one weight and the widths to measure it by.
    struct StandIn {
        HPDF_Font font;
        std::array<double, 256> advances;  // by WinAnsi code, thousandths of the font size
    };
    // None when no installed font measures as the standard one.
    std::optional<StandIn> standIn(FontWeight weight) const;

    HPDF_Doc doc_;
    std::array<HPDF_Font, 2> standard_;
    std::array<HPDF_Font, 2> winAnsiDrawn_;                     // the standard fonts, or their embedded stand-ins
    std::array<std::array<double, 256>, 2> winAnsiAdvances_{};  // of the fonts that draw the WinAnsi text
    FontFinder& finder_;
    mutable bool unicodeReady_ = false;
    mutable std::vector<Fallback> fallbacks_;
    // Per weight, best first, and the characters already looked up.
    mutable std::array<std::vector<Candidate>, 2> candidates_;
    mutable std::array<std::set<char32_t>, 2> lookedUp_;
};

}  // namespace brindle
