#include "invoicing/pdf_fonts.hpp"

#include "core/utf8.hpp"
#include "invoicing/win_ansi.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

namespace brindle {
namespace {

std::size_t weightIndex(FontWeight weight) {
    return weight == FontWeight::Bold ? 1 : 0;
}

// Outside WinAnsi and within the 16-bit codes by which the TrueType fonts are looked up; characters
// beyond are left to "?".
bool needsFallback(char32_t codePoint) {
    return !toWinAnsi(codePoint) && codePoint >= 0x20 && codePoint <= 0xFFFF;
}

// libharu reads a font's tables where the file's table directory puts them without checking the
// file's length, and a file that is no font at all can crash it. So a file goes to it only when it is
// a TrueType font and holds every table its directory names.
bool wholeTrueTypeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const auto size = static_cast<std::uint64_t>(file.tellg());
    const auto word = [](const unsigned char* at) { return static_cast<std::uint32_t>(at[0] << 8 | at[1]); };
    const auto longWord = [&](const unsigned char* at) { return word(at) << 16 | word(at + 2); };
    std::array<unsigned char, 12> header{};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    constexpr std::uint32_t kTrueType = 0x00010000, kAppleTrueType = 0x74727565;  // the latter spells "true"
    if (longWord(header.data()) != kTrueType && longWord(header.data()) != kAppleTrueType) return false;
    std::vector<unsigned char> directory(std::size_t{16} * word(header.data() + 4));
    if (directory.empty() ||
        !file.read(reinterpret_cast<char*>(directory.data()), static_cast<std::streamsize>(directory.size()))) {
        return false;
    }
    for (std::size_t at = 0; at < directory.size(); at += 16) {
        if (std::uint64_t{longWord(&directory[at + 8])} + longWord(&directory[at + 12]) > size) return false;
    }
    return true;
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

// A font file that is missing, truncated or no font at all is passed over. libharu reports such a file to
// the document's error handler, whose record would fail every later drawing call, so the handler is set
// aside while `load` reads it and the document's error state is put back as it was.
template <typename Load>
void quietly(HPDF_Doc doc, Load load) {
    const HPDF_Error_Rec before = doc->error;
    if (HPDF_SetErrorHandler(doc, [](HPDF_STATUS, HPDF_STATUS, void*) {}) != HPDF_OK) return;
    load();
    doc->error = before;
}

// The name libharu gives a TrueType font file it has loaded for embedding, or null.
const char* loadTrueType(HPDF_Doc doc, const std::string& path) {
    return wholeTrueTypeFile(path) ? HPDF_LoadTTFontFromFile(doc, path.c_str(), HPDF_TRUE) : nullptr;
}

// Every character of WinAnsiEncoding, ascending.
std::vector<char32_t> winAnsiCharacters() {
    std::vector<char32_t> characters;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (const auto character = fromWinAnsi(static_cast<std::uint8_t>(byte))) characters.push_back(*character);
    }
    std::sort(characters.begin(), characters.end());
    return characters;
}

}  // namespace

PdfFonts::PdfFonts(HPDF_Doc doc, HPDF_Font helvetica, HPDF_Font helveticaBold, FontFinder& finder)
    : doc_(doc), standard_{helvetica, helveticaBold}, winAnsiDrawn_{standard_}, finder_(finder) {
    for (std::size_t weight = 0; weight < 2; ++weight) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            if (const auto character = fromWinAnsi(static_cast<std::uint8_t>(byte))) {
                winAnsiAdvances_[weight][byte] =
                    HPDF_Font_GetUnicodeWidth(standard_[weight], static_cast<HPDF_UNICODE>(*character));
            }
        }
    }
}

std::expected<void, std::string> PdfFonts::embedStandardFonts() {
    std::array<std::optional<StandIn>, 2> found{standIn(FontWeight::Regular), standIn(FontWeight::Bold)};
    for (std::size_t weight = 0; weight < 2; ++weight) {
        if (!found[weight]) {
            return std::unexpected(std::string("No installed font can be embedded in place of ") +
                                   (weight == 0 ? "Helvetica" : "Helvetica-Bold") +
                                   " (for example Liberation Sans); an e-invoice needs every font embedded.");
        }
    }
    for (std::size_t weight = 0; weight < 2; ++weight) {
        winAnsiDrawn_[weight] = found[weight]->font;
        winAnsiAdvances_[weight] = found[weight]->advances;
    }
    return {};
}

// fontconfig offers mere look-alikes too, so a font stands in only when every ASCII character has the
// standard font's width, to the thousandth of the size that widths are given in. libharu truncates the
// font's widths to whole thousandths, so a standard width one above is as close to the font's own: that
// one is written, and the glyphs sit where the standard font's would. A few other characters are wider or
// narrower in the metric-compatible fonts (Liberation Sans: soft hyphen, macron, ±, µ, middle dot, ÷);
// they keep the font's own width, by which the layout then measures them.
std::optional<PdfFonts::StandIn> PdfFonts::standIn(FontWeight weight) const {
    static const std::vector<char32_t> characters = winAnsiCharacters();
    const auto& standard = winAnsiAdvances_[weightIndex(weight)];
    for (const std::string& path : finder_.standIns("Helvetica", weight, characters)) {
        const char* name = nullptr;
        quietly(doc_, [&] { name = loadTrueType(doc_, path); });
        HPDF_FontDef definition = name ? HPDF_GetFontDef(doc_, name) : nullptr;
        if (!definition) continue;
        StandIn found{nullptr, standard};
        bool sameForAscii = true;
        for (const char32_t character : characters) {
            const std::uint8_t byte = *toWinAnsi(character);
            const auto width = HPDF_TTFontDef_GetCharWidth(definition, static_cast<HPDF_UINT16>(character));
            const double above = standard[byte] - width;
            if (above != 0 && above != 1) {
                found.advances[byte] = width;
                sameForAscii = sameForAscii && character > 0x7E;
            }
        }
        if (!sameForAscii) continue;
        found.font = HPDF_GetFont(doc_, name, "WinAnsiEncoding");
        if (!found.font) return std::nullopt;
        // libharu takes a code's width from the font file when the code is first drawn, unless it is marked used.
        auto& attributes = *static_cast<HPDF_FontAttr>(found.font->attr);
        for (std::size_t byte = 0; byte < found.advances.size(); ++byte) {
            if (!fromWinAnsi(static_cast<std::uint8_t>(byte))) continue;
            attributes.widths[byte] = static_cast<HPDF_INT16>(found.advances[byte]);
            attributes.used[byte] = 1;
        }
        return found;
    }
    return std::nullopt;
}

void PdfFonts::prepare(const std::vector<std::pair<std::string_view, FontWeight>>& texts) {
    std::array<std::set<char32_t>, 2> wanted;
    for (const auto& [text, weight] : texts) {
        for (std::size_t offset = 0; offset < text.size();) {
            const char32_t codePoint = nextCodePoint(text, offset);
            const std::size_t w = weightIndex(weight);
            if (needsFallback(codePoint) && !lookedUp_[w].contains(codePoint)) wanted[w].insert(codePoint);
        }
    }
    for (const FontWeight weight : {FontWeight::Regular, FontWeight::Bold}) {
        if (!wanted[weightIndex(weight)].empty()) find(wanted[weightIndex(weight)], weight);
    }
}

double PdfFonts::advance(char32_t codePoint, FontWeight weight) const {
    const std::size_t font = fontFor(codePoint, weight);
    const auto& advances = winAnsiAdvances_[weightIndex(weight)];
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
            out.push_back(
                {font == kStandard ? winAnsiDrawn_[weightIndex(weight)] : fallbackFont(fallbacks_[font]), {}, 0});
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
    if (!needsFallback(codePoint)) return kMissing;
    const std::size_t w = weightIndex(weight);
    if (!lookedUp_[w].contains(codePoint)) find({codePoint}, weight);
    for (const Candidate& candidate : candidates_[w]) {
        if (!std::binary_search(candidate.covers.begin(), candidate.covers.end(), codePoint)) continue;
        Fallback& fallback = fallbacks_[candidate.fallback];
        // The file is checked as well as the index: it may have changed since fontconfig read it.
        if (load(fallback) &&
            HPDF_TTFontDef_GetGlyphid(fallback.definition, static_cast<HPDF_UINT16>(codePoint)) != 0) {
            return candidate.fallback;
        }
    }
    return kMissing;
}

void PdfFonts::find(const std::set<char32_t>& codePoints, FontWeight weight) const {
    const std::size_t w = weightIndex(weight);
    lookedUp_[w].insert(codePoints.begin(), codePoints.end());
    for (FoundFont& found : finder_.covering({codePoints.begin(), codePoints.end()}, weight)) {
        const auto known = std::find_if(fallbacks_.begin(), fallbacks_.end(),
                                        [&](const Fallback& fallback) { return fallback.path == found.path; });
        const auto index = static_cast<std::size_t>(known - fallbacks_.begin());
        if (known == fallbacks_.end()) fallbacks_.push_back({std::move(found.path)});
        candidates_[w].push_back({index, std::move(found.covers)});
    }
}

// A font that cannot be read is passed over: its characters fall to the next candidate.
bool PdfFonts::load(Fallback& fallback) const {
    if (fallback.tried) return fallback.definition != nullptr;
    fallback.tried = true;
    quietly(doc_, [&] {
        if (!unicodeReady_) unicodeReady_ = HPDF_UseUTFEncodings(doc_) == HPDF_OK;
        if (unicodeReady_) fallback.name = loadTrueType(doc_, fallback.path);
        if (fallback.name) fallback.definition = HPDF_GetFontDef(doc_, fallback.name);
    });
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
