/*
 * Turns invoice data and an optional logo into a page of tagged boxes, then renders that page as a
 * plain PDF or as a Factur-X file. invoicePage makes one Wording from the billing settings and
 * hands it to the section builders, so labels, amounts and days share one language and currency.
 * The constructors keep the finished tree in page_; toPdf and toFacturX only read it, and each
 * opens a new PdfDocument, lays the page out, draws it and saves it, in that order. Amounts and
 * totals are printed as given, never recomputed here.
 */
#include "invoicing/invoice_document.hpp"

#include "invoicing/facturx_container.hpp"
#include "invoicing/invoice_formats.hpp"
#include "invoicing/invoice_labels.hpp"
#include "invoicing/pdf_document.hpp"

#include <array>
#include <optional>
#include <utility>

namespace brindle {
namespace {

constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
// The third value is the bottom edge. Its 65 points hold the footer, which ends 30 points above
// the page's end, so the footer can be at most 35 points high before it meets the flow.
constexpr Edges kPagePadding{35, 35, 65, 35};
constexpr double kTotalsWidth = 200;
constexpr double kLogoSide = 100;

constexpr Color kBlack = rgb(0x000000);
constexpr Color kGray900 = rgb(0x1f2937);
constexpr Color kGray700 = rgb(0x374151);
constexpr Color kGray500 = rgb(0x6b7280);
constexpr Color kGray400 = rgb(0x9ca3af);
constexpr Color kGray200 = rgb(0xe5e7eb);
constexpr Color kGray100 = rgb(0xf3f4f6);
constexpr Color kGray50 = rgb(0xf9fafb);

// The standard fonts have no narrow no-break space, which ICU puts in French amounts; a plain no-break space
// keeps the amount in one font and on one line.
std::string printable(std::string text) {
    static constexpr std::string_view kNarrow = "\u202f";
    // Sizes are in bytes: the narrow space takes three in UTF-8 and its replacement two. The
    // search resumes at the replaced place, which no longer matches, so the loop ends.
    for (auto at = text.find(kNarrow); at != std::string::npos; at = text.find(kNarrow, at)) {
        text.replace(at, kNarrow.size(), "\u00a0");
    }
    return text;
}

// The words and number forms of the invoice's language and currency.
class Wording {
public:
    // The language comes from the labels, not from the settings, so a language without labels gets
    // number and day forms that match the labels it falls back to. currency_ is a view, so the
    // settings must outlive this object.
    explicit Wording(const BillingSettings& billing)
        : labels(invoiceLabels(billing.language)), currency_(billing.currency), language_(labels.language) {}

    [[nodiscard]] std::string amount(double value) const { return printable(amountText(value, currency_, language_)); }
    [[nodiscard]] std::string deduction(double value) const {
        return printable(deductionText(value, currency_, language_));
    }
    [[nodiscard]] std::string day(std::string_view value) const { return printable(invoiceDayText(value, language_)); }
    [[nodiscard]] std::string hours(double value) const { return printable(hourCountText(value, language_)); }
    [[nodiscard]] std::string percent(double value) const { return printable(percentText(value, language_)); }
    // The brindle:: prefix is needed because this method hides the free function of the same name.
    [[nodiscard]] std::string labelled(std::string_view label, std::string_view value = {}) const {
        return brindle::labelled(labels, label, value);
    }

    // Must stay declared before language_: members are initialised in the order of declaration,
    // and language_ reads labels.language.
    const InvoiceLabels& labels;

private:
    std::string_view currency_;
    std::string_view language_;
};

TextStyle style(FontWeight weight, double size, Color color, double lineHeight = 1.2,
                TextAlign align = TextAlign::Left) {
    return {weight, size, color, lineHeight, align};
}

Box textBox(std::string tag, std::string text, TextStyle textStyle) {
    Box box;
    box.tag = std::move(tag);
    box.text = TextContent{std::move(text), textStyle};
    return box;
}

Box container(std::string tag, Direction direction, std::vector<Box> children) {
    Box box;
    box.tag = std::move(tag);
    box.direction = direction;
    box.children = std::move(children);
    return box;
}

Box withMargin(Box box, Edges margin) {
    box.margin = margin;
    return box;
}

// The seller's VAT ID and tax number, one per line; empty when neither is set.
std::string sellerTaxLines(const SellerDetails& seller, const Wording& words) {
    std::string lines;
    if (!seller.vatId.empty()) lines = words.labelled(words.labels.vatId, seller.vatId);
    if (!seller.taxNumber.empty()) {
        // The line break goes in only between two entries, so a seller with one ID gets one line
        // and no blank one. header() relies on the empty result to leave the box out.
        if (!lines.empty()) lines += '\n';
        lines += words.labelled(words.labels.taxNumber, seller.taxNumber);
    }
    return lines;
}

// `logo` is null when there is none.
Box header(const InvoiceDocumentData& data, const ImageContent* logo, const Wording& words) {
    Box left = container("header-left", Direction::Row, {});
    left.grow = 1;
    left.align = Align::Start;
    // A logo without a picture still gets its box, so the text beside it starts at the same place:
    // 35 of page padding, 10 of header padding, 100 of logo and 15 of margin put it 160 points
    // from the page's left edge.
    if (logo) {
        Box box;
        box.tag = "logo";
        box.width = kLogoSide;
        box.height = kLogoSide;
        box.margin.right = 15;
        box.image = *logo;
        left.children.push_back(std::move(box));
    }
    const std::string taxLines = sellerTaxLines(data.seller, words);
    // Without any text the block is left out whole, and its top padding with it.
    if (!data.headerBlock.empty() || !taxLines.empty()) {
        const TextStyle detailsStyle = style(FontWeight::Regular, 10, kGray700, 1.6);
        Box block = container("header-block", Direction::Column, {});
        block.padding.top = 8;
        if (!data.headerBlock.empty()) {
            // The name box is added even when the block opens with a line break and the name is
            // empty; the details box needs text after the first break.
            const auto parts = splitHeaderBlock(data.headerBlock);
            block.children.push_back(withMargin(
                textBox("business-name", parts.businessName, style(FontWeight::Bold, 16, kGray900)), {0, 0, 4, 0}));
            if (!parts.details.empty())
                block.children.push_back(textBox("header-details", parts.details, detailsStyle));
        }
        if (!taxLines.empty()) block.children.push_back(textBox("seller-tax-ids", taxLines, detailsStyle));
        left.children.push_back(std::move(block));
    }

    Box date = textBox("date", words.labelled(words.labels.date, words.day(data.invoiceDate)),
                       style(FontWeight::Bold, 10, kGray700));
    date.padding.top = 10;
    Box right = container("header-right", Direction::Column, {std::move(date)});
    right.align = Align::End;

    Box box = container("header", Direction::Row, {std::move(left), std::move(right)});
    box.padding = allSides(10);
    box.margin.bottom = 20;
    box.minHeight = 80;
    box.justify = Justify::SpaceBetween;
    box.align = Align::Start;
    box.keepTogether = true;
    return box;
}

Box addressee(const InvoiceDocumentData& data, const Wording& words) {
    std::string client = data.clientName;
    // Name and address form one text in one style. The break is added only with an address, so a
    // client without one has no blank line below the name.
    if (!data.clientAddress.empty()) client += "\n" + data.clientAddress;
    Box box =
        container("addressee", Direction::Column,
                  {withMargin(textBox("to", words.labelled(words.labels.to), style(FontWeight::Regular, 12, kGray700)),
                              {0, 0, 8, 0}),
                   textBox("client", std::move(client), style(FontWeight::Bold, 12, kBlack, 1.4))});
    // Printed in every VAT mode, so a reverse-charge invoice shows the client's ID twice: here and
    // in the tax note.
    if (!data.billing.clientVatId.empty()) {
        box.children.push_back(
            withMargin(textBox("client-vat-id", words.labelled(words.labels.vatId, data.billing.clientVatId),
                               style(FontWeight::Regular, 10, kGray700, 1.4)),
                       {4, 0, 0, 0}));
    }
    box.margin.bottom = 20;
    box.keepTogether = true;
    return box;
}

// Sets labelled values side by side in one shaded box. The pairs are taken by value so that their
// strings can be moved into the cells.
Box detailsBox(std::string tag, std::vector<std::pair<std::string, std::string>> labelledValues) {
    Box cells = container("details-row", Direction::Row, {});
    for (auto& [label, value] : labelledValues) {
        Box cell = container(
            "details-cell", Direction::Column,
            {withMargin(textBox("label", std::move(label), style(FontWeight::Regular, 10, kGray500)), {0, 0, 3, 0}),
             textBox("value", std::move(value), style(FontWeight::Bold, 12, kGray900))});
        // Equal growth from a zero basis gives equal columns whatever the texts are. On the
        // invoice page three cells share 595.28 - 70 - 40 = 485.28 points, 161.76 each.
        cell.grow = 1;
        cell.zeroBasis = true;
        cell.padding.right = 10;
        cell.align = Align::Start;
        cells.children.push_back(std::move(cell));
    }
    Box box = container(std::move(tag), Direction::Column, {std::move(cells)});
    box.background = kGray50;
    box.cornerRadius = 8;
    box.padding = verticalHorizontal(15, 20);
    box.margin.bottom = 10;
    box.keepTogether = true;
    return box;
}

// The four cells of a table row: description, hours, rate and amount.
Box tableRow(std::string tag, std::array<std::string, 4> cells, FontWeight weight, Color color) {
    // These three arrays and `cells` are read with the same index, so a new or moved column has to
    // change in all of them and in both callers.
    static constexpr std::array<const char*, 4> kTags = {"description", "hours", "rate", "amount"};
    static constexpr std::array<double, 4> kShares = {3, 1, 1, 1};
    static constexpr std::array<TextAlign, 4> kAligns = {TextAlign::Left, TextAlign::Center, TextAlign::Right,
                                                         TextAlign::Right};
    Box row = container(std::move(tag), Direction::Row, {});
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Box cell = textBox(kTags[i], std::move(cells[i]), style(weight, 10, color, 1.2, kAligns[i]));
        // The shares add up to 6 and start from a zero basis, so every row gets the same columns
        // and the rows line up without a shared grid. Of the 495.28 points inside the row padding
        // the description gets half, 247.64, and each other cell 82.55.
        cell.grow = kShares[i];
        cell.zeroBasis = true;
        row.children.push_back(std::move(cell));
    }
    row.padding = verticalHorizontal(12, 15);
    row.keepTogether = true;
    return row;
}

Box table(const InvoiceDocumentData& data, const Wording& words) {
    const InvoiceLabels& labels = words.labels;
    Box heading = tableRow("table-heading",
                           {std::string(labels.description), std::string(labels.hours), std::string(labels.rate),
                            std::string(labels.amount)},
                           FontWeight::Bold, kGray700);
    heading.background = kGray100;
    // Keeps the heading from standing alone at the end of a page, apart from the first item.
    heading.keepWithNext = true;
    Box box = container("table", Direction::Column, {std::move(heading)});
    // An empty list leaves just the heading. Each row's amount is the stored one, not hours times
    // rate.
    for (const auto& item : data.lineItems) {
        Box row =
            tableRow("line-item",
                     {item.description, words.hours(item.hours), words.amount(item.rate), words.amount(item.amount)},
                     FontWeight::Regular, kBlack);
        row.borderBottom = {1, kGray200};
        box.children.push_back(std::move(row));
    }
    box.margin.bottom = 30;
    return box;
}

Box totalsRow(std::string tag, std::string label, std::string value, TextStyle labelStyle, TextStyle valueStyle) {
    Box row =
        container(std::move(tag), Direction::Row,
                  {textBox("label", std::move(label), labelStyle), textBox("value", std::move(value), valueStyle)});
    // The fixed width makes all the rows equally wide, and the End alignment of the totals box
    // puts them at the right. Within a row the label takes the left end and the amount the right.
    row.width = kTotalsWidth;
    row.justify = Justify::SpaceBetween;
    return row;
}

Box totals(const InvoiceDocumentData& data, const Wording& words) {
    const InvoiceLabels& labels = words.labels;
    const TextStyle label = style(FontWeight::Regular, 10, kGray500);
    const TextStyle value = style(FontWeight::Bold, 10, kBlack);
    Box box = container("totals", Direction::Column, {});
    box.children.push_back(
        totalsRow("subtotal", words.labelled(labels.subtotal), words.amount(data.subtotal), label, value));
    // The row depends on the mode and not on the amount, so a standard rate shows its VAT even
    // when that is 0. In the other modes vatAmount is not printed at all.
    if (data.billing.vatMode == VatMode::Standard) {
        const std::string vatLabel = std::string(labels.vat) + " (" + words.percent(data.billing.vatRate) + ")";
        box.children.push_back(totalsRow("vat", words.labelled(vatLabel), words.amount(data.vatAmount), label, value));
    }
    // Zero and negative deposits give no row. A deposit of 500 is passed as a positive number and
    // printed as -$500.00.
    if (data.deposit > 0) {
        box.children.push_back(
            totalsRow("deposit", words.labelled(labels.depositApplied), words.deduction(data.deposit), label, value));
    }
    // Pads the rows added so far; the total due row comes after this loop because it has padding
    // of its own.
    for (auto& row : box.children) row.padding = verticalHorizontal(5, 0);
    const TextStyle total = style(FontWeight::Bold, 12, kGray900);
    Box due = totalsRow("total-due", words.labelled(labels.totalDue), words.amount(data.total), total, total);
    due.padding = verticalHorizontal(8, 0);
    due.margin.top = 5;
    due.borderTop = {2, kGray700};
    box.children.push_back(std::move(due));
    box.align = Align::End;
    box.margin.top = 20;
    box.keepTogether = true;
    return box;
}

// What the VAT mode requires the invoice to state: the exemption and its reason, or the reverse charge with
// both parties' VAT IDs. Nothing for no VAT or the standard rate, whose row stands in the totals.
std::optional<Box> taxNote(const InvoiceDocumentData& data, const Wording& words) {
    const InvoiceLabels& labels = words.labels;
    std::string note;
    if (data.billing.vatMode == VatMode::Exempt) {
        const std::string& reason = data.billing.vatExemptReason;
        // Without a reason the bare label is printed, so no colon is left with nothing after it.
        note = reason.empty() ? std::string(labels.vatExempt) : words.labelled(labels.vatExempt, reason);
    } else if (data.billing.vatMode == VatMode::ReverseCharge) {
        note = labels.reverseCharge;
        // Each ID is a line of its own and is skipped when empty; with neither, the note is the
        // reverse-charge statement alone.
        if (!data.billing.clientVatId.empty()) {
            note += "\n" + words.labelled(labels.clientVatId, data.billing.clientVatId);
        }
        if (!data.seller.vatId.empty()) note += "\n" + words.labelled(labels.supplierVatId, data.seller.vatId);
    } else {
        // Tells invoicePage to add no box, so no empty margin is left under the totals.
        return std::nullopt;
    }
    Box box = textBox("tax-note", std::move(note), style(FontWeight::Regular, 10, kGray700, 1.4));
    box.margin.top = 20;
    box.keepTogether = true;
    return box;
}

FixedBox footer(const Wording& words) {
    Box box = textBox("footer", std::string(words.labels.thanks),
                      style(FontWeight::Regular, 8, kGray400, 1.2, TextAlign::Center));
    box.borderTop = {1, kGray200};
    box.padding.top = 10;
    // Left and right repeat the page padding, so the footer is as wide as the content. The last
    // value is its distance from the bottom of the page.
    return {std::move(box), kPagePadding.left, kPagePadding.right, 30};
}

// `logo` is needed only during this call, since header() copies what it points to into the box.
// The order of the children is the order on the page.
PageSpec invoicePage(const InvoiceDocumentData& data, const ImageContent* logo) {
    const Wording words(data.billing);
    const InvoiceLabels& labels = words.labels;
    PageSpec spec;
    spec.width = kA4Width;
    spec.height = kA4Height;
    spec.padding = kPagePadding;
    spec.flow =
        container("page", Direction::Column,
                  {header(data, logo, words), addressee(data, words),
                   detailsBox("invoice-details", {{std::string(labels.invoiceNumber), data.invoiceNumber},
                                                  {std::string(labels.invoiceDate), words.day(data.invoiceDate)},
                                                  {std::string(labels.dueDate), words.day(data.dueDate)}}),
                   detailsBox("project-details", {{std::string(labels.project), data.projectName},
                                                  {std::string(labels.periodStart), words.day(data.periodStart)},
                                                  {std::string(labels.periodEnd), words.day(data.periodEnd)}}),
                   table(data, words), totals(data, words)});
    // Added last, so the note stands directly under the totals.
    if (auto note = taxNote(data, words)) spec.flow.children.push_back(std::move(*note));
    spec.footer = footer(words);
    return spec;
}

}  // namespace

InvoiceDocument::InvoiceDocument(const InvoiceDocumentData& data, const std::optional<std::string>& logoBase64,
                                 LogoCache& logos) {
    // Both a missing and an empty text mean no logo box at all, and the cache is not asked.
    if (!logoBase64 || logoBase64->empty()) {
        page_ = invoicePage(data, nullptr);
        return;
    }
    const ImageContent logo = logos.prepared(*logoBase64);
    page_ = invoicePage(data, &logo);
}

InvoiceDocument::InvoiceDocument(const InvoiceDocumentData& data, const std::optional<std::string>& logoBase64) {
    // This cache lasts only as long as the constructor. The delegate builds a whole document,
    // which then replaces the one under construction.
    LogoCache logos;
    *this = InvoiceDocument(data, logoBase64, logos);
}

InvoiceDocument::InvoiceDocument(const InvoiceDocumentData& data, const ImageContent& logo)
    : page_(invoicePage(data, &logo)) {}

// A failure to create, draw or save comes back as its error text, and no partial file is returned.
std::expected<std::vector<std::uint8_t>, std::string> InvoiceDocument::toPdf(std::int64_t creationMs) const {
    auto pdf = PdfDocument::create();
    if (!pdf) return std::unexpected(pdf.error());
    const auto layout = pdf->layOut(page_);
    if (auto drawn = pdf->draw(layout); !drawn) return std::unexpected(drawn.error());
    return pdf->save(creationMs);
}

std::expected<std::vector<std::uint8_t>, std::string> InvoiceDocument::toFacturX(std::int64_t creationMs,
                                                                                 std::string_view ciiXml,
                                                                                 const std::string& title,
                                                                                 FontFinder& fonts) const {
    auto pdf = PdfDocument::create(fonts);
    if (!pdf) return std::unexpected(pdf.error());
    // PDF/A requires embedded fonts. They are embedded before the layout so that measuring and
    // drawing both work with them in place.
    if (auto embedded = pdf->embedStandardFonts(); !embedded) return std::unexpected(embedded.error());
    const auto layout = pdf->layOut(page_);
    if (auto drawn = pdf->draw(layout); !drawn) return std::unexpected(drawn.error());
    const auto bytes = pdf->save(creationMs);
    if (!bytes) return bytes;
    // The same creation time goes to the saved page and to the container, so the two agree.
    return facturXPdf(*bytes, ciiXml, {title, creationMs});
}

}  // namespace brindle
