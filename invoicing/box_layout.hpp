#pragma once
// A small flexible-box layout for printed pages. Boxes stack top to bottom or, in a row, side by
// side; a row's free width goes to the boxes that grow, in proportion to their shares. Texts wrap
// at spaces (and inside a word longer than their box) with the fonts' own advance widths. The page
// flow breaks across pages between boxes, never inside one that should stay together unless it is
// taller than a page, and never through a line of text or a picture. One box can stand out of the
// flow at a fixed place on every page.

#include "invoicing/pdf_image.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

enum class FontWeight { Regular, Bold };

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The advance width of one character, in thousandths of the font size.
    [[nodiscard]] virtual double advance(char32_t codePoint, FontWeight weight) const = 0;
};

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

constexpr Color rgb(std::uint32_t hex) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

// Lengths are in points.
struct Edges {
    double top = 0, right = 0, bottom = 0, left = 0;
};

constexpr Edges allSides(double length) {
    return {length, length, length, length};
}
constexpr Edges verticalHorizontal(double vertical, double horizontal) {
    return {vertical, horizontal, vertical, horizontal};
}

struct BorderLine {
    double width = 0;
    Color color;
};

enum class Direction { Column, Row };
// Along the direction of the box.
enum class Justify { Start, Center, End, SpaceBetween };
// Across it.
enum class Align { Stretch, Start, Center, End };
enum class TextAlign { Left, Center, Right };

struct TextStyle {
    FontWeight weight = FontWeight::Regular;
    double size = 10;
    Color color;
    double lineHeight = 1.2;  // a factor of the size
    TextAlign align = TextAlign::Left;
};

struct TextContent {
    std::string text;  // UTF-8; LF starts a new line
    TextStyle style;
};

struct ImageContent {
    ImageContent() = default;
    // Compresses the samples here, once for every PDF that draws the picture; null leaves the frame empty.
    explicit ImageContent(const std::shared_ptr<const RasterImage>& samples)
        : picture(samples ? std::make_shared<const PdfImage>(*samples) : nullptr) {}

    std::shared_ptr<const PdfImage> picture;  // null: the frame stays empty
};

struct Box {
    std::string tag;  // names the box in layout dumps
    Direction direction = Direction::Column;
    Justify justify = Justify::Start;
    Align align = Align::Stretch;
    std::optional<double> width;
    std::optional<double> height;
    double minHeight = 0;
    double grow = 0;         // this box's part of the row's free width
    bool zeroBasis = false;  // with grow: a share of the row whatever the content's own width
    Edges padding;
    Edges margin;
    BorderLine borderTop;
    BorderLine borderBottom;
    std::optional<Color> background;
    double cornerRadius = 0;
    bool keepTogether = false;  // no page break inside unless the box is taller than a page
    bool keepWithNext = false;  // no page break between this box and its next sibling
    std::vector<Box> children;
    std::optional<TextContent> text;
    std::optional<ImageContent> image;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    [[nodiscard]] double right() const { return x + width; }
    [[nodiscard]] double bottom() const { return y + height; }
};

struct TextLine {
    std::string text;
    Rect frame;  // as wide as the text, as high as the line
};

// Coordinates grow rightwards and downwards from the top left corner of the page.
struct LaidOutBox {
    const Box* box = nullptr;
    Rect frame;  // inside the margins, including padding and borders
    std::vector<LaidOutBox> children;
    std::vector<TextLine> lines;
    std::optional<Rect> picture;
};

// Lays out `box` with its top left corner at (x, y) and the given width.
LaidOutBox layOut(const Box& box, double x, double y, double width, const TextMeasure& measure);

struct FixedBox {
    Box box;
    double left = 0, right = 0, bottom = 0;  // distances from the page edges
};

struct PageSpec {
    double width = 0, height = 0;
    Edges padding;
    Box flow;
    std::optional<FixedBox> footer;
};

// The part of the flow shown on one page, in flow coordinates.
struct PageSlice {
    double top = 0, bottom = 0;
};

struct PagedLayout {
    double pageWidth = 0, pageHeight = 0;
    double contentTop = 0;  // where each slice starts on its page
    LaidOutBox flow;
    std::vector<PageSlice> slices;
    std::optional<LaidOutBox> footer;
};

// The boxes must outlive the layout: it points at them for their styles.
PagedLayout layOutPages(const PageSpec& spec, const TextMeasure& measure);
PagedLayout layOutPages(const PageSpec&& spec, const TextMeasure& measure) = delete;

struct DrawItem {
    enum class Kind { Box, Text, Picture };
    Kind kind = Kind::Box;
    const Box* box = nullptr;  // the box itself, or the box holding the text or picture
    Rect frame;                // in page coordinates; a box is cut to the page's part of the flow
    std::string_view text;
    int depth = 0;
};

struct PageContent {
    Rect clip;                    // the page's part of the flow
    std::vector<DrawItem> flow;   // in drawing order: a box before its texts, pictures and children
    std::vector<DrawItem> fixed;  // the out-of-flow box
};

PageContent pageContent(const PagedLayout& layout, std::size_t pageIndex);

// Every page's boxes, texts and pictures with their frames and styles, one per line.
std::string dumpLayout(const PagedLayout& layout);

}  // namespace brindle
