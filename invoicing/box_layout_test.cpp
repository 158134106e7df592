#include "invoicing/box_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

// Every character is half an em wide: at 10 points, 5 points a character.
class HalfEmMeasure final : public TextMeasure {
public:
    // The result is in thousandths of an em: 500 / 1000 × 10 points is 5 points. Ignoring the
    // character and the weight lets a width be read off the length of a text, so "abcd" is 20
    // wide.
    [[nodiscard]] double advance(char32_t, FontWeight) const override { return 500; }
};

const HalfEmMeasure kMeasure;

// Leaving out the style takes the defaults, for which the tests count 12 points a line.
Box text(std::string content, TextStyle style = {}) {
    Box box;
    box.tag = "text";
    box.text = TextContent{std::move(content), style};
    return box;
}

Box row(std::vector<Box> children) {
    Box box;
    box.tag = "row";
    box.direction = Direction::Row;
    box.children = std::move(children);
    return box;
}

// With zeroBasis the content width stays out of the sharing, so widths follow the shares alone. A
// box with grow by itself starts from its content width and adds free space to that.
Box shared(Box box, double share) {
    box.grow = share;
    box.zeroBasis = true;
    return box;
}

// Reads the box's own lines, not those of its children. Comparing the whole list also catches a
// line too many or too few.
std::vector<std::string> lineTexts(const LaidOutBox& laidOut) {
    std::vector<std::string> out;
    for (const auto& line : laidOut.lines) out.push_back(line.text);
    return out;
}

TEST(BoxLayout, RowGivesFreeWidthBySharesAfterFixedAndContentWidths) {
    // Six shares of 300 points are 50 each, so the widths are 150, 50 and 100. Starting from x 10,
    // the boxes begin at 10, 160 and 210, and the last ends at 310.
    Box shares = row({shared(text("a"), 3), shared(text("b"), 1), shared(text("c"), 2)});
    auto laidOut = layOut(shares, 10, 0, 300, kMeasure);
    ASSERT_EQ(laidOut.children.size(), 3u);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.width, 150);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.x, 160);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.width, 50);
    EXPECT_DOUBLE_EQ(laidOut.children[2].frame.right(), 310);

    Box fixed = text("x");
    fixed.width = 100;
    fixed.margin.right = 15;
    Box grows = text("abcd");
    grows.grow = 1;
    // The fixed box and its margin take 115 and each "abcd" 20, which leaves 145. All of it goes
    // to the one box that grows, 20 + 145 = 165, and the last box starts at 115 + 165 = 280.
    laidOut = layOut(row({fixed, grows, text("abcd")}), 0, 0, 300, kMeasure);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.width, 100);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.x, 115);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.width, 300 - 115 - 20);
    EXPECT_DOUBLE_EQ(laidOut.children[2].frame.x, 280);
}

TEST(BoxLayout, JustifyPlacesContentSizedChildrenAlongTheRow) {
    // Two boxes of 10 in a row of 100 leave 80 free. Center puts 40 of it before the first box,
    // End all 80, and SpaceBetween puts the 80 between them, so the second starts at 10 + 80 = 90.
    struct Case {
        Justify justify;
        double first, second;
    } const cases[] = {
        {Justify::Start, 0, 10}, {Justify::Center, 40, 50}, {Justify::End, 80, 90}, {Justify::SpaceBetween, 0, 90}};
    for (const auto& c : cases) {
        Box box = row({text("ab"), text("cd")});
        box.justify = c.justify;
        const auto laidOut = layOut(box, 0, 0, 100, kMeasure);
        EXPECT_DOUBLE_EQ(laidOut.children[0].frame.x, c.first) << static_cast<int>(c.justify);
        EXPECT_DOUBLE_EQ(laidOut.children[1].frame.x, c.second) << static_cast<int>(c.justify);
    }
}

TEST(BoxLayout, AlignPlacesChildrenAcrossTheRow) {
    struct Case {
        Align align;
        double y, height;
    } const cases[] = {{Align::Start, 0, 12}, {Align::Center, 19, 12}, {Align::End, 38, 12}, {Align::Stretch, 0, 50}};
    for (const auto& c : cases) {
        Box box = row({text("ab")});
        box.align = c.align;
        // The minimum height gives the 12-point child 38 points to move in. Center shifts it by
        // half of them, 19, End by all 38, and Stretch makes the child itself 50 high.
        box.minHeight = 50;
        const auto laidOut = layOut(box, 0, 0, 100, kMeasure);
        EXPECT_DOUBLE_EQ(laidOut.frame.height, 50);
        EXPECT_DOUBLE_EQ(laidOut.children[0].frame.y, c.y) << static_cast<int>(c.align);
        EXPECT_DOUBLE_EQ(laidOut.children[0].frame.height, c.height) << static_cast<int>(c.align);
        EXPECT_DOUBLE_EQ(laidOut.children[0].lines[0].frame.y, c.y) << "text stays at the top of its box";
    }
}

TEST(BoxLayout, ColumnStretchesOrFitsChildrenAndAddsPaddingBordersAndMargins) {
    Box column;
    // The sides run top, right, bottom, left. Left and right take 20 each, so a stretched child is
    // 200 - 40 = 160 wide.
    column.padding = {10, 20, 5, 20};
    column.borderTop = {2, rgb(0x374151)};
    column.borderBottom = {1, rgb(0xe5e7eb)};
    Box first = text("ab");
    first.margin = {3, 0, 4, 0};
    column.children = {first, text("cd")};
    auto laidOut = layOut(column, 0, 100, 200, kMeasure);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.x, 20);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.y, 100 + 2 + 10 + 3);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.width, 160);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.y, 115 + 12 + 4);
    EXPECT_DOUBLE_EQ(laidOut.frame.height, 2 + 10 + 3 + 12 + 4 + 12 + 5 + 1);

    // A child that is not stretched keeps its content width, 10 for two characters, and End pushes
    // it against the right padding at 200 - 20 = 180.
    column.align = Align::End;
    laidOut = layOut(column, 0, 0, 200, kMeasure);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.width, 10);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.right(), 180);

    // The content still needs less than 200, so the minimum decides the height.
    column.minHeight = 200;
    EXPECT_DOUBLE_EQ(layOut(column, 0, 0, 200, kMeasure).frame.height, 200);
}

TEST(BoxLayout, TextWrapsAtSpacesInsideLongWordsAndAtLineBreaks) {
    // The box is 50 wide, which is ten characters. A space at a break is dropped, but two spaces
    // inside a line are kept. The rest of a broken word shares its line with what follows: 14
    // letters leave "aaaa", and " y" still fits after it. The last case expects a break after ten
    // two-byte characters, so widths count characters and not bytes.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        {"aaaaaaaaaa b", {"aaaaaaaaaa", "b"}},  // exactly as wide as the box
        {"aaaaaaaaaaaaaaaaaaaaaaaa", {"aaaaaaaaaa", "aaaaaaaaaa", "aaaa"}},
        {"x aaaaaaaaaaaaaa y", {"x", "aaaaaaaaaa", "aaaa y"}},
        {"ab\n\ncd", {"ab", "", "cd"}},
        {"a  b", {"a  b"}},
        {"", {}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        const auto laidOut = layOut(text(c.text), 0, 0, 50, kMeasure);
        EXPECT_EQ(lineTexts(laidOut), c.lines) << c.text;
        // An empty text has no lines and so no height, while the blank line between two line
        // breaks counts for 12.
        EXPECT_DOUBLE_EQ(laidOut.frame.height, 12.0 * static_cast<double>(c.lines.size())) << c.text;
    }
}

TEST(BoxLayout, LinesFollowLineHeightAndAlignment) {
    // Size 10 times 1.6 makes lines of 16, so the second starts at 16 and both end at 32. Right
    // alignment works line by line: widths of 10 and 20 start at 90 and 80.
    const auto laidOut =
        layOut(text("ab\nabcd", {FontWeight::Regular, 10, {}, 1.6, TextAlign::Right}), 0, 0, 100, kMeasure);
    ASSERT_EQ(laidOut.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(laidOut.lines[0].frame.x, 90);
    EXPECT_DOUBLE_EQ(laidOut.lines[1].frame.x, 80);
    EXPECT_DOUBLE_EQ(laidOut.lines[1].frame.y, 16);
    EXPECT_DOUBLE_EQ(laidOut.frame.height, 32);
    const auto centred = layOut(text("ab", {FontWeight::Regular, 10, {}, 1.2, TextAlign::Center}), 0, 0, 100, kMeasure);
    EXPECT_DOUBLE_EQ(centred.lines[0].frame.x, 45);
}

TEST(BoxLayout, ContentSizedChildrenShrinkToFitTheRow) {
    // Both fit at their widest words: shrink in proportion, but not below a widest word.
    auto laidOut = layOut(row({text("aaaa aaaa aaaa aaaa"), text("bbbbbbbbbb")}), 0, 0, 100, kMeasure);
    // The contents want 95 and 50. In proportion the second box would get 50 × 100 / 145 = 34.5,
    // less than its single word, so it is held at 50 and the first takes the rest, above its own
    // widest word of 20.
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.width, 50);
    EXPECT_DOUBLE_EQ(laidOut.children[0].frame.width, 50);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.right(), 100);
    // A word wider than the whole row breaks; the other box still keeps its widest word.
    // (In proportion "bb cc" would get 25 × 100 / 325 = 7.7 points.)
    laidOut = layOut(row({text(std::string(60, 'a')), text("bb cc")}), 0, 0, 100, kMeasure);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.width, 10);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.right(), 100);
    // The long word is left 100 - 10 = 90 points, which is 18 characters a line, and 60 = 3 × 18 +
    // 6.
    EXPECT_EQ(lineTexts(laidOut.children[0]), (std::vector<std::string>{std::string(18, 'a'), std::string(18, 'a'),
                                                                        std::string(18, 'a'), std::string(6, 'a')}));
    // The widest words fit one by one but not together: plain proportion.
    laidOut = layOut(row({text("aaaaaaaaaaaaaa"), text("bbbbbbbbbbbb")}), 0, 0, 100, kMeasure);
    EXPECT_NEAR(laidOut.children[0].frame.width, 70 * 100.0 / 130, 1e-9);
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.right(), 100);
}

TEST(BoxLayout, PictureFitsItsBoxKeepingAspectRatioCentred) {
    // The smaller of the two scales wins and the spare space is halved. 200 × 100 scales by 0.5 to
    // 100 × 50, so y is 20 + 25 = 45; 50 × 200 becomes 25 × 100, so x is 10 + 37.5 = 47.5. The 1 ×
    // 1 picture shows that small ones are enlarged too.
    struct Case {
        std::uint32_t width, height;
        Rect expected;
    } const cases[] = {
        {200, 100, {10, 45, 100, 50}},
        {50, 200, {47.5, 20, 25, 100}},
        {1, 1, {10, 20, 100, 100}},
    };
    for (const auto& c : cases) {
        Box image;
        image.width = 100;
        image.height = 100;
        image.image = ImageContent{std::make_shared<RasterImage>(RasterImage{c.width, c.height, {}, {}})};
        const auto laidOut = layOut(image, 10, 20, 100, kMeasure);
        ASSERT_TRUE(laidOut.picture.has_value());
        EXPECT_DOUBLE_EQ(laidOut.picture->x, c.expected.x);
        EXPECT_DOUBLE_EQ(laidOut.picture->y, c.expected.y);
        EXPECT_DOUBLE_EQ(laidOut.picture->width, c.expected.width);
        EXPECT_DOUBLE_EQ(laidOut.picture->height, c.expected.height);
    }
    Box empty;
    empty.width = 100;
    empty.height = 100;
    // Content without a raster gives no picture, but the box keeps its set size, so the text
    // beside it still starts at 100.
    empty.image = ImageContent{};
    const auto laidOut = layOut(row({empty, text("ab")}), 0, 0, 300, kMeasure);
    EXPECT_FALSE(laidOut.children[0].picture.has_value());
    EXPECT_DOUBLE_EQ(laidOut.children[1].frame.x, 100);
    EXPECT_DOUBLE_EQ(laidOut.frame.height, 100);
}

// Pages 100 wide and 100 high with 10 padding all round: 80 points of flow a page.
PageSpec smallPage(std::vector<Box> blocks) {
    PageSpec spec;
    spec.width = 100;
    spec.height = 100;
    spec.padding = allSides(10);
    spec.flow.tag = "flow";
    spec.flow.children = std::move(blocks);
    return spec;
}

// A fixed height makes page sums easy to follow, and the tag is what tagsByPage reports.
Box block(std::string tag, double height) {
    Box box;
    box.tag = std::move(tag);
    box.height = height;
    box.keepTogether = true;
    return box;
}

// Depth 1 picks the direct children of the flow, leaving out the flow box itself and anything
// nested deeper. A box split over pages is listed on each page that shows a piece of it.
std::vector<std::vector<std::string>> tagsByPage(const PagedLayout& layout) {
    std::vector<std::vector<std::string>> pages;
    for (std::size_t page = 0; page < layout.slices.size(); ++page) {
        pages.emplace_back();
        for (const auto& item : pageContent(layout, page).flow) {
            if (item.kind == DrawItem::Kind::Box && item.depth == 1) pages.back().push_back(item.box->tag);
        }
    }
    return pages;
}

TEST(BoxLayout, FlowBreaksBetweenBoxesThatStayTogether) {
    auto spec = smallPage({block("a", 30), block("b", 30), block("c", 30), block("d", 30)});
    // a, b and this margin take 65 of the 80 points, so c, at 30, no longer fits.
    spec.flow.children[1].margin.bottom = 5;
    const auto layout = layOutPages(spec, kMeasure);
    EXPECT_EQ(tagsByPage(layout), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
    // The margin below b is dropped at the break; c starts at the top of the second page.
    const auto second = pageContent(layout, 1);
    // Item 0 is the flow box, so item 1 is c.
    EXPECT_DOUBLE_EQ(second.flow[1].frame.y, 10);
    EXPECT_DOUBLE_EQ(second.clip.height, 60);
}

TEST(BoxLayout, KeepWithNextMovesABoxToThePageOfItsSuccessor) {
    // a and heading fill 60 of 80 points, so heading would fit on the first page by itself. The
    // row would end at 90 and has to move, and keepWithNext takes heading along.
    auto spec = smallPage({block("a", 40), block("heading", 20), block("row", 30)});
    spec.flow.children[1].keepWithNext = true;
    EXPECT_EQ(tagsByPage(layOutPages(spec, kMeasure)),
              (std::vector<std::vector<std::string>>{{"a"}, {"heading", "row"}}));
}

TEST(BoxLayout, ABoxTallerThanAPageBreaksBetweenItsLinesOnly) {
    // Nine lines and the padding need 9 × 15 + 7 = 142 points, more than the 80 of a page, so
    // keepTogether cannot be met and the breaks have to fall between lines.
    Box tall = text("1\n2\n3\n4\n5\n6\n7\n8\n9", {FontWeight::Regular, 10, {}, 1.5, TextAlign::Left});  // 15 a line
    tall.keepTogether = true;
    // The padding is spent on the first piece alone: that piece is 7 + 4 × 15 = 67 high, the next
    // 5 × 15 = 75.
    tall.padding.top = 7;
    tall.background = rgb(0xf3f4f6);
    const auto spec = smallPage({block("a", 20), tall});
    const auto layout = layOutPages(spec, kMeasure);
    ASSERT_EQ(layout.slices.size(), 3u);
    for (std::size_t page = 0; page < layout.slices.size(); ++page) {
        const auto content = pageContent(layout, page);
        for (const auto& item : content.flow) {
            // Pieces of a split box must also stay within the flow area, from 10 to 90; the small
            // tolerance allows for rounding.
            EXPECT_GE(item.frame.y, 10 - 1e-9) << item.box->tag;
            EXPECT_LE(item.frame.bottom(), 90 + 1e-9) << item.box->tag;
        }
    }
    // a alone, since the tall text starts a page of its own; then its padding and lines 1-4 (a fifth line would
    // end at 7 + 5 × 15 = 82 > 80); then lines 5-9.
    EXPECT_EQ(dumpLayout(layout),
              "page 1 of 3\n"
              "  flow 10.00 10.00 80.00 20.00\n"
              "    a 10.00 10.00 80.00 20.00\n"
              "page 2 of 3\n"
              "  flow 10.00 10.00 80.00 67.00\n"
              "    text 10.00 10.00 80.00 67.00 background #f3f4f6 Helvetica 10.00 #000000 line 1.50\n"
              "      \"1\" 10.00 17.00 5.00 15.00\n"
              "      \"2\" 10.00 32.00 5.00 15.00\n"
              "      \"3\" 10.00 47.00 5.00 15.00\n"
              "      \"4\" 10.00 62.00 5.00 15.00\n"
              "page 3 of 3\n"
              "  flow 10.00 10.00 80.00 75.00\n"
              "    text 10.00 10.00 80.00 75.00 background #f3f4f6 Helvetica 10.00 #000000 line 1.50\n"
              "      \"5\" 10.00 10.00 5.00 15.00\n"
              "      \"6\" 10.00 25.00 5.00 15.00\n"
              "      \"7\" 10.00 40.00 5.00 15.00\n"
              "      \"8\" 10.00 55.00 5.00 15.00\n"
              "      \"9\" 10.00 70.00 5.00 15.00\n");
}

TEST(BoxLayout, OutOfFlowBoxStandsAtItsPlaceOnEveryPage) {
    // Two blocks of 50 exceed 80 points, so each block gets its own page.
    auto spec = smallPage({block("a", 50), block("b", 50), block("c", 50)});
    Box footer = text("end");
    footer.padding.top = 4;
    // The numbers are the distances from the left, right and bottom page edges: the width is 100 -
    // 5 - 5 = 90 and the bottom 100 - 3 = 97.
    spec.footer = FixedBox{footer, 5, 5, 3};
    const auto layout = layOutPages(spec, kMeasure);
    ASSERT_EQ(layout.slices.size(), 3u);
    for (std::size_t page = 0; page < layout.slices.size(); ++page) {
        const auto content = pageContent(layout, page);
        ASSERT_EQ(content.fixed.size(), 2u);
        EXPECT_DOUBLE_EQ(content.fixed[0].frame.x, 5);
        EXPECT_DOUBLE_EQ(content.fixed[0].frame.width, 90);
        EXPECT_DOUBLE_EQ(content.fixed[0].frame.bottom(), 97);
        // The second item is the text line. It sits below the 4 points of padding, against the
        // bottom of the box.
        EXPECT_DOUBLE_EQ(content.fixed[1].frame.y, 97 - 12);
    }
}

}  // namespace
}  // namespace brindle
