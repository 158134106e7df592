/*
 * Asks fontconfig for font files that can be embedded in a PDF. covering() lists fonts that have
 * at least some of the characters and remembers each answer, while standIns() lists upright fonts
 * of one weight that have all of them and asks anew each time. Both sort with sortedFonts and
 * filter with embeddable. The public members lock the mutex; lookUp() and config() take no lock
 * themselves and count on the caller holding it.
 */
#include "invoicing/font_finder.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

namespace brindle {
namespace {

// Takes the destroy function as a template argument, so the pointers below need no stored function
// pointer.
template <auto destroy>
struct Destroy {
    template <typename T>
    void operator()(T* object) const {
        destroy(object);
    }
};
using Pattern = std::unique_ptr<FcPattern, Destroy<FcPatternDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Destroy<FcCharSetDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Destroy<FcFontSetDestroy>>;

// libharu embeds single TrueType fonts with outlines: neither the faces of a collection nor the
// named instances of a variable font (both have a non-zero index), nor bitmap colour fonts.
bool embeddable(FcPattern* font) {
    FcChar8* format = nullptr;
    int index = 0;
    FcBool color = FcFalse;
    // A missing format or index rules the font out, but a missing colour entry counts as no
    // colour. The format string belongs to the pattern and is not freed.
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::string_view(reinterpret_cast<const char*>(format)) == "TrueType" &&
           FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index == 0 &&
           !(FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color);
}

// Every font, best first for the family, weight and characters; null when fontconfig fails.
FontSet sortedFonts(FcConfig* config, const char* family, FontWeight weight, const std::vector<char32_t>& characters) {
    const Pattern pattern(FcPatternCreate());
    const CharSet wanted(FcCharSetCreate());
    if (!config || !pattern || !wanted) return nullptr;
    for (const char32_t character : characters) {
        if (!FcCharSetAddChar(wanted.get(), character)) return nullptr;
    }
    if (!FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family)) ||
        !FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                             weight == FontWeight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) ||
        !FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN) ||
        !FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get()) ||
        !FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) {
        return nullptr;
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultMatch;
    // The set owns its patterns, and the file names read from them live only as long as it does,
    // so callers copy what they keep.
    return FontSet(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
}

}  // namespace

FontFinder::~FontFinder() {
    if (config_) FcConfigDestroy(config_);
}

FontFinder& FontFinder::system() {
    static FontFinder finder;
    return finder;
}

std::vector<FoundFont> FontFinder::covering(const std::vector<char32_t>& characters, FontWeight weight) {
    const std::lock_guard lock(mutex_);
    // The characters count in their given order: the same two swapped make a new key and a new
    // lookup.
    auto key = std::make_pair(weight, characters);
    if (const auto known = answers_.find(key); known != answers_.end()) return known->second;
    auto found = lookUp(characters, weight);
    // Empty answers are remembered too. The lock is held throughout, so two threads with the same
    // question cause one lookup.
    answers_.emplace(std::move(key), found);
    return found;
}

std::size_t FontFinder::lookups() const {
    const std::lock_guard lock(mutex_);
    return lookups_;
}

std::vector<FoundFont> FontFinder::lookUp(const std::vector<char32_t>& characters, FontWeight weight) {
    // Counts only questions the cache could not answer; standIns() does not add to it.
    ++lookups_;
    // Untrimmed: a font that adds nothing to the ones before it is still the next to try when one of
    // those turns out to be unreadable.
    const FontSet sorted = sortedFonts(config(), "sans-serif", weight, characters);
    if (!sorted) return {};
    std::vector<FoundFont> found;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* has = nullptr;
        if (!embeddable(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch) {
            continue;
        }
        FoundFont candidate{reinterpret_cast<const char*>(file), {}};
        for (const char32_t character : characters) {
            if (FcCharSetHasChar(has, character)) candidate.covers.push_back(character);
        }
        // Fonts with none of the characters are dropped, so an empty list of characters finds
        // nothing.
        if (!candidate.covers.empty()) found.push_back(std::move(candidate));
    }
    return found;
}

std::vector<std::string> FontFinder::standIns(const std::string& family, FontWeight weight,
                                              const std::vector<char32_t>& characters) {
    const std::lock_guard lock(mutex_);
    const FontSet sorted = sortedFonts(config(), family.c_str(), weight, characters);
    if (!sorted) return {};
    const int wantedWeight = weight == FontWeight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    std::vector<std::string> found;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* has = nullptr;
        int fontWeight = 0, slant = 0;
        if (!embeddable(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
            FcPatternGetInteger(font, FC_WEIGHT, 0, &fontWeight) != FcResultMatch || fontWeight != wantedWeight ||
            FcPatternGetInteger(font, FC_SLANT, 0, &slant) != FcResultMatch || slant != FC_SLANT_ROMAN) {
            continue;
        }
        // With no characters this holds for every font, so all those of the right weight and slant
        // are returned.
        if (std::all_of(characters.begin(), characters.end(),
                        [has](char32_t character) { return FcCharSetHasChar(has, character); })) {
            found.emplace_back(reinterpret_cast<const char*>(file));
        }
    }
    return found;
}

FcConfig* FontFinder::config() {
    if (!configured_) {
        // Set before loading, so a failed load is not tried again. The null config then makes
        // sortedFonts give up, and both searches return empty lists.
        configured_ = true;
        config_ = FcInitLoadConfigAndFonts();
    }
    return config_;
}

}  // namespace brindle
