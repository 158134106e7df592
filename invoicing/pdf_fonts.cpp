#include "invoicing/pdf_fonts.hpp"

#include "invoicing/utf8.hpp"
#include "invoicing/win_ansi.hpp"

namespace brindle {
namespace {

// From the Debian packages fonts-dejavu-core and fonts-droid-fallback: DejaVu covers Latin, Greek
// and Cyrillic in both weights; Droid Sans Fallback covers Chinese, Japanese and Korean.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDroidSansFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::size_t weightIndex(FontWeight weight) { return weight == FontWeight::Bold ? 1 : 0; }

}  // namespace

PdfFonts::PdfFonts(HPDF_Doc doc, HPDF_Font helvetica, HPDF_Font helveticaBold)
    : doc_(doc),
      standard_{helvetica, helveticaBold},
      fallbacks_{{kDejaVuSans, true, false, false, nullptr, nullptr, nullptr},
                 {kDejaVuSansBold, false, true, false, nullptr, nullptr, nullptr},
                 {kDroidSansFallback, true, true, false, nullptr, nullptr, nullptr}} {
    for (std::size_t weight = 0; weight < 2; ++weight) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            if (const auto character = fromWinAnsi(static_cast<std::uint8_t>(byte))) {
                standardAdvances_[weight][byte] =
                    HPDF_Font_GetUnicodeWidth(standard_[weight], static_cast<HPDF_UNICODE>(*character));
            }
        }
    }
}

double PdfFonts::advance(char32_t codePoint, FontWeight weight) const {
    const std::size_t font = fontFor(codePoint, weight);
    const auto& advances = standardAdvances_[weightIndex(weight)];
    if (font == kStandard) return advances[*toWinAnsi(codePoint)];
    if (font == kMissing) return advances['?'];
    return HPDF_TTFontDef_GetCharWidth(fallbacks_[font].definition, static_cast<HPDF_UINT16>(codePoint));
}

std::vector<FontRun> PdfFonts::runs(std::string_view text, FontWeight weight) const {
    std::vector<FontRun> out;
    std::size_t current = kMissing;
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t codePoint = nextCodePoint(text, offset);
        std::size_t font = fontFor(codePoint, weight);
        const char32_t drawn = font == kMissing ? U'?' : codePoint;
        if (font == kMissing) font = kStandard;
        if (out.empty() || font != current) {
            current = font;
            out.push_back({font == kStandard ? standard_[weightIndex(weight)] : fallbackFont(fallbacks_[font]), {}, 0});
        }
        if (font == kStandard) {
            out.back().bytes.push_back(static_cast<char>(*toWinAnsi(drawn)));
        } else {
            appendUtf8(out.back().bytes, drawn);
        }
        out.back().advance += advance(drawn, weight);
    }
    return out;
}

double PdfFonts::ascent() const { return HPDF_Font_GetAscent(standard_[0]); }

double PdfFonts::descent() const { return HPDF_Font_GetDescent(standard_[0]); }

std::size_t PdfFonts::fontFor(char32_t codePoint, FontWeight weight) const {
    if (toWinAnsi(codePoint)) return kStandard;
    // The TrueType fonts are looked up by 16-bit code; characters beyond are left to "?".
    if (codePoint < 0x20 || codePoint > 0xFFFF) return kMissing;
    for (std::size_t i = 0; i < fallbacks_.size(); ++i) {
        Fallback& fallback = fallbacks_[i];
        if (!(weight == FontWeight::Bold ? fallback.bold : fallback.regular) || !load(fallback)) continue;
        if (HPDF_TTFontDef_GetGlyphid(fallback.definition, static_cast<HPDF_UINT16>(codePoint)) != 0) return i;
    }
    return kMissing;
}

// A font file that is missing or unreadable is passed over: its characters fall to the next font.
bool PdfFonts::load(Fallback& fallback) const {
    if (!fallback.tried) {
        fallback.tried = true;
        if (!unicodeReady_) {
            unicodeReady_ = HPDF_UseUTFEncodings(doc_) == HPDF_OK;
            if (!unicodeReady_) HPDF_ResetError(doc_);
        }
        if (unicodeReady_) fallback.name = HPDF_LoadTTFontFromFile(doc_, fallback.path, HPDF_TRUE);
        if (fallback.name) fallback.definition = HPDF_GetFontDef(doc_, fallback.name);
        if (!fallback.definition) {
            fallback.name = nullptr;
            HPDF_ResetError(doc_);
        }
    }
    return fallback.definition != nullptr;
}

HPDF_Font PdfFonts::fallbackFont(Fallback& fallback) const {
    if (!fallback.font) fallback.font = HPDF_GetFont(doc_, fallback.name, "UTF-8");
    return fallback.font;
}

}  // namespace brindle
