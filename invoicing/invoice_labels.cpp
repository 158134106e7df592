/*
 * Holds the fixed wording of an invoice in eight languages as compile-time tables and picks one by
 * its language tag. The lookup compares whole tags and falls back to US English, so a caller gets
 * a usable table for any input. Lookup and enumeration both go through kAll, so a table missing
 * from that list cannot be reached. A chosen table is then passed to `labelled`, which joins one
 * of its labels to a value with that language's colon.
 */
#include "invoicing/invoice_labels.hpp"

#include <array>

namespace brindle {
namespace {

// Exactly the texts of the invoices made before there were languages.
constexpr InvoiceLabels kEnUs{
    .language = "en-US",
    .colon = ":",
    .date = "Date",
    .to = "To",
    .invoiceNumber = "INVOICE #",
    .invoiceDate = "INVOICE DATE",
    .dueDate = "DUE DATE",
    .project = "PROJECT",
    .periodStart = "PERIOD START",
    .periodEnd = "PERIOD END",
    .description = "DESCRIPTION",
    .hours = "HOURS",
    .rate = "RATE",
    .amount = "AMOUNT",
    .subtotal = "Subtotal",
    .vat = "VAT",
    .depositApplied = "Deposit Applied",
    .totalDue = "Total Due",
    .vatId = "VAT ID",
    .taxNumber = "Tax number",
    .vatExempt = "VAT exempt",
    .reverseCharge = "Reverse charge",
    .clientVatId = "Client VAT ID",
    .supplierVatId = "Supplier VAT ID",
    .thanks = "Thank you for your business!",
};

// Differs from the US table only in its tag, the invoice number and the four tax number labels.
// The shared texts are written out again, so a change to one of them has to be made in both
// tables.
constexpr InvoiceLabels kEnGb{
    .language = "en-GB",
    .colon = ":",
    .date = "Date",
    .to = "To",
    .invoiceNumber = "INVOICE NO.",
    .invoiceDate = "INVOICE DATE",
    .dueDate = "DUE DATE",
    .project = "PROJECT",
    .periodStart = "PERIOD START",
    .periodEnd = "PERIOD END",
    .description = "DESCRIPTION",
    .hours = "HOURS",
    .rate = "RATE",
    .amount = "AMOUNT",
    .subtotal = "Subtotal",
    .vat = "VAT",
    .depositApplied = "Deposit Applied",
    .totalDue = "Total Due",
    .vatId = "VAT Reg. No.",
    .taxNumber = "Tax reference",
    .vatExempt = "VAT exempt",
    .reverseCharge = "Reverse charge",
    .clientVatId = "Customer VAT Reg. No.",
    .supplierVatId = "Supplier VAT Reg. No.",
    .thanks = "Thank you for your business!",
};

// The initializers must keep the order in which InvoiceLabels declares its fields, and a field
// left out would be an empty text without any error. The reverse charge note is more than forty
// characters long against 14 in English, so a layout cannot be sized by the English labels.
constexpr InvoiceLabels kDeDe{
    .language = "de-DE",
    .colon = ":",
    .date = "Datum",
    .to = "An",
    .invoiceNumber = "RECHNUNGSNR.",
    .invoiceDate = "RECHNUNGSDATUM",
    .dueDate = "FÄLLIG AM",
    .project = "PROJEKT",
    .periodStart = "ZEITRAUM VON",
    .periodEnd = "ZEITRAUM BIS",
    .description = "BESCHREIBUNG",
    .hours = "STUNDEN",
    .rate = "STUNDENSATZ",
    .amount = "BETRAG",
    .subtotal = "Zwischensumme",
    .vat = "USt.",
    .depositApplied = "Abzüglich Anzahlung",
    .totalDue = "Gesamtbetrag",
    .vatId = "USt-IdNr.",
    .taxNumber = "Steuernummer",
    .vatExempt = "Umsatzsteuerbefreit",
    .reverseCharge = "Steuerschuldnerschaft des Leistungsempfängers",
    .clientVatId = "USt-IdNr. des Leistungsempfängers",
    .supplierVatId = "USt-IdNr. des Leistenden",
    .thanks = "Vielen Dank für Ihren Auftrag!",
};

// French sets a no-break space before the colon and the exclamation mark.
constexpr InvoiceLabels kFrFr{
    .language = "fr-FR",
    .colon = "\u00a0:",
    .date = "Date",
    .to = "Facturé à",
    .invoiceNumber = "FACTURE N°",
    .invoiceDate = "DATE DE FACTURE",
    .dueDate = "DATE D’ÉCHÉANCE",
    .project = "PROJET",
    .periodStart = "DÉBUT DE PÉRIODE",
    .periodEnd = "FIN DE PÉRIODE",
    .description = "DÉSIGNATION",
    .hours = "HEURES",
    .rate = "TAUX HORAIRE",
    .amount = "MONTANT",
    .subtotal = "Sous-total",
    .vat = "TVA",
    .depositApplied = "Acompte déduit",
    .totalDue = "Net à payer",
    .vatId = "N° TVA intracommunautaire",
    .taxNumber = "Numéro fiscal",
    .vatExempt = "Exonération de TVA",
    .reverseCharge = "Autoliquidation",
    .clientVatId = "N° TVA du client",
    .supplierVatId = "N° TVA du prestataire",
    .thanks = "Merci de votre confiance\u00a0!",
};

// The opening "¡" is part of the text, since `labelled` adds no punctuation but the colon.
// Accented letters and "º" take two bytes each in UTF-8, so the byte length of a label is not its
// width.
constexpr InvoiceLabels kEsEs{
    .language = "es-ES",
    .colon = ":",
    .date = "Fecha",
    .to = "Facturar a",
    .invoiceNumber = "FACTURA N.º",
    .invoiceDate = "FECHA DE FACTURA",
    .dueDate = "FECHA DE VENCIMIENTO",
    .project = "PROYECTO",
    .periodStart = "INICIO DEL PERIODO",
    .periodEnd = "FIN DEL PERIODO",
    .description = "CONCEPTO",
    .hours = "HORAS",
    .rate = "TARIFA",
    .amount = "IMPORTE",
    .subtotal = "Subtotal",
    .vat = "IVA",
    .depositApplied = "Anticipo descontado",
    .totalDue = "Total a pagar",
    .vatId = "NIF-IVA",
    .taxNumber = "NIF",
    .vatExempt = "Exento de IVA",
    .reverseCharge = "Inversión del sujeto pasivo",
    .clientVatId = "NIF-IVA del cliente",
    .supplierVatId = "NIF-IVA del proveedor",
    .thanks = "¡Gracias por su confianza!",
};

// "Partita IVA" and "Codice fiscale" are two different numbers in Italy, so `vatId` and
// `taxNumber` cannot stand in for each other.
constexpr InvoiceLabels kItIt{
    .language = "it-IT",
    .colon = ":",
    .date = "Data",
    .to = "Destinatario",
    .invoiceNumber = "FATTURA N.",
    .invoiceDate = "DATA FATTURA",
    .dueDate = "SCADENZA",
    .project = "PROGETTO",
    .periodStart = "INIZIO PERIODO",
    .periodEnd = "FINE PERIODO",
    .description = "DESCRIZIONE",
    .hours = "ORE",
    .rate = "TARIFFA",
    .amount = "IMPORTO",
    .subtotal = "Subtotale",
    .vat = "IVA",
    .depositApplied = "Acconto detratto",
    .totalDue = "Totale da pagare",
    .vatId = "Partita IVA",
    .taxNumber = "Codice fiscale",
    .vatExempt = "Esente IVA",
    .reverseCharge = "Inversione contabile",
    .clientVatId = "Partita IVA del cliente",
    .supplierVatId = "Partita IVA del fornitore",
    .thanks = "Grazie per la fiducia!",
};

// As in the other tables, the labels from `invoiceNumber` to `amount` are stored in capitals.
// Nothing here changes case, so a new table has to bring its own.
constexpr InvoiceLabels kNlNl{
    .language = "nl-NL",
    .colon = ":",
    .date = "Datum",
    .to = "Aan",
    .invoiceNumber = "FACTUURNUMMER",
    .invoiceDate = "FACTUURDATUM",
    .dueDate = "VERVALDATUM",
    .project = "PROJECT",
    .periodStart = "BEGIN PERIODE",
    .periodEnd = "EINDE PERIODE",
    .description = "OMSCHRIJVING",
    .hours = "UREN",
    .rate = "TARIEF",
    .amount = "BEDRAG",
    .subtotal = "Subtotaal",
    .vat = "Btw",
    .depositApplied = "Verrekend voorschot",
    .totalDue = "Totaal te betalen",
    .vatId = "Btw-id",
    .taxNumber = "Fiscaal nummer",
    .vatExempt = "Vrijgesteld van btw",
    .reverseCharge = "Btw verlegd",
    .clientVatId = "Btw-id afnemer",
    .supplierVatId = "Btw-id leverancier",
    .thanks = "Bedankt voor uw opdracht!",
};

// Reached by "pt-PT" alone: "pt" or "pt-BR" gets US English, because no part of a tag is matched
// by itself.
constexpr InvoiceLabels kPtPt{
    .language = "pt-PT",
    .colon = ":",
    .date = "Data",
    .to = "Cliente",
    .invoiceNumber = "FATURA N.º",
    .invoiceDate = "DATA DA FATURA",
    .dueDate = "DATA DE VENCIMENTO",
    .project = "PROJETO",
    .periodStart = "INÍCIO DO PERÍODO",
    .periodEnd = "FIM DO PERÍODO",
    .description = "DESCRIÇÃO",
    .hours = "HORAS",
    .rate = "PREÇO/HORA",
    .amount = "VALOR",
    .subtotal = "Subtotal",
    .vat = "IVA",
    .depositApplied = "Adiantamento deduzido",
    .totalDue = "Total a pagar",
    .vatId = "N.º de IVA",
    .taxNumber = "NIF",
    .vatExempt = "Isento de IVA",
    .reverseCharge = "IVA – autoliquidação",
    .clientVatId = "N.º de IVA do cliente",
    .supplierVatId = "N.º de IVA do fornecedor",
    .thanks = "Obrigado pela sua preferência!",
};

// Pointers to constants of static lifetime, so references and spans handed out stay valid while
// the program runs. The size is written by hand: too small a number does not compile, but too
// large a one leaves null pointers at the end, which the lookup would dereference. US English
// stays first, as the header promises for the enumeration.
constexpr std::array<const InvoiceLabels*, 8> kAll = {&kEnUs, &kEnGb, &kDeDe, &kFrFr, &kEsEs, &kItIt, &kNlNl, &kPtPt};

}  // namespace

// Compares tags byte for byte in the order of kAll. "de-DE" matches at the third table; "de",
// "de-de" and an empty tag match none.
const InvoiceLabels& invoiceLabels(std::string_view tag) {
    for (const InvoiceLabels* labels : kAll) {
        if (labels->language == tag) return *labels;
    }
    return kEnUs;
}

// Returns the table's own text and not the argument, so the result stays valid after the caller's
// `tag` is gone.
std::string_view invoiceLanguage(std::string_view tag) {
    return invoiceLabels(tag).language;
}

// The span looks straight into kAll; nothing is copied.
std::span<const InvoiceLabels* const> allInvoiceLabels() {
    return kAll;
}

// With the French table, the label "Date" and the value "5" give "Date", a no-break space, ":", a
// space and "5".
std::string labelled(const InvoiceLabels& labels, std::string_view label, std::string_view value) {
    std::string text(label);
    text += labels.colon;
    // The space belongs to the value, so a label alone ends in its colon with nothing trailing.
    if (!value.empty()) {
        text += ' ';
        text += value;
    }
    return text;
}

}  // namespace brindle
