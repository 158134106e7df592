#include "core/billing.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace brindle {
namespace {

constexpr std::array<std::pair<VatMode, std::string_view>, 4> kVatModes = {{
    {VatMode::None, "none"},
    {VatMode::Standard, "standard"},
    {VatMode::Exempt, "exempt"},
    {VatMode::ReverseCharge, "reverseCharge"},
}};

const Json* member(const Json& record, std::string_view name) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(name);
    return it == record.end() ? nullptr : &*it;
}

std::string textOr(const Json& record, std::string_view name, std::string_view fallback) {
    const Json* value = member(record, name);
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::string(fallback);
    return value->get<std::string>();
}

}  // namespace

std::string_view vatModeText(VatMode mode) {
    for (const auto& [each, text] : kVatModes) {
        if (each == mode) return text;
    }
    return "none";
}

std::optional<VatMode> parseVatMode(std::string_view text) {
    for (const auto& [mode, each] : kVatModes) {
        if (each == text) return mode;
    }
    return std::nullopt;
}

BillingSettings billingOf(const Json& project) {
    BillingSettings settings;
    settings.currency = textOr(project, "currency", kDefaultCurrency);
    settings.language = textOr(project, "invoiceLanguage", kDefaultInvoiceLanguage);
    settings.vatMode = parseVatMode(textOr(project, "vatMode", "none")).value_or(VatMode::None);
    if (const Json* rate = member(project, "vatRate"); rate && rate->is_number()) {
        const double value = rate->get<double>();
        if (std::isfinite(value) && value >= 0 && value <= 100) settings.vatRate = value;
    }
    settings.vatExemptReason = textOr(project, "vatExemptReason", "");
    settings.clientVatId = textOr(project, "clientVatId", "");
    if (const Json* days = member(project, "paymentTermsDays"); days && days->is_number_integer()) {
        const auto value = days->get<long long>();
        if (value >= 0 && value <= 3650) settings.paymentTermsDays = static_cast<int>(value);
    }
    return settings;
}

SellerDetails sellerDetailsOf(const Json& stored) {
    return {textOr(stored, "vatId", ""), textOr(stored, "taxNumber", "")};
}

}  // namespace brindle
