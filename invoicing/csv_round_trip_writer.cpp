// Writes the CSV exports of a store full of awkward text, with that store beside them, for
// csv_round_trip_test.py to read back with Python's csv module: what a spreadsheet user's other tools
// would read, compared with what was stored.
//
//   csv_round_trip_writer <folder>   writes store.json, time-entries.csv and invoices.csv there

#include "invoicing/csv_export.hpp"

#include <fstream>
#include <iostream>
#include <string>

namespace {

// The raw strings need the "json" delimiter: a text such as "@SUM(A1:A2)" holds a closing bracket
// followed by a quote, which would end a plain raw string. Backslash escapes are left for the JSON
// parser, so \r\n here becomes a real line break only when parsed. "p3" has no rate, so its
// entries can get one only from an invoice.
constexpr std::string_view kProjects = R"json([
  {"id":"p1","name":"Bau \"Nord\", GmbH","color":"red","rate":87.5,"clientName":"=HYPERLINK(\"http://x.test\")"},
  {"id":"p2","name":"פרויקט צפון","color":"blue","rate":120,"clientName":"شركة الشمال"},
  {"id":"p3","name":"-minus","color":"green","clientName":"@home\r\nsecond line"}
])json";

// Days and slots out of time order, so the reader has to find the rows sorted.
constexpr std::string_view kEntries = R"json([
  {"id":"e01","projectId":"p1","day":"2024-03-05","timeSlot":40,"description":"He said \"stop\", then left"},
  {"id":"e02","projectId":"p1","day":"2024-03-04","timeSlot":95,"description":"a,b,c"},
  {"id":"e03","projectId":"p2","day":"2024-03-04","timeSlot":0,"description":"line one\nline two"},
  {"id":"e04","projectId":"p2","day":"2024-03-04","timeSlot":1,"description":"line one\r\nline two\r\n"},
  {"id":"e05","projectId":"p1","day":"2024-03-06","timeSlot":36,"description":"😀 done 👩‍💻 ✓"},
  {"id":"e06","projectId":"p2","day":"2024-03-06","timeSlot":37,"description":"مرحبا بالعالم"},
  {"id":"e07","projectId":"p2","day":"2024-03-06","timeSlot":38,"description":"שלום \u202Eevil\u202C עולם"},
  {"id":"e08","projectId":"p1","day":"2024-03-02","timeSlot":10,"description":"=cmd|' /C calc'!A0"},
  {"id":"e09","projectId":"p1","day":"2024-03-02","timeSlot":11,"description":"+1+1"},
  {"id":"e10","projectId":"p1","day":"2024-03-02","timeSlot":12,"description":"-2+3"},
  {"id":"e11","projectId":"p1","day":"2024-03-02","timeSlot":13,"description":"@SUM(A1:A2)"},
  {"id":"e12","projectId":"p1","day":"2024-03-02","timeSlot":14,"description":"\t=1"},
  {"id":"e13","projectId":"p1","day":"2024-03-02","timeSlot":15,"description":"\r=1"},
  {"id":"e14","projectId":"p3","day":"2024-03-02","timeSlot":16,"description":"'quoted already"},
  {"id":"e15","projectId":"p3","day":"2024-03-02","timeSlot":17},
  {"id":"e16","projectId":"gone","day":"2024-03-01","timeSlot":50,"description":" leading space, \"\" "},
  {"id":"e17","projectId":"p1","day":"2024-03-01","timeSlot":49,"description":"=a\"b,c\nd"}
])json";

// Number cells and text cells start alike here: the total of -380 (120 less the deposit of 500) is
// a number, while "=INV-1" is text and gets the apostrophe. Invoice "2" is ignored, so "e03" is
// exported without an invoice and at its project's rate. The stored hours are independent of the
// listed entries: invoice "1" says 1.25 but lists three quarter hours.
constexpr std::string_view kInvoices = R"json([
  {"id":"1","projectId":"p1","invoiceNumber":"=INV-1","invoiceDate":"2024-03-07","dueDate":"2024-04-06",
   "periodStart":"2024-03-01","periodEnd":"2024-03-06","hours":1.25,"rate":87.5,"subtotal":109.38,"deposit":0,
   "total":109.38,"status":"sent","timeEntryIds":["e01","e08","e09"]},
  {"id":"2","projectId":"p2","invoiceNumber":"ن-2024\"03\",1","invoiceDate":"2024-03-07","dueDate":"2024-04-06",
   "periodStart":"2024-03-01","periodEnd":"2024-03-06","hours":1,"rate":120,"subtotal":120,"deposit":500,
   "total":-380,"status":"ignored","timeEntryIds":["e03"]},
  {"id":"3","projectId":"p3","invoiceNumber":"P3\n001","invoiceDate":"2024-03-08","dueDate":"2024-04-07",
   "periodStart":"2024-03-02","periodEnd":"2024-03-02","hours":0.5,"rate":0.01,"subtotal":0.01,"deposit":0,
   "total":0.01,"status":"paid","timeEntryIds":["e14","e15"]}
])json";

// Replaces the file if there is one. A path that cannot be opened leaves the stream in its failed
// state, the output then does nothing, and the result is false.
bool write(const std::string& path, std::string_view text) {
    // Binary mode keeps each byte as given. In text mode some platforms turn LF into CRLF, which
    // would change both the row ends and the lone line feeds inside quoted cells, and the
    // comparison with the stored text would no longer hold.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Exit codes: 0 when all three files were written, 1 when one could not be, 2 for a wrong call.
// The folder has to exist already, as nothing here creates it.
int main(int argc, char** argv) {
    using namespace brindle;
    if (argc != 2) {
        std::cerr << "usage: csv_round_trip_writer <folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    // Projects and entries become record lists because the export functions take them so; the
    // invoices stay one JSON array, which is only read and can serve both exports and the store.
    RecordList projects;
    for (auto& project : Json::parse(kProjects)) projects.push_back(makeRecord(std::move(project)));
    RecordList entries;
    for (auto& entry : Json::parse(kEntries)) entries.push_back(makeRecord(std::move(entry)));
    const Json invoices = Json::parse(kInvoices);

    // The literals are parsed a second time because the elements of the first parse were moved
    // into the records. The store thus holds the texts as they were before any export rule touched
    // them, which is what the CSV cells are compared with.
    const Json store{{"projects", Json::parse(kProjects)}, {"entries", Json::parse(kEntries)}, {"invoices", invoices}};
    // The first failure ends the chain, so later files are not attempted, and ones from an earlier
    // run may still lie in the folder.
    const bool written = write(folder + "/store.json", store.dump()) &&
                         write(folder + "/time-entries.csv", timeEntriesCsv(projects, entries, invoices)) &&
                         write(folder + "/invoices.csv", invoicesCsv(projects, invoices));
    if (!written) std::cerr << "cannot write to " << folder << "\n";
    return written ? 0 : 1;
}
