#pragma once
// Turns a drawn invoice PDF into a PDF/A-3b e-invoice: the invoice's CII XML embedded as
// "factur-x.xml" (an alternative form of the same invoice), XMP metadata that says so, and an sRGB
// output intent. The page itself is left as it was drawn; every font it uses must already be embedded.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct FacturXDetails {
    std::string title;           // the document's title, in the Info dictionary and the XMP alike
    std::int64_t createdMs = 0;  // creation and modification moment of the file and of the attachment
};

// The same input gives the same bytes; the failure is the user's text.
std::expected<std::vector<std::uint8_t>, std::string> facturXPdf(const std::vector<std::uint8_t>& drawnPdf,
                                                                 std::string_view ciiXml,
                                                                 const FacturXDetails& details);

}  // namespace brindle
