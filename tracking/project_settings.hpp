#pragma once
// What the project panel decides before a project changes: the colour of a new project, which names are accepted, and
// how the settings form's typed texts become stored fields and back.

#include "core/json.hpp"
#include "core/text_limits.hpp"
#include "tracking/tracker.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The palette cycled by the number of projects before the addition.
[[nodiscard]] std::string_view newProjectColor(std::size_t projectCount);

// A number field's text read as a decimal number ("12.5", "-5", "1e3", " 75 "); 0 when it is empty or not a finite
// decimal number ("12,5", "NaN", "Infinity", "1e999").
[[nodiscard]] double readDecimal(std::string_view text);

inline constexpr std::string_view kDepositRefusal = "Deposit must be an amount of 0 or more.";
inline constexpr std::string_view kCurrencyRefusal = "Currency must be a three-letter ISO 4217 code, such as EUR.";
inline constexpr std::string_view kLanguageRefusal =
    "Invoice language must be one of en-US, en-GB, de-DE, fr-FR, es-ES, it-IT, nl-NL, pt-PT.";
inline constexpr std::string_view kVatModeRefusal = "VAT mode must be none, standard, exempt or reverseCharge.";
inline constexpr std::string_view kVatRateRefusal = "VAT rate must be a number from 0 to 100 with up to two decimals.";
inline constexpr std::string_view kPaymentTermsRefusal = "Payment terms must be a whole number of days from 0 to 365.";

// The one stored member for a typed settings field: the text, or for "rate" and "deposit" the number. Fails for a name
// that is none of the settings fields, and with kDepositRefusal for a negative deposit or one beyond the range
// of numbers ("-100", "NaN", "Infinity", "1e999").
// The billing fields are checked as typed, around white space, and an empty one stores "" (the default):
// "currency" upper-cased (kCurrencyRefusal), "invoiceLanguage" (kLanguageRefusal), "vatMode" (kVatModeRefusal),
// "vatRate" as a number (kVatRateRefusal), "paymentTermsDays" as a whole number (kPaymentTermsRefusal),
// "clientVatId" trimmed and "vatExemptReason" as typed. The e-invoice fields: "eInvoice" from "true" (true),
// "false" or empty (""), "buyerCountryCode" (kCountryCodeRefusal), "buyerReference" trimmed.
[[nodiscard]] std::expected<Json, std::string> settingsChange(std::string_view field, std::string_view text);

// The message beside a typed project field when its text is beyond the field's limit (name, client name and
// e-mail, prefix, default description); nothing when it is within, or the field has no limit of its own.
[[nodiscard]] std::optional<std::string> projectFieldTooLong(std::string_view field, std::string_view text);
// The same for every text member of `fields`: the first message.
[[nodiscard]] std::optional<std::string> projectFieldsTooLong(const Json& fields);

// A stored project field as the page gets it: cut at the field's limit, the longest texts at kMaxTextCharacters.
[[nodiscard]] std::string shownProjectField(std::string_view field, std::string_view text);

// The texts the settings form starts with: {name, rate, clientName, clientAddress, clientEmail, invoicePrefix,
// defaultWorkDescription, deposit}. A field that is missing, empty or 0 is empty text; a longer one than its
// field takes is cut.
[[nodiscard]] Json settingsFormView(const Json& project);

// The billing part of the settings form: {currency, invoiceLanguage, vatMode, vatRate, vatExemptReason, clientVatId,
// paymentTermsDays} as texts, empty when not set, then `currencySymbol` (what the form's amount labels write the
// currency the project bills in with), `clientVatIdWarning` and `notice` (what stops an invoice with these
// settings), the last two null when there is none.
[[nodiscard]] Json billingFormView(const Json& project);

// The e-invoice part of the settings form: {eInvoice (a boolean), buyerCountryCode, buyerReference (texts, empty when
// not set)}. What an e-invoice still needs shows on the Create tab, which also knows the seller's details.
[[nodiscard]] Json eInvoiceFormView(const Json& project);

// A warning for a client VAT ID that does not look like one of its country (its first two letters); it never stops
// the ID from being stored. Nothing for an empty ID.
[[nodiscard]] std::optional<std::string> vatIdWarning(std::string_view vatId);

// "Add": the name is stored as typed with the next palette colour; nothing for a blank name.
std::optional<std::string> addProjectNamed(TimeTracker& tracker, std::string_view name);
// "Save": the name without surrounding white space; a blank name leaves the project as it was.
void renameProject(TimeTracker& tracker, std::string_view id, std::string_view editedName);

}  // namespace brindle
