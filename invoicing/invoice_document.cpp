#include "invoicing/invoice_document.hpp"

#include "core/money.hpp"
#include "invoicing/pdf_document.hpp"

#include <array>
#include <utility>

namespace brindle {
namespace {

constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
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

// `logo` is null when there is none.
Box header(const InvoiceDocumentData& data, const ImageContent* logo) {
    Box left = container("header-left", Direction::Row, {});
    left.grow = 1;
    left.align = Align::Start;
    if (logo) {
        Box box;
        box.tag = "logo";
        box.width = kLogoSide;
        box.height = kLogoSide;
        box.margin.right = 15;
        box.image = *logo;
        left.children.push_back(std::move(box));
    }
    if (!data.headerBlock.empty()) {
        const auto parts = splitHeaderBlock(data.headerBlock);
        Box block = container("header-block", Direction::Column, {});
        block.padding.top = 8;
        block.children.push_back(withMargin(
            textBox("business-name", parts.businessName, style(FontWeight::Bold, 16, kGray900)), {0, 0, 4, 0}));
        if (!parts.details.empty()) {
            block.children.push_back(
                textBox("header-details", parts.details, style(FontWeight::Regular, 10, kGray700, 1.6)));
        }
        left.children.push_back(std::move(block));
    }

    Box date = textBox("date", "Date: " + formatInvoiceDate(data.invoiceDate), style(FontWeight::Bold, 10, kGray700));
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

Box addressee(const InvoiceDocumentData& data) {
    std::string client = data.clientName;
    if (!data.clientAddress.empty()) client += "\n" + data.clientAddress;
    Box box = container("addressee", Direction::Column,
                        {withMargin(textBox("to", "To:", style(FontWeight::Regular, 12, kGray700)), {0, 0, 8, 0}),
                         textBox("client", std::move(client), style(FontWeight::Bold, 12, kBlack, 1.4))});
    box.margin.bottom = 20;
    box.keepTogether = true;
    return box;
}

Box detailsBox(std::string tag, std::vector<std::pair<std::string, std::string>> labelledValues) {
    Box cells = container("details-row", Direction::Row, {});
    for (auto& [label, value] : labelledValues) {
        Box cell = container(
            "details-cell", Direction::Column,
            {withMargin(textBox("label", std::move(label), style(FontWeight::Regular, 10, kGray500)), {0, 0, 3, 0}),
             textBox("value", std::move(value), style(FontWeight::Bold, 12, kGray900))});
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
    static constexpr std::array<const char*, 4> kTags = {"description", "hours", "rate", "amount"};
    static constexpr std::array<double, 4> kShares = {3, 1, 1, 1};
    static constexpr std::array<TextAlign, 4> kAligns = {TextAlign::Left, TextAlign::Center, TextAlign::Right,
                                                         TextAlign::Right};
    Box row = container(std::move(tag), Direction::Row, {});
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Box cell = textBox(kTags[i], std::move(cells[i]), style(weight, 10, color, 1.2, kAligns[i]));
        cell.grow = kShares[i];
        cell.zeroBasis = true;
        row.children.push_back(std::move(cell));
    }
    row.padding = verticalHorizontal(12, 15);
    row.keepTogether = true;
    return row;
}

Box table(const InvoiceDocumentData& data) {
    Box heading = tableRow("table-heading", {"DESCRIPTION", "HOURS", "RATE", "AMOUNT"}, FontWeight::Bold, kGray700);
    heading.background = kGray100;
    heading.keepWithNext = true;
    Box box = container("table", Direction::Column, {std::move(heading)});
    for (const auto& item : data.lineItems) {
        Box row = tableRow("line-item",
                           {item.description, hoursText(item.hours), moneyText(item.rate), moneyText(item.amount)},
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
    row.width = kTotalsWidth;
    row.justify = Justify::SpaceBetween;
    return row;
}

Box totals(const InvoiceDocumentData& data) {
    const TextStyle label = style(FontWeight::Regular, 10, kGray500);
    const TextStyle value = style(FontWeight::Bold, 10, kBlack);
    Box box = container("totals", Direction::Column, {});
    box.children.push_back(totalsRow("subtotal", "Subtotal:", moneyText(data.subtotal), label, value));
    if (data.deposit > 0) {
        box.children.push_back(totalsRow("deposit", "Deposit Applied:", depositText(data.deposit), label, value));
    }
    for (auto& row : box.children) row.padding = verticalHorizontal(5, 0);
    const TextStyle total = style(FontWeight::Bold, 12, kGray900);
    Box due = totalsRow("total-due", "Total Due:", moneyText(data.total), total, total);
    due.padding = verticalHorizontal(8, 0);
    due.margin.top = 5;
    due.borderTop = {2, kGray700};
    box.children.push_back(std::move(due));
    box.align = Align::End;
    box.margin.top = 20;
    box.keepTogether = true;
    return box;
}

FixedBox footer() {
    Box box = textBox("footer", "Thank you for your business!",
                      style(FontWeight::Regular, 8, kGray400, 1.2, TextAlign::Center));
    box.borderTop = {1, kGray200};
    box.padding.top = 10;
    return {std::move(box), kPagePadding.left, kPagePadding.right, 30};
}

PageSpec invoicePage(const InvoiceDocumentData& data, const ImageContent* logo) {
    PageSpec spec;
    spec.width = kA4Width;
    spec.height = kA4Height;
    spec.padding = kPagePadding;
    spec.flow = container("page", Direction::Column,
                          {header(data, logo), addressee(data),
                           detailsBox("invoice-details", {{"INVOICE #", data.invoiceNumber},
                                                          {"INVOICE DATE", formatInvoiceDate(data.invoiceDate)},
                                                          {"DUE DATE", formatInvoiceDate(data.dueDate)}}),
                           detailsBox("project-details", {{"PROJECT", data.projectName},
                                                          {"PERIOD START", formatInvoiceDate(data.periodStart)},
                                                          {"PERIOD END", formatInvoiceDate(data.periodEnd)}}),
                           table(data), totals(data)});
    spec.footer = footer();
    return spec;
}

}  // namespace

InvoiceDocument::InvoiceDocument(const InvoiceDocumentData& data, const std::optional<std::string>& logoBase64,
                                 LogoCache& logos) {
    if (!logoBase64 || logoBase64->empty()) {
        page_ = invoicePage(data, nullptr);
        return;
    }
    const ImageContent logo = logos.prepared(*logoBase64);
    page_ = invoicePage(data, &logo);
}

InvoiceDocument::InvoiceDocument(const InvoiceDocumentData& data, const std::optional<std::string>& logoBase64) {
    LogoCache logos;
    *this = InvoiceDocument(data, logoBase64, logos);
}

InvoiceDocument::InvoiceDocument(const InvoiceDocumentData& data, const ImageContent& logo)
    : page_(invoicePage(data, &logo)) {}

std::expected<std::vector<std::uint8_t>, std::string> InvoiceDocument::toPdf(std::int64_t creationMs) const {
    auto pdf = PdfDocument::create();
    if (!pdf) return std::unexpected(pdf.error());
    const auto layout = pdf->layOut(page_);
    if (auto drawn = pdf->draw(layout); !drawn) return std::unexpected(drawn.error());
    return pdf->save(creationMs);
}

}  // namespace brindle
