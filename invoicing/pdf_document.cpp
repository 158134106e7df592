/*
 * Replays a finished page layout as libharu drawing calls and returns the serialized file.
 * PdfDocument wraps a State that owns the libharu document, the fonts, the picture cache and the
 * recorded error; State adds each page and hands its draw items to a Painter, which flips the
 * coordinates. Failures travel up as false or null to the public methods, where failure() turns
 * the recorded error into text. A document is created first, then switched to embedded fonts if
 * wanted, and only then laid out, drawn and saved, because the layout depends on its fonts'
 * widths.
 */
#include "invoicing/pdf_document.hpp"

#include "invoicing/pdf_date.hpp"
#include "invoicing/pdf_fonts.hpp"

#include <hpdf.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace brindle {
namespace {

// The first error libharu reports; it returns an error status from the failing call as well.
struct HaruError {
    // HPDF_OK means that nothing is recorded yet, which is how recordError tells a first error
    // from a later one.
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// libharu calls this from within the failing call, with the pointer that was given to HPDF_New. A
// later error does not overwrite the record, so the message names the cause and not a consequence.
void recordError(HPDF_STATUS error, HPDF_STATUS detail, void* userData) {
    auto* first = static_cast<HaruError*>(userData);
    if (first->error == HPDF_OK) *first = {error, detail};
}

// Layout arithmetic stays in double and is narrowed to libharu's single precision at the call.
HPDF_REAL real(double value) {
    return static_cast<HPDF_REAL>(value);
}

// Bézier handle length for a quarter circle.
constexpr double kArc = 0.5523;

}  // namespace

// Lives on the heap behind a unique_ptr, so its address stays the same when a PdfDocument is
// moved. libharu depends on that: it keeps a pointer to lastError for the error handler.
struct PdfDocument::State {
    HaruError lastError;
    HPDF_Doc doc = nullptr;
    // Empty until create() has a document and both standard fonts. The other methods dereference
    // it without a check.
    std::optional<PdfFonts> fonts;
    // Keyed by the picture's address, so a picture shown on several pages is embedded once. A
    // picture must therefore stay alive and in place while pages are still being drawn.
    std::map<const PdfImage*, HPDF_Image> images;

    ~State() {
        if (doc) HPDF_Free(doc);
    }

    // Looks at the handler's record as well as the status, because calls that return a handle or a
    // value have no status to give. Once an error is recorded, each later check fails until the
    // record is cleared.
    [[nodiscard]] bool ok(HPDF_STATUS status) const { return status == HPDF_OK && lastError.error == HPDF_OK; }

    // The text is made before the records are cleared. Both libharu's error and the copy here are
    // reset, because libharu refuses further work on a document whose error still stands.
    std::unexpected<std::string> failure() {
        char text[96];
        std::snprintf(text, sizeof text, "PDF drawing failed (libharu error 0x%04lX, detail %lu)",
                      static_cast<unsigned long>(lastError.error), static_cast<unsigned long>(lastError.detail));
        if (doc) HPDF_ResetError(doc);
        lastError = {};
        return std::unexpected(std::string(text));
    }

    bool drawPage(const PagedLayout& layout, const PageContent& content) {
        HPDF_Page page = HPDF_AddPage(doc);
        if (!page) return false;
        const Painter painter{*this, page, layout.pageHeight};
        // The flow is drawn under a clip inside a saved graphics state, and the fixed items follow
        // the restore so that the clip does not cut them. The clip needs this order: rectangle,
        // Clip, then EndPath, which makes it take effect without painting the rectangle. The chain
        // stops at the first failure.
        const bool drawn = ok(HPDF_Page_SetWidth(page, real(layout.pageWidth))) &&
                           ok(HPDF_Page_SetHeight(page, real(layout.pageHeight))) && ok(HPDF_Page_GSave(page)) &&
                           painter.rectangle(content.clip) && ok(HPDF_Page_Clip(page)) && ok(HPDF_Page_EndPath(page)) &&
                           painter.items(content.flow) && ok(HPDF_Page_GRestore(page)) && painter.items(content.fixed);
        if (!drawn) unwind(page);
        return drawn;
    }

    // libharu frees a page's saved graphics states only when they were restored, so a page left
    // half drawn is closed properly; its error is kept for the caller's message.
    void unwind(HPDF_Page page) {
        // The error is set aside and put back at the end, so nothing that the closing calls report
        // can replace the cause. libharu's own error has to be reset before them, or it would
        // refuse them.
        const HaruError error = lastError;
        HPDF_ResetError(doc);
        // An open text object or path must be ended first, since libharu accepts a restore only
        // outside both.
        if (HPDF_Page_GetGMode(page) == HPDF_GMODE_TEXT_OBJECT) HPDF_Page_EndText(page);
        if (HPDF_Page_GetGMode(page) == HPDF_GMODE_PATH_OBJECT) HPDF_Page_EndPath(page);
        // Depth 1 is the state a page starts with, so a page that failed after its GSave is at
        // depth 2 and gets one restore.
        while (HPDF_Page_GetGStateDepth(page) > 1) {
            // A failed restore leaves the depth as it was, and without the break the loop would
            // not end.
            if (HPDF_Page_GRestore(page) != HPDF_OK) break;
        }
        lastError = error;
    }

    HPDF_Image imageFor(const PdfImage& picture) {
        if (auto found = images.find(&picture); found != images.end()) return found->second;
        HPDF_Image image = imageObject(picture.rgb, picture.width, picture.height, "DeviceRGB");
        if (image && picture.alpha) {
            // The alpha channel becomes a second, grey image of the same size, which the colour
            // image names as its soft mask.
            HPDF_Image mask = imageObject(*picture.alpha, picture.width, picture.height, "DeviceGray");
            if (!mask || !ok(HPDF_Dict_Add(image, "SMask", mask))) return nullptr;
            // Soft masks came with PDF 1.4; libharu does not raise the version for them itself.
            if (doc->pdf_version < HPDF_VER_14) doc->pdf_version = HPDF_VER_14;
        }
        // Entered only after the mask is attached, so a picture that failed halfway is not found
        // by a later lookup.
        if (image) images.emplace(&picture, image);
        return image;
    }

    // An image XObject built here rather than by libharu's raw-image loader, which takes neither
    // predictors nor samples already deflated. The stream goes out as it is: libharu would deflate it
    // again had it a filter of its own, and it drops any /Filter entry of a stream without one, so the
    // entry is written as the dictionary's last, where libharu would have put it.
    HPDF_Image imageObject(const DeflatedSamples& samples, std::uint32_t width, std::uint32_t height,
                           const char* colorSpace) {
        // The document owns the stream object, and each object added to another belongs to it.
        HPDF_Dict image = HPDF_DictStream_New(doc->mmgr, doc->xref);
        if (!image) return nullptr;
        // libharu checks this class bit when a page draws the object, and rejects a plain
        // dictionary.
        image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
        // The lambda captures nothing, so it converts to the plain function pointer that libharu
        // stores.
        image->write_fn = [](HPDF_Dict, HPDF_Stream stream) {
            return HPDF_Stream_WriteStr(stream, "/Filter [ /FlateDecode ]\012");
        };
        // The filter is a one-element array, so the parameters must be one too.
        HPDF_Array parameters = HPDF_Array_New(doc->mmgr);
        // Attached while still empty: from here on the image owns the array, so a failure in a
        // later step leaves nothing to free. The predictor dictionary below is handled in the same
        // way.
        if (!parameters || !ok(HPDF_Dict_Add(image, "DecodeParms", parameters))) return nullptr;
        HPDF_Dict predictor = HPDF_Dict_New(doc->mmgr);
        if (!predictor || !ok(HPDF_Array_Add(parameters, predictor))) return nullptr;
        const auto number = [&](HPDF_Dict dict, const char* key, std::size_t value) {
            return ok(HPDF_Dict_AddNumber(dict, key, static_cast<HPDF_INT32>(value)));
        };
        // In PDF, a predictor of 10 or more means PNG row filters, with the filter named by a byte
        // at the start of each row. Colors, BitsPerComponent and Columns must match the deflated
        // samples, because a reader works out the row length from them: 37 columns of 3 components
        // at 8 bits make 111 bytes, plus the filter byte.
        const bool made =
            number(predictor, "Predictor", 12) && number(predictor, "Colors", samples.components) &&
            number(predictor, "BitsPerComponent", 8) && number(predictor, "Columns", width) &&
            ok(HPDF_Dict_AddName(image, "Type", "XObject")) && ok(HPDF_Dict_AddName(image, "Subtype", "Image")) &&
            ok(HPDF_Dict_AddName(image, "ColorSpace", colorSpace)) && number(image, "Width", width) &&
            number(image, "Height", height) && number(image, "BitsPerComponent", 8) &&
            ok(HPDF_Stream_Write(image->stream, samples.bytes.data(), static_cast<HPDF_UINT>(samples.bytes.size())));
        return made ? image : nullptr;
    }

    // Turns top-down page coordinates into PDF ones, whose origin is the bottom left corner.
    struct Painter {
        // A reference is enough, as drawPage makes a Painter for one page and drops it on return.
        State& state;
        HPDF_Page page;
        double pageHeight;

        // Items are painted in list order, so a later one covers an earlier one. A Text item needs
        // its box's text to be set, and an item that is neither Box nor Text needs the box's
        // image, since both are dereferenced unchecked.
        [[nodiscard]] bool items(const std::vector<DrawItem>& items) const {
            for (const auto& item : items) {
                const bool drawn = item.kind == DrawItem::Kind::Box    ? box(*item.box, item.frame)
                                   : item.kind == DrawItem::Kind::Text ? text(item.box->text->style, item)
                                                                       : picture(*item.box, item.frame);
                if (!drawn) return false;
            }
            return true;
        }

        // The background goes first and the borders on top of it. Borders are filled strips inside
        // the frame, not stroked lines: a bottom border 2 wide on a frame that ends at y 100
        // covers 98 to 100.
        [[nodiscard]] bool box(const Box& style, const Rect& frame) const {
            if (style.background) {
                // The colour is set before the path is begun, because libharu rejects a colour
                // change while a path is open.
                if (!fill(*style.background) || !outline(frame, style.cornerRadius) || !ok(HPDF_Page_Fill(page))) {
                    return false;
                }
            }
            if (style.borderTop.width > 0) {
                const Rect line{frame.x, frame.y, frame.width, style.borderTop.width};
                if (!fill(style.borderTop.color) || !rectangle(line) || !ok(HPDF_Page_Fill(page))) return false;
            }
            if (style.borderBottom.width > 0) {
                const Rect line{frame.x, frame.bottom() - style.borderBottom.width, frame.width,
                                style.borderBottom.width};
                if (!fill(style.borderBottom.color) || !rectangle(line) || !ok(HPDF_Page_Fill(page))) return false;
            }
            return true;
        }

        // Lines sit in the middle of their line height, as on screen: half the leading above.
        [[nodiscard]] bool text(const TextStyle& style, const DrawItem& item) const {
            if (item.text.empty()) return true;
            const auto& fonts = *state.fonts;
            const double size = style.size;
            // Ascent and descent are in thousandths of the font size, the descent being negative.
            // With 700 and -200, size 10 and a line height of 12, the glyph height is 9, the
            // leading above is 1.5 and the baseline lies 1.5 + 7 = 8.5 below the frame's top.
            const double glyphHeight = (fonts.ascent() - fonts.descent()) * size / 1000;
            const double baseline = item.frame.y + (item.frame.height - glyphHeight) / 2 + fonts.ascent() * size / 1000;
            // A return from here on leaves the text object open; unwind() closes it when drawPage
            // sees the failure.
            if (!ok(HPDF_Page_BeginText(page)) || !fill(style.color)) return false;
            double x = item.frame.x;
            // Each run has one font and starts where the advance of the run before it ended.
            // Advances are in thousandths of the size too: 1334 at size 12 moves x by 16.008.
            for (const auto& run : fonts.runs(item.text, style.weight)) {
                if (!run.font || !ok(HPDF_Page_SetFontAndSize(page, run.font, real(size))) ||
                    !ok(HPDF_Page_TextOut(page, real(x), real(pageHeight - baseline), run.bytes.c_str()))) {
                    return false;
                }
                x += run.advance * size / 1000;
            }
            return ok(HPDF_Page_EndText(page));
        }

        [[nodiscard]] bool picture(const Box& style, const Rect& frame) const {
            HPDF_Image image = state.imageFor(*style.image->picture);
            // PDF places an image by its lower left corner and stretches it to the given size, so
            // the proportions are those of the frame and not of the picture.
            return image && ok(HPDF_Page_DrawImage(page, image, real(frame.x), real(pageHeight - frame.bottom()),
                                                   real(frame.width), real(frame.height)));
        }

        [[nodiscard]] bool fill(Color color) const {
            // libharu takes colour components from 0 to 1, so 255 becomes 1.0.
            return ok(HPDF_Page_SetRGBFill(page, real(color.red / 255.0), real(color.green / 255.0),
                                           real(color.blue / 255.0)));
        }

        // Only adds the rectangle to the path; the caller fills it or clips to it. On a page 200
        // high, a rectangle with y 20 and height 30 ends at 50 from the top and so starts at 150
        // from the bottom.
        [[nodiscard]] bool rectangle(const Rect& rect) const {
            return ok(HPDF_Page_Rectangle(page, real(rect.x), real(pageHeight - rect.bottom()), real(rect.width),
                                          real(rect.height)));
        }

        [[nodiscard]] bool outline(const Rect& rect, double radius) const {
            // The radius is held to half the shorter side, so that neighbouring corners meet and
            // do not overlap: 20 on a box of 100 by 24 becomes 12. Without a positive radius the
            // plain rectangle serves.
            const double r = std::min({radius, rect.width / 2, rect.height / 2});
            if (r <= 0) return rectangle(rect);
            const double left = rect.x, right = rect.right();
            const double bottom = pageHeight - rect.bottom(), top = pageHeight - rect.y;
            // Distance of a curve's handles from its end points. For a radius of 10 it is 5.523,
            // which puts the first handle of the lower right corner at right - 4.477.
            const double k = kArc * r;
            const auto move = [&](double x, double y) { return ok(HPDF_Page_MoveTo(page, real(x), real(y))); };
            const auto line = [&](double x, double y) { return ok(HPDF_Page_LineTo(page, real(x), real(y))); };
            const auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
                return ok(HPDF_Page_CurveTo(page, real(x1), real(y1), real(x2), real(y2), real(x3), real(y3)));
            };
            // Goes counter-clockwise from the left end of the bottom edge, edge and corner in
            // turn, each starting where the last one ended.
            return move(left + r, bottom) && line(right - r, bottom) &&
                   curve(right - r + k, bottom, right, bottom + r - k, right, bottom + r) && line(right, top - r) &&
                   curve(right, top - r + k, right - r + k, top, right - r, top) && line(left + r, top) &&
                   curve(left + r - k, top, left, top - r + k, left, top - r) && line(left, bottom + r) &&
                   curve(left, bottom + r - k, left + r - k, bottom, left + r, bottom) && ok(HPDF_Page_ClosePath(page));
        }

        [[nodiscard]] bool ok(HPDF_STATUS status) const { return state.ok(status); }
    };
};

PdfDocument::PdfDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here, where State is complete; in the header the
// unique_ptr could not destroy it.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::expected<PdfDocument, std::string> PdfDocument::create(FontFinder& fonts) {
    auto state = std::make_unique<State>();
    state->doc = HPDF_New(recordError, &state->lastError);
    if (!state->doc) return std::unexpected(std::string("PDF drawing failed (libharu could not start)"));
    // Set before a page exists, because libharu chooses a page's filter when it adds the page.
    if (!state->ok(HPDF_SetCompressionMode(state->doc, HPDF_COMP_ALL))) return state->failure();
    HPDF_Font regular = HPDF_GetFont(state->doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(state->doc, "Helvetica-Bold", "WinAnsiEncoding");
    if (!regular || !bold) return state->failure();
    state->fonts.emplace(state->doc, regular, bold, fonts);
    return PdfDocument(std::move(state));
}

std::expected<void, std::string> PdfDocument::embedStandardFonts() {
    auto embedded = state_->fonts->embedStandardFonts();
    // A libharu error is looked at first, since it has to be cleared as well as reported.
    // Otherwise the fonts' own result passes through, with its own text if it is a refusal.
    if (state_->lastError.error != HPDF_OK) return state_->failure();
    return embedded;
}

// The reference points into State, so it survives a move of the document but not its destruction.
const TextMeasure& PdfDocument::measure() const {
    return *state_->fonts;
}

PagedLayout PdfDocument::layOut(const PageSpec& spec) {
    // The views point into the strings of `spec`, which outlives this call.
    std::vector<std::pair<std::string_view, FontWeight>> texts;
    // A lambda cannot name itself, so it receives itself as its first argument in order to walk
    // the children.
    const auto collect = [&texts](const auto& self, const Box& box) -> void {
        if (box.text) texts.emplace_back(box.text->text, box.text->style.weight);
        for (const Box& child : box.children) self(self, child);
    };
    collect(collect, spec.flow);
    if (spec.footer) collect(collect, spec.footer->box);
    state_->fonts->prepare(texts);
    return layOutPages(spec, *state_->fonts);
}

// Calling it again appends further pages. Pages added before a failure stay in the document.
std::expected<void, std::string> PdfDocument::draw(const PagedLayout& layout) {
    for (std::size_t page = 0; page < layout.slices.size(); ++page) {
        if (!state_->drawPage(layout, pageContent(layout, page))) return state_->failure();
    }
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> PdfDocument::save(std::int64_t creationMs) {
    const LocalMoment local = localMoment(creationMs);
    // HPDF_Date takes the sign as a character and the offset as magnitudes: -300 becomes '-', 5
    // and 0.
    const int absolute = local.offsetMinutes < 0 ? -local.offsetMinutes : local.offsetMinutes;
    const HPDF_Date date{local.year,
                         local.month,
                         local.day,
                         local.hour,
                         local.minute,
                         local.second,
                         local.offsetMinutes == 0  ? 'Z'
                         : local.offsetMinutes > 0 ? '+'
                                                   : '-',
                         absolute / 60,
                         absolute % 60};
    HPDF_Doc doc = state_->doc;
    // Comes after the drawing, when the characters in use are known, and before the save, which
    // writes out the embedded fonts. Characters built from other glyphs need those glyphs in the
    // file as well.
    state_->fonts->includeComponentGlyphs();
    if (!state_->ok(HPDF_SetInfoDateAttr(doc, HPDF_INFO_CREATION_DATE, date)) || !state_->ok(HPDF_SaveToStream(doc))) {
        return state_->failure();
    }
    std::vector<std::uint8_t> bytes(HPDF_GetStreamSize(doc));
    // Holds the buffer's capacity on the way in and the number of bytes read on the way out.
    HPDF_UINT32 length = static_cast<HPDF_UINT32>(bytes.size());
    // Moves the read position to the start of the saved stream.
    if (!state_->ok(HPDF_ResetStream(doc))) return state_->failure();
    const HPDF_STATUS read = HPDF_ReadFromStream(doc, bytes.data(), &length);
    // A read that meets the end of the stream is no failure here; the comparison of lengths is
    // what catches a short one.
    if ((read != HPDF_OK && read != HPDF_STREAM_EOF) || length != bytes.size()) return state_->failure();
    HPDF_ResetError(doc);  // reaching the end of the stream counts as an error to libharu
    state_->lastError = {};
    return bytes;
}

}  // namespace brindle
