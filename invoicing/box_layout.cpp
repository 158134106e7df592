/*
 * Turns a tree of boxes into frames at absolute coordinates, cuts the resulting tall flow into
 * page slices and lists what to draw on a page. Widths are settled from the outside in and heights
 * from the inside out: a box places its children first, learns its own height from them and then
 * shifts them for alignment. The slices stay in flow coordinates, and pageContent moves the items
 * of one slice to their place on the page. Laid-out boxes point back into the caller's box tree,
 * and the text items view strings held by the layout, so both have to stay alive while the results
 * are used.
 */
#include "invoicing/box_layout.hpp"

#include "core/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <utility>

namespace brindle {
namespace {

// Sums of advance widths differ in the last bits depending on the order of addition.
constexpr double kSlack = 1e-6;

// Adds the advances in thousandths and scales once at the end: two characters of 500 at size 10
// give 1000 * 10 / 1000 = 10 points.
double textWidth(std::string_view text, const TextStyle& style, const TextMeasure& measure) {
    double thousandths = 0;
    // The loop has no step of its own; nextCodePoint moves offset past the character it reads.
    for (std::size_t offset = 0; offset < text.size();) {
        thousandths += measure.advance(nextCodePoint(text, offset), style.weight);
    }
    return thousandths * style.size / 1000.0;
}

// Empty parts are visited too: "a  b" split at spaces gives "a", "" and "b", and an empty text
// gives one empty part. The wrapper relies on this to keep repeated spaces and blank lines.
template <typename Visit>
void forEachPart(std::string_view text, char separator, Visit visit) {
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        visit(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

struct WrappedLine {
    std::string text;
    double width = 0;
};

// Fills lines greedily: a word joins the current line if it fits and otherwise starts the next. An
// instance serves for one wrap call, which moves the collected lines out, and it holds references
// to the style and the measure, so it must not outlive them.
class LineWrapper {
public:
    LineWrapper(const TextStyle& style, double maxWidth, const TextMeasure& measure)
        : style_(style), maxWidth_(maxWidth), measure_(measure), spaceWidth_(textWidth(" ", style, measure)) {}

    std::vector<WrappedLine> wrap(std::string_view text) {
        // An empty text has no lines and so no height, whereas a lone LF gives two empty lines.
        if (text.empty()) return {};
        forEachPart(text, '\n', [&](std::string_view paragraph) {
            // Each paragraph starts afresh, so the first word after an LF is not joined to the
            // line before it.
            started_ = false;
            current_ = {};
            forEachPart(paragraph, ' ', [&](std::string_view word) { addWord(word); });
            lines_.push_back(std::move(current_));
        });
        return std::move(lines_);
    }

private:
    void addWord(std::string_view word) {
        const double width = textWidth(word, style_, measure_);
        // With a limit of 50, a line of 30, a space of 3 and a word of 17 come to exactly 50 and
        // fit; a word of 18 goes to a new line, and the space at the break is dropped.
        if (started_ && current_.width + spaceWidth_ + width <= maxWidth_ + kSlack) {
            current_.text.push_back(' ');
            current_.text.append(word);
            current_.width += spaceWidth_ + width;
            return;
        }
        // The exchange leaves current_ empty, which breakInsideWord needs in order to start on a
        // fresh line.
        if (started_) lines_.push_back(std::exchange(current_, {}));
        started_ = true;
        if (width <= maxWidth_ + kSlack) {
            current_ = {std::string(word), width};
        } else {
            // The last piece stays in current_, so the next word can still join it if there is
            // room.
            breakInsideWord(word);
        }
    }

    // A word wider than the box is cut between characters, at least one character a line.
    void breakInsideWord(std::string_view word) {
        for (std::size_t offset = 0; offset < word.size();) {
            const std::size_t start = offset;
            const double width = measure_.advance(nextCodePoint(word, offset), style_.weight) * style_.size / 1000.0;
            // With a limit of 10 and characters 4 wide, the third would reach 12, so the line is
            // closed after two. The test for empty text keeps a character wider than the box from
            // leaving an empty line before it.
            if (!current_.text.empty() && current_.width + width > maxWidth_ + kSlack) {
                lines_.push_back(std::exchange(current_, {}));
            }
            // Copies all the bytes between the two offsets, so a character of several bytes is not
            // split across lines.
            current_.text.append(word.substr(start, offset - start));
            current_.width += width;
        }
    }

    const TextStyle& style_;
    double maxWidth_;
    const TextMeasure& measure_;
    double spaceWidth_;
    std::vector<WrappedLine> lines_;
    WrappedLine current_;
    // Tells a line that holds an empty word from one that holds nothing yet. With a leading space
    // the first word is empty, and the next one must still be joined to it by a space.
    bool started_ = false;
};

// Borders exist only at the top and bottom, so padding is all that counts here.
double horizontalExtras(const Box& box) {
    return box.padding.left + box.padding.right;
}
double verticalExtras(const Box& box) {
    return box.borderTop.width + box.padding.top + box.padding.bottom + box.borderBottom.width;
}
double outerWidthMargins(const Box& box) {
    return box.margin.left + box.margin.right;
}

double maxContentWidth(const Box& box, const TextMeasure& measure);
double minContentWidth(const Box& box, const TextMeasure& measure);

// The border-box width a box would take given unlimited room (max) or the least room (min).
template <typename Width>
double contentWidth(const Box& box, const TextMeasure& measure, Width childWidth, bool widestWord) {
    // A fixed width already includes the padding, so it is returned without the extras and the
    // content is not measured.
    if (box.width) return *box.width;
    double inner = 0;
    if (box.text) {
        forEachPart(box.text->text, '\n', [&](std::string_view paragraph) {
            // For "ab cde" the least width is that of "cde", the most that of the whole paragraph.
            if (widestWord) {
                forEachPart(paragraph, ' ', [&](std::string_view word) {
                    inner = std::max(inner, textWidth(word, box.text->style, measure));
                });
            } else {
                inner = std::max(inner, textWidth(paragraph, box.text->style, measure));
            }
        });
    } else if (box.image) {
        // The picture's own width counts as points and is the same for both modes, so in a row it
        // also acts as the floor when the box has to shrink.
        inner = box.image->picture ? box.image->picture->width : 0;
    } else {
        for (const Box& child : box.children) {
            const double outer = childWidth(child, measure) + outerWidthMargins(child);
            // Children with outer widths of 30 and 50 need 80 side by side but 50 when stacked.
            inner = box.direction == Direction::Row ? inner + outer : std::max(inner, outer);
        }
    }
    return inner + horizontalExtras(box);
}

double maxContentWidth(const Box& box, const TextMeasure& measure) {
    return contentWidth(box, measure, maxContentWidth, false);
}

double minContentWidth(const Box& box, const TextMeasure& measure) {
    return contentWidth(box, measure, minContentWidth, true);
}

// Every frame in the tree holds absolute coordinates, so moving a box means moving its lines, its
// picture and its whole subtree as well.
void translate(LaidOutBox& laidOut, double dx, double dy) {
    laidOut.frame.x += dx;
    laidOut.frame.y += dy;
    for (auto& line : laidOut.lines) line.frame.x += dx, line.frame.y += dy;
    if (laidOut.picture) laidOut.picture->x += dx, laidOut.picture->y += dy;
    for (auto& child : laidOut.children) translate(child, dx, dy);
}

struct Spacing {
    double start = 0;
    double between = 0;
};

// Without free space everything stays at the start and any excess runs over the end.
Spacing distribute(Justify justify, double freeSpace, std::size_t count) {
    if (freeSpace <= 0) return {};
    switch (justify) {
        case Justify::Start:
            return {};
        case Justify::Center:
            return {freeSpace / 2, 0};
        case Justify::End:
            return {freeSpace, 0};
        case Justify::SpaceBetween:
            // Three children and 60 points of free space give gaps of 30. A single child has no
            // gap, and the count test avoids dividing by zero.
            return count > 1 ? Spacing{0, freeSpace / static_cast<double>(count - 1)} : Spacing{};
    }
    return {};
}

// The widths of a row's children: each starts from its basis (its fixed width, nothing for a share,
// else its content's width); free room goes to the growing ones by their shares; missing room is
// taken from the content-sized ones in proportion to their widths, not below their widest words
// unless even that does not fit.
std::vector<double> rowWidths(const Box& row, double innerWidth, const TextMeasure& measure) {
    const auto count = row.children.size();
    std::vector<double> widths(count), floors(count);
    std::vector<bool> shrinkable(count);
    double used = 0, growTotal = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Box& child = row.children[i];
        shrinkable[i] = !child.width && !child.zeroBasis;
        widths[i] = child.width ? *child.width : child.zeroBasis ? 0 : maxContentWidth(child, measure);
        // A child that cannot shrink has its own width as its floor, so it counts in full when the
        // floors are added up.
        floors[i] = shrinkable[i] ? minContentWidth(child, measure) : widths[i];
        used += widths[i] + outerWidthMargins(child);
        growTotal += child.grow;
    }
    const double freeSpace = innerWidth - used;
    if (freeSpace > 0 && growTotal > 0) {
        // With 120 points free and shares of 1 and 2, the children gain 40 and 80. A child with a
        // fixed width gains as well if it has a share.
        for (std::size_t i = 0; i < count; ++i) widths[i] += freeSpace * row.children[i].grow / growTotal;
        return widths;
    }
    // Room that no child takes up is left for row to distribute by the box's justify setting.
    if (freeSpace >= 0) return widths;

    // A box whose widest word is wider than the whole row breaks inside it anyway, so it keeps no
    // floor; if the other floors still do not fit, none is kept.
    double floorsNeeded = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (shrinkable[i] && floors[i] + outerWidthMargins(row.children[i]) > innerWidth) floors[i] = 0;
        floorsNeeded += floors[i] + outerWidthMargins(row.children[i]);
    }
    if (floorsNeeded > innerWidth) {
        for (std::size_t i = 0; i < count; ++i) floors[i] = shrinkable[i] ? 0 : floors[i];
    }
    // Each pass below computes from the original widths, while widths itself is overwritten.
    const std::vector<double> bases = widths;
    std::vector<bool> frozen(count);
    for (std::size_t i = 0; i < count; ++i) frozen[i] = !shrinkable[i];
    // Spreads the missing room by width, fixes the children that would fall below their floors and
    // repeats for the rest. With 100 points, bases 100 and 60 and floors 80 and 10, the first pass
    // gives 62.5 and 37.5; the first child is held at 80, and the second pass takes the remaining
    // 40 from the other, leaving 20. Every repeated pass has frozen at least one more child, so
    // the loop ends.
    for (;;) {
        double room = innerWidth, weight = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Room comes out negative by the amount still missing, so adding a share of it below
            // narrows the child.
            room -= outerWidthMargins(row.children[i]) + (frozen[i] ? widths[i] : bases[i]);
            if (!frozen[i]) weight += bases[i];
        }
        // Nothing is left to shrink, so the row may stay wider than its room; this also guards the
        // division by weight.
        if (weight <= 0) return widths;
        bool clamped = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (frozen[i]) continue;
            widths[i] = bases[i] + room * bases[i] / weight;
            // Even a floor of zero matters here, as it stops a width from turning negative when
            // fixed siblings take more than the whole row.
            if (widths[i] < floors[i]) {
                widths[i] = floors[i];
                frozen[i] = true;
                clamped = true;
            }
        }
        if (!clamped) return widths;
    }
}

class Layout {
public:
    explicit Layout(const TextMeasure& measure) : measure_(measure) {}

    // Works in a fixed order: content is placed from the top, its height settles the frame, and
    // only then can the picture be fitted and the children be moved within the free height.
    LaidOutBox place(const Box& box, double x, double y, double width) const {
        LaidOutBox out;
        out.box = &box;
        out.frame = {x, y, width, 0};
        const double innerX = x + box.padding.left;
        const double innerWidth = std::max(0.0, width - horizontalExtras(box));
        const double innerTop = y + box.borderTop.width + box.padding.top;
        double contentHeight = 0;
        if (box.text) {
            contentHeight = text(*box.text, innerX, innerTop, innerWidth, out.lines);
        } else if (box.direction == Direction::Row) {
            contentHeight = row(box, innerX, innerTop, innerWidth, out.children);
        } else {
            contentHeight = column(box, innerX, innerTop, innerWidth, out.children);
        }
        const double natural = contentHeight + verticalExtras(box);
        // A fixed height overrides both the content and minHeight, so taller content then runs
        // past the frame.
        out.frame.height = box.height.value_or(std::max(natural, box.minHeight));
        const double innerHeight = std::max(0.0, out.frame.height - verticalExtras(box));
        // A picture adds nothing to contentHeight; it takes the space that height, minHeight or
        // other content gives the box.
        if (box.image && box.image->picture) {
            out.picture = fitPicture(*box.image->picture, {innerX, innerTop, innerWidth, innerHeight});
        }
        if (box.direction == Direction::Row) {
            alignAcross(box, innerTop, innerHeight, out.children);
        } else {
            // A row has already used justify for its widths, so this applies to stacked children.
            // With 40 points free and SpaceBetween, three children move by 0, 20 and 40. The box's
            // own text lines are not moved.
            const auto spacing = distribute(box.justify, innerHeight - contentHeight, out.children.size());
            for (std::size_t i = 0; i < out.children.size(); ++i) {
                translate(out.children[i], 0, spacing.start + spacing.between * static_cast<double>(i));
            }
        }
        return out;
    }

private:
    double text(const TextContent& content, double x, double y, double width, std::vector<TextLine>& lines) const {
        const double lineHeight = content.style.size * content.style.lineHeight;
        // wrap returns its vector by value, so the loop keeps the lines alive after the temporary
        // wrapper is gone.
        for (auto& wrapped : LineWrapper(content.style, width, measure_).wrap(content.text)) {
            double offset = 0;
            if (content.style.align == TextAlign::Center) offset = (width - wrapped.width) / 2;
            if (content.style.align == TextAlign::Right) offset = width - wrapped.width;
            // The number of lines already stored gives the position: at size 10 and factor 1.2 the
            // third line starts 24 points down.
            const double top = y + lineHeight * static_cast<double>(lines.size());
            lines.push_back({std::move(wrapped.text), {x + offset, top, wrapped.width, lineHeight}});
        }
        return lineHeight * static_cast<double>(lines.size());
    }

    double column(const Box& box, double x, double y, double width, std::vector<LaidOutBox>& children) const {
        double cursor = y;
        for (const Box& child : box.children) {
            const double room = width - outerWidthMargins(child);
            // Stretch leaves the child the full room; otherwise it takes its content's width,
            // capped at the room. A fixed width is not capped, so the offset below can be negative
            // and the child then overhangs.
            double childWidth = room;
            if (child.width) {
                childWidth = *child.width;
            } else if (box.align != Align::Stretch) {
                childWidth = std::min(maxContentWidth(child, measure_), room);
            }
            double offset = 0;
            if (box.align == Align::Center) offset = (room - childWidth) / 2;
            if (box.align == Align::End) offset = room - childWidth;
            children.push_back(
                place(child, x + child.margin.left + offset, cursor + child.margin.top, std::max(0.0, childWidth)));
            // Adjoining margins add up rather than collapse: a bottom margin of 10 followed by a
            // top margin of 5 leaves 15 points.
            cursor = children.back().frame.bottom() + child.margin.bottom;
        }
        return cursor - y;
    }

    double row(const Box& box, double x, double y, double width, std::vector<LaidOutBox>& children) const {
        const auto widths = rowWidths(box, width, measure_);
        double used = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) used += widths[i] + outerWidthMargins(box.children[i]);
        const auto spacing = distribute(box.justify, width - used, widths.size());
        double cursor = x + spacing.start, height = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const Box& child = box.children[i];
            // Children start at the top of the row; alignAcross moves them once the row's final
            // height is known.
            children.push_back(place(child, cursor + child.margin.left, y + child.margin.top, widths[i]));
            cursor += widths[i] + outerWidthMargins(child) + spacing.between;
            height = std::max(height, children.back().frame.height + child.margin.top + child.margin.bottom);
        }
        return height;
    }

    static void alignAcross(const Box& row, double innerTop, double innerHeight, std::vector<LaidOutBox>& children) {
        for (auto& child : children) {
            const Box& style = *child.box;
            const double room = innerHeight - style.margin.top - style.margin.bottom;
            const double top = innerTop + style.margin.top;
            switch (row.align) {
                case Align::Stretch:
                    // Stretching can enlarge a frame but not reduce it. The child's contents keep
                    // the places they got at its natural height.
                    if (!style.height) child.frame.height = std::max(child.frame.height, room);
                    break;
                case Align::Start:
                    break;
                case Align::Center:
                    // The shift is the wanted top minus the present one: a child 10 high in a room
                    // of 40 ends up 15 points below the top.
                    translate(child, 0, top + (room - child.frame.height) / 2 - child.frame.y);
                    break;
                case Align::End:
                    translate(child, 0, top + room - child.frame.height - child.frame.y);
                    break;
            }
        }
    }

    // As large as fits without changing the aspect ratio, centred along the other axis.
    static std::optional<Rect> fitPicture(const PdfImage& picture, Rect inner) {
        if (picture.width == 0 || picture.height == 0) return std::nullopt;
        // A picture of 200 by 100 in a space of 50 by 50 is scaled by 0.25 to 50 by 12.5, with
        // 18.75 points above and below. Small pictures are enlarged by the same rule.
        const double scale = std::min(inner.width / picture.width, inner.height / picture.height);
        const double width = picture.width * scale, height = picture.height * scale;
        return Rect{inner.x + (inner.width - width) / 2, inner.y + (inner.height - height) / 2, width, height};
    }

    const TextMeasure& measure_;
};

// Open intervals of the flow that a page break must not fall into.
class Barriers {
public:
    void add(double top, double bottom) {
        // Pulling both ends in by the slack allows a break exactly on an edge, even after
        // rounding. Spans too thin to survive that are left out.
        if (bottom - top > 2 * kSlack) spans_.push_back({top + kSlack, bottom - kSlack});
    }
    void seal() {
        std::sort(spans_.begin(), spans_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<double, double>> merged;
        for (const auto& span : spans_) {
            // allows looks at a single span, so overlaps must be merged: with (0, 100) and (10,
            // 20) kept apart, a break at 50 would be checked against the second alone and let
            // through. Lines that just touch stay separate, so a break between them remains
            // possible.
            if (!merged.empty() && span.first < merged.back().second) {
                merged.back().second = std::max(merged.back().second, span.second);
            } else {
                merged.push_back(span);
            }
        }
        spans_ = std::move(merged);
    }
    [[nodiscard]] bool allows(double y) const {
        // Finds the last span starting at or before y; since the spans do not overlap, no earlier
        // one can contain y.
        auto after = std::upper_bound(spans_.begin(), spans_.end(), y,
                                      [](double value, const auto& span) { return value < span.first; });
        return after == spans_.begin() || !(y < std::prev(after)->second);
    }

private:
    std::vector<std::pair<double, double>> spans_;
};

struct BreakPoints {
    std::vector<double> betweenBoxes;  // preferred
    std::vector<double> betweenLines;  // for what is taller than a page
};

// Walks the tree once, gathering possible breaks at the tops of boxes, lines and pictures along
// with the spans that forbid them. Points are not checked here, because a barrier from a
// neighbouring column may turn up later.
void collectBreaks(const LaidOutBox& laidOut, Barriers& lines, Barriers& together, BreakPoints& points) {
    const Box& box = *laidOut.box;
    if (box.keepTogether) together.add(laidOut.frame.y, laidOut.frame.bottom());
    for (const auto& line : laidOut.lines) {
        lines.add(line.frame.y, line.frame.bottom());
        points.betweenLines.push_back(line.frame.y);
    }
    if (laidOut.picture) {
        lines.add(laidOut.picture->y, laidOut.picture->bottom());
        points.betweenLines.push_back(laidOut.picture->y);
    }
    for (std::size_t i = 0; i < laidOut.children.size(); ++i) {
        const auto& child = laidOut.children[i];
        const bool heldToPrevious = i > 0 && laidOut.children[i - 1].box->keepWithNext;
        // Children of a row do not offer their own tops, but the boxes stacked inside them do.
        if (box.direction == Direction::Column && !heldToPrevious) points.betweenBoxes.push_back(child.frame.y);
        collectBreaks(child, lines, together, points);
    }
}

// Drops the forbidden points and sorts the rest, which lowestBreak needs for its binary search. A
// null second set means that keepTogether is ignored.
std::vector<double> usable(std::vector<double> points, const Barriers& first, const Barriers* second) {
    std::erase_if(points, [&](double y) { return !first.allows(y) || (second && !second->allows(y)); });
    std::sort(points.begin(), points.end());
    return points;
}

// The lowest break point in (top, limit], if any.
std::optional<double> lowestBreak(const std::vector<double>& points, double top, double limit) {
    auto it = std::upper_bound(points.begin(), points.end(), limit + kSlack);
    if (it == points.begin()) return std::nullopt;
    const double y = *std::prev(it);
    // A point at the page's own top would give an empty slice and no progress, so it does not
    // count.
    return y > top + kSlack ? std::optional<double>(y) : std::nullopt;
}

// With pages of 100, a flow of 250 and breaks at 80 and 170, the slices are 0 to 80, 80 to 170 and
// 170 to 250. The page height must be positive, since the last fallback advances by it.
std::vector<PageSlice> slicePages(const LaidOutBox& flow, double pageContentHeight) {
    Barriers lines, together;
    BreakPoints points;
    collectBreaks(flow, lines, together, points);
    lines.seal();
    together.seal();
    const auto betweenBoxes = usable(points.betweenBoxes, lines, &together);
    auto anyBreak = points.betweenLines;
    anyBreak.insert(anyBreak.end(), points.betweenBoxes.begin(), points.betweenBoxes.end());
    anyBreak = usable(std::move(anyBreak), lines, nullptr);

    std::vector<PageSlice> slices;
    double top = flow.frame.y;
    const double end = flow.frame.bottom();
    while (end - top > pageContentHeight + kSlack) {
        const double limit = top + pageContentHeight;
        // A break between boxes wins even if one between lines would fill the page better. If
        // neither exists, the content is cut at the page's end.
        const double cut = lowestBreak(betweenBoxes, top, limit)
                               .or_else([&] { return lowestBreak(anyBreak, top, limit); })
                               .value_or(limit);
        slices.push_back({top, cut});
        top = cut;
    }
    // The remainder is added unconditionally, so even an empty flow has one page.
    slices.push_back({top, end});
    return slices;
}

void collectItems(const LaidOutBox& laidOut, const PageSlice& slice, double shift, int depth,
                  std::vector<DrawItem>& items) {
    const Rect& frame = laidOut.frame;
    // A box starting right at the slice's bottom belongs to the next page, so it is not listed on
    // both.
    const bool startsHere = frame.y >= slice.top - kSlack && frame.y < slice.bottom - kSlack;
    const bool reachesHere = frame.y < slice.top - kSlack && frame.bottom() > slice.top + kSlack;
    // Leaving here skips the whole subtree, so children are listed only on pages that their
    // parent's frame touches.
    if (!startsHere && !reachesHere) return;
    const double top = std::max(frame.y, slice.top), bottom = std::min(frame.bottom(), slice.bottom);
    items.push_back({DrawItem::Kind::Box,
                     laidOut.box,
                     {frame.x, top + shift, frame.width, std::max(0.0, bottom - top)},
                     {},
                     depth});
    // Unlike boxes, lines and pictures are not cut to the slice; each goes whole to the page that
    // holds its top.
    const auto onThisPage = [&](const Rect& rect) {
        return rect.y >= slice.top - kSlack && rect.y < slice.bottom - kSlack;
    };
    for (const auto& line : laidOut.lines) {
        if (!onThisPage(line.frame)) continue;
        Rect placed = line.frame;
        placed.y += shift;
        items.push_back({DrawItem::Kind::Text, laidOut.box, placed, line.text, depth + 1});
    }
    if (laidOut.picture && onThisPage(*laidOut.picture)) {
        Rect placed = *laidOut.picture;
        placed.y += shift;
        items.push_back({DrawItem::Kind::Picture, laidOut.box, placed, {}, depth + 1});
    }
    for (const auto& child : laidOut.children) collectItems(child, slice, shift, depth + 1, items);
}

// The dump reads the same under every process locale.
std::string number(double value) {
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // it still fits, so the conversion cannot run out of room.
    std::array<char, 400> text{};
    // Adding 0.0 turns a negative zero into a plain one, which keeps "-0.00" from appearing for
    // it.
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value + 0.0, std::chars_format::fixed, 2);
    return std::string(text.data(), written.ptr);
}

std::string hex(Color color) {
    // Holds the hash sign, six digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red, color.green, color.blue);
    return text;
}

std::string describe(const Box& box) {
    std::string out;
    if (box.background) out += " background " + hex(*box.background);
    if (box.cornerRadius > 0) out += " radius " + number(box.cornerRadius);
    if (box.borderTop.width > 0) out += " border-top " + number(box.borderTop.width) + " " + hex(box.borderTop.color);
    if (box.borderBottom.width > 0) {
        out += " border-bottom " + number(box.borderBottom.width) + " " + hex(box.borderBottom.color);
    }
    if (box.text) {
        const auto& style = box.text->style;
        out += style.weight == FontWeight::Bold ? " Helvetica-Bold " : " Helvetica ";
        // The line value is the factor of the font size, not a height in points.
        out += number(style.size) + " " + hex(style.color) + " line " + number(style.lineHeight);
        if (style.align == TextAlign::Center) out += " centre";
        if (style.align == TextAlign::Right) out += " right";
    }
    return out;
}

void dumpItems(const std::vector<DrawItem>& items, std::string& out) {
    for (const auto& item : items) {
        // Depth 0 is indented by two spaces, which sets it below the page heading.
        out.append(static_cast<std::size_t>(2 * item.depth + 2), ' ');
        const auto& f = item.frame;
        const std::string rect = number(f.x) + " " + number(f.y) + " " + number(f.width) + " " + number(f.height);
        switch (item.kind) {
            case DrawItem::Kind::Box:
                out += item.box->tag + " " + rect + describe(*item.box) + "\n";
                break;
            case DrawItem::Kind::Text:
                out += '"';
                out += item.text;
                out += "\" " + rect + "\n";
                break;
            case DrawItem::Kind::Picture:
                out += "picture " + rect + "\n";
                break;
        }
    }
}

}  // namespace

LaidOutBox layOut(const Box& box, double x, double y, double width, const TextMeasure& measure) {
    return Layout(measure).place(box, x, y, width);
}

PagedLayout layOutPages(const PageSpec& spec, const TextMeasure& measure) {
    PagedLayout out;
    out.pageWidth = spec.width;
    out.pageHeight = spec.height;
    out.contentTop = spec.padding.top;
    const double contentWidth = spec.width - spec.padding.left - spec.padding.right;
    out.flow = layOut(spec.flow, spec.padding.left, spec.padding.top, contentWidth, measure);
    out.slices = slicePages(out.flow, spec.height - spec.padding.top - spec.padding.bottom);
    if (spec.footer) {
        const auto& fixed = *spec.footer;
        // The footer's height is unknown until it is laid out, so it is placed at 0 first and then
        // moved down. On a page 800 high with a bottom distance of 30, a footer 50 high ends up at
        // 720.
        auto footer = layOut(fixed.box, fixed.left, 0, spec.width - fixed.left - fixed.right, measure);
        translate(footer, 0, spec.height - fixed.bottom - footer.frame.height);
        out.footer = std::move(footer);
    }
    return out;
}

PageContent pageContent(const PagedLayout& layout, std::size_t pageIndex) {
    // An index past the last page throws std::out_of_range.
    const PageSlice& slice = layout.slices.at(pageIndex);
    PageContent content;
    content.clip = {0, layout.contentTop, layout.pageWidth, slice.bottom - slice.top};
    // The shift maps the slice's top to contentTop: with a contentTop of 40 and a slice starting
    // at 740 it is -700, so a box at 750 is drawn at 50.
    collectItems(layout.flow, slice, layout.contentTop - slice.top, 0, content.flow);
    if (layout.footer) {
        // The extra point puts the slice's end beyond the footer's top even when the footer has no
        // height, so its box is still listed. Its frames are already in page coordinates and need
        // no shift.
        const PageSlice whole{layout.footer->frame.y, layout.footer->frame.bottom() + 1};
        collectItems(*layout.footer, whole, 0, 0, content.fixed);
    }
    return content;
}

std::string dumpLayout(const PagedLayout& layout) {
    std::string out;
    for (std::size_t page = 0; page < layout.slices.size(); ++page) {
        out += "page " + std::to_string(page + 1) + " of " + std::to_string(layout.slices.size()) + "\n";
        // The items view text stored in layout, which outlives them here.
        const auto content = pageContent(layout, page);
        dumpItems(content.flow, out);
        if (!content.fixed.empty()) {
            out += "  out of flow\n";
            dumpItems(content.fixed, out);
        }
    }
    return out;
}

}  // namespace brindle
