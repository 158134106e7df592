#include "invoicing/pdf_fonts.hpp"

#include "core/utf8.hpp"
#include "invoicing/win_ansi.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace brindle {
namespace {

// From the Debian packages fonts-dejavu-core and fonts-droid-fallback: DejaVu covers Latin, Greek
// and Cyrillic in both weights; Droid Sans Fallback covers Chinese, Japanese and Korean.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDroidSansFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::size_t weightIndex(FontWeight weight) {
    return weight == FontWeight::Bold ? 1 : 0;
}

// The glyphs a composite glyph is built from, read from its entry in the font's "glyf" table.
std::vector<HPDF_UINT16> componentsOf(std::ifstream& file, const HPDF_TTFontDefAttr_Rec& font, HPDF_UINT16 glyph) {
    constexpr unsigned kWordArguments = 0x0001, kScale = 0x0008, kMoreComponents = 0x0020, kXyScale = 0x0040,
                       kTwoByTwo = 0x0080;
    const HPDF_UINT32 start = font.glyph_tbl.offsets[glyph], end = font.glyph_tbl.offsets[glyph + 1];
    if (end <= start || end - start < 10) return {};
    std::vector<unsigned char> data(end - start);
    file.seekg(static_cast<std::streamoff>(font.glyph_tbl.base_offset) + start);
    file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    const auto word = [&](std::size_t at) { return static_cast<unsigned>(data[at] << 8 | data[at + 1]); };
    if (!file || (word(0) & 0x8000) == 0) {  // a simple glyph has a contour count of 0 or more
        file.clear();
        return {};
    }
    std::vector<HPDF_UINT16> parts;
    for (std::size_t at = 10; at + 4 <= data.size();) {
        const unsigned flags = word(at);
        const unsigned part = word(at + 2);
        if (part < font.num_glyphs) parts.push_back(static_cast<HPDF_UINT16>(part));
        at += 4 + ((flags & kWordArguments) ? 4 : 2);
        at += (flags & kScale) ? 2 : (flags & kXyScale) ? 4 : (flags & kTwoByTwo) ? 8 : 0;
        if (!(flags & kMoreComponents)) break;
    }
    return parts;
}

// The codes that libharu's UTF-8 encoding writes are the characters' UTF-16 units, so the map to
// Unicode is the identity; bfrange entries may not cross a change of the high byte.
std::string identityToUnicode() {
    std::vector<unsigned> highBytes;
    for (unsigned high = 0; high < 256; ++high) {
        if (high < 0xD8 || high > 0xDF) highBytes.push_back(high);  // surrogates never reach the page
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    constexpr std::size_t kMaxEntries = 100;
    for (std::size_t first = 0; first < highBytes.size(); first += kMaxEntries) {
        const std::size_t count = std::min(kMaxEntries, highBytes.size() - first);
        cmap += std::to_string(count) + " beginbfrange\n";
        for (std::size_t i = first; i < first + count; ++i) {
            char range[32];
            std::snprintf(range, sizeof range, "<%02X00> <%02XFF> <%02X00>\n", highBytes[i], highBytes[i],
                          highBytes[i]);
            cmap += range;
        }
        cmap += "endbfrange\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// libharu gives a Unicode font its encoding CMap as the ToUnicode map, which readers reject, so
// copying or searching the text would fail.
bool replaceToUnicode(HPDF_Doc doc, HPDF_Font font) {
    HPDF_Dict stream = HPDF_DictStream_New(doc->mmgr, doc->xref);
    if (!stream) return false;
    stream->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    static const std::string cmap = identityToUnicode();
    return HPDF_Stream_WriteStr(stream->stream, cmap.c_str()) == HPDF_OK &&
           HPDF_Dict_Add(font, "ToUnicode", stream) == HPDF_OK;
}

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

void PdfFonts::includeComponentGlyphs() {
    for (const Fallback& fallback : fallbacks_) {
        if (!fallback.font) continue;
        auto& font = *static_cast<HPDF_TTFontDefAttr>(fallback.definition->attr);
        std::ifstream file(fallback.path, std::ios::binary);
        std::vector<HPDF_UINT16> pending;
        for (HPDF_UINT16 glyph = 0; glyph < font.num_glyphs; ++glyph) {
            if (font.glyph_tbl.flgs[glyph]) pending.push_back(glyph);
        }
        while (file && !pending.empty()) {
            const HPDF_UINT16 glyph = pending.back();
            pending.pop_back();
            for (const HPDF_UINT16 part : componentsOf(file, font, glyph)) {
                if (!font.glyph_tbl.flgs[part]) {
                    font.glyph_tbl.flgs[part] = 1;
                    pending.push_back(part);
                }
            }
        }
    }
}

double PdfFonts::ascent() const {
    return HPDF_Font_GetAscent(standard_[0]);
}

double PdfFonts::descent() const {
    return HPDF_Font_GetDescent(standard_[0]);
}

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
    if (!fallback.font) {
        HPDF_Font font = HPDF_GetFont(doc_, fallback.name, "UTF-8");
        if (font && replaceToUnicode(doc_, font)) fallback.font = font;
    }
    return fallback.font;
}

}  // namespace brindle
