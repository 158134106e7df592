/*
 * Checks the history's texts through its public functions, with invoices written as JSON and one
 * fixture project. The tests cover a status with its next step, tone and tooltip, rows whose
 * project or fields are missing, the width candidates, and the details of a single invoice. The
 * file-local helpers are reached only through these results.
 */
#include "invoicing/invoice_history.hpp"

#include "core/records.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// The only project the tests know, so an id such as "gone" finds nothing. Its empty email and
// two-line address are there for the details test, which expects null for the one and the line
// break kept in the other.
RecordList projects() {
    return {makeRecord(Json::parse(R"({"id":"p","name":"Web","color":"blue","clientName":"Acme",)"
                                   R"("clientAddress":"1 Road\nPorto","clientEmail":""})"))};
}

// The first four cases go once round the cycle; the other three are unknown texts, and "Paid"
// shows that case matters.
TEST(InvoiceHistory, OneClickMovesAStatusOneStepRoundTheCycle) {
    const struct {
        const char* stored;
        const char* next;
        const char* tone;
    } cases[] = {
        {"unsent", "sent", "unsent"},     {"sent", "paid", "sent"},     {"paid", "ignored", "paid"},
        {"ignored", "unsent", "ignored"}, {"draft", "unsent", "other"}, {"", "unsent", "other"},
        {"Paid", "unsent", "other"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextStatusText(c.stored), c.next) << c.stored;
        // The inner braces become an object because each element is a pair that starts with a
        // string. With only an id and a status given, the row still has to be built.
        const Json rows = historyRows(Json::array({{{"id", "1"}, {"status", c.stored}}}), projects());
        EXPECT_EQ(rows[0]["status"], c.stored);
        EXPECT_EQ(rows[0]["tone"], c.tone) << c.stored;
        EXPECT_EQ(rows[0]["tooltip"],
                  std::string("Click to change status (currently: ") + c.stored + ", next: " + c.next + ")");
    }
}

TEST(InvoiceHistory, RowsInStoredOrderNameTheProjectOrSayItIsGone) {
    // One complete invoice, one whose project is not in the list, and one with nothing but an id.
    const Json invoices = Json::parse(
        R"([{"id":"2","projectId":"p","invoiceNumber":"INV-202503-002","invoiceDate":"2025-03-31","total":1234.5,)"
        R"("status":"paid"},{"id":"1","projectId":"gone","invoiceNumber":"INV-202501-001","invoiceDate":"2025-01-05",)"
        R"("status":"sent"},{"id":"3"}])");
    const Json rows = historyRows(invoices, projects());
    ASSERT_EQ(rows.size(), 3u);
    // Comparing the whole row also catches a key added or dropped. The last raw string needs its
    // own delimiter because the tooltip ends in a bracket followed by a quote, which would close a
    // plain one.
    EXPECT_EQ(rows[0], Json::parse(R"({"id":"2","number":"INV-202503-002","project":"Web","date":"3/31/2025",)"
                                   R"("amount":"$1234.50","status":"paid","tone":"paid",)"
                                   R"j("tooltip":"Click to change status (currently: paid, next: ignored)"})j"));
    EXPECT_EQ(rows[1]["project"], "Unknown Project");
    // A record missing its fields still gets a row.
    EXPECT_EQ(rows[2]["number"], "");
    // A missing date reads as a text of its own, unlike the missing amount, which gets the dash.
    EXPECT_EQ(rows[2]["date"], "Invalid Date");
    EXPECT_EQ(rows[2]["amount"], "—");
    // JSON that is no list of invoices counts as an empty one.
    EXPECT_EQ(historyRows(Json::object(), projects()), Json::array());
}

TEST(InvoiceHistory, TheWidestTextsOfEachColumnComeWithEveryRange) {
    // Rows 0-99 alike, the long texts further down where a window at the top holds none of them.
    Json invoices = Json::array();
    // Equal invoices leave one candidate per column, so each second candidate expected below must
    // come from the invoice put at 250.
    for (int i = 0; i < 300; ++i) {
        invoices.push_back({{"id", std::to_string(i)},
                            {"projectId", "p"},
                            {"invoiceNumber", "INV-202501-001"},
                            {"invoiceDate", "2025-01-01"},
                            {"total", 5.0},
                            {"status", "paid"}});
    }
    invoices[250] = {{"id", "250"},
                     {"projectId", "gone"},
                     {"invoiceNumber", "WIDE-PREFIX-202512-031"},
                     {"invoiceDate", "2025-12-31"},
                     {"total", 12345.5},
                     {"status", "waiting for the client"}};
    const HistoryRows history(invoices, projects());
    // The window holds rows 0 and 1 only, yet the candidates must include those of row 250.
    const Json view = history.view(0, 2);
    EXPECT_EQ(view["count"], 300);
    EXPECT_EQ(view["rows"].size(), 2u);
    EXPECT_EQ(view["rows"][0], history.rows(0, 1)[0]);
    // Numbers, projects and statuses come longest first. Dates and amounts come in shape order:
    // "0/0/0000" goes before "00/00/0000" because '/' sorts before '0'.
    EXPECT_EQ(view["widest"],
              Json::parse(R"({"number":["WIDE-PREFIX-202512-031","INV-202501-001"],)"
                          R"("project":["Unknown Project","Web"],"date":["1/1/2025","12/31/2025"],)"
                          R"("amount":["$5.00","$12345.50"],"status":["waiting for the client","paid"]})"));
    EXPECT_EQ(history.view(1000, 5)["from"], 300);
    EXPECT_EQ(history.view(1000, 5)["rows"], Json::array());
}

TEST(InvoiceHistory, DetailsShowTheDepositOnlyAboveZeroAndTheProjectAsItIsNow) {
    const Json invoice = Json::parse(
        R"({"id":"1","projectId":"p","invoiceDate":"2025-03-31","dueDate":"2025-04-30","periodStart":"2025-03-01",)"
        R"("periodEnd":"2025-03-31","hours":2.5,"rate":80,"subtotal":200,"deposit":50,"total":150})");
    // This invoice has no billing fields, so the exact comparison also proves that `currency` and
    // `vat` are absent.
    EXPECT_EQ(invoiceDetails(invoice, projects()),
              Json::parse(R"({"invoiceDate":"3/31/2025","dueDate":"4/30/2025","period":"3/1/2025 - 3/31/2025",)"
                          R"("hours":"2.5","rate":"$80.00","subtotal":"$200.00","deposit":"-$50.00","total":"$150.00",)"
                          R"("project":{"name":"Web","client":"Acme","email":null,"address":"1 Road\nPorto"}})"));

    Json noDeposit = invoice;
    noDeposit["deposit"] = 0;
    noDeposit["projectId"] = "gone";
    const Json details = invoiceDetails(noDeposit, projects());
    // Indexing a const Json needs the key to exist, so both keys have to be there and hold null.
    EXPECT_EQ(details["deposit"], nullptr);
    EXPECT_EQ(details["project"], nullptr);
    // Still 150 without the deposit: the total is shown as stored, not worked out from the
    // subtotal.
    EXPECT_EQ(details["total"], "$150.00");
}

}  // namespace
}  // namespace brindle
