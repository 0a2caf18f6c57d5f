// quenta-datagen FOLDER [--consumers N]: writes a ten-year data folder of a
// large water service (by default 5,000 consumers, 120 monthly invoices and
// receipts each) with the eight tables and the settings file's counters.
// Deterministic: the same arguments give the same bytes.
#include "bench/datagen/BulkAppender.h"
#include "bench/datagen/Layouts.h"
#include "frame/core/Schema.h"
#include "platform/ini/IniFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using platform::DbfDate;
using platform::DbfValue;

namespace {

// Fills a folder with invented but plausible tables, drawing every random choice from one seeded
// engine. The program's entry point checks the arguments, refuses a folder that already holds
// tables, and hands over to a generator that runs its writers in a fixed order. The consumers come
// first, because later writers pick from that list; the invoice pass notes each month's first
// invoice number for the distribution runs; the counters come last, because they follow from the
// ids used. Since each draw advances the same engine, adding, removing or moving one changes the
// data written after it.
constexpr int firstYear = 2016;
// Months are counted from 0 throughout: 0 is January 2016 and 119 is December 2025. Keys stored in
// the tables use month + 1.
constexpr int months = 120; // ten years of monthly invoice runs

const char *const localities[] = {"Sânmartin", "Târgu Secuiesc", "Băile Tușnad",     "Ștefănești",
                                  "Mărășești", "Țăndărei",       "Vălenii de Munte", "Câmpulung Moldovenesc",
                                  "Râșnov",    "Făgăraș",        "Pătârlagele",      "Sâncrăieni"};
const char *const streets[] = {"Str. Mihai Eminescu", "Str. Ștefan cel Mare", "Str. Avram Iancu",
                               "Bd. Independenței",   "Str. Mărășești",       "Str. Câmpului",
                               "Str. Țării Bârsei",   "Str. Grădinilor",      "Aleea Teilor",
                               "Str. Școlii",         "Str. Fântânii",        "Calea Bucureștilor"};
const char *const surnames[] = {"Popescu", "Ionescu",  "Rădulescu", "Stănescu", "Dumitrescu", "Mureșan",
                                "Țurcanu", "Bălan",    "Căpraru",   "Șerban",   "Munteanu",   "Mihăilă",
                                "Neagu",   "Cojocaru", "Văduva",    "Pârvu",    "Tănase",     "Roșu",
                                "Ciobanu", "Dragomir", "Bîrsan",    "Sîrbu"};
const char *const firstNames[] = {"Ion",    "Maria",    "Gheorghe",   "Elena",    "Vasile",      "Ioana",
                                  "Ștefan", "Ana",      "Constantin", "Mihaela",  "Nicolae",     "Cătălina",
                                  "Andrei", "Ștefania", "Dumitru",    "Florică",  "Lăcrămioara", "Mircea",
                                  "Rodica", "Ionuț",    "Țicu",       "Ecaterina"};
const char *const firms[] = {
    "SC Agrocâmpia SRL",         "Asociația de Proprietari nr. 3", "Școala Gimnazială nr. 1",
    "Brutăria Pâinea Caldă SRL", "Cabinet Medical Dr. Șerbănescu", "Parohia Ortodoxă Sfântul Nicolae"};
// The repeated empty entries are weights: a uniform pick returns one of them six times out of
// nine, so about a third of the invoices carry a remark.
const char *const remarks[] = {"",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "Consum estimat, contor inaccesibil",
                               "Citire la fața locului; contor înlocuit în luna următoare",
                               "Rectificare după reclamația abonatului — diferență regularizată"};

// The first n characters of a UTF-8 text (each is one byte in the table's code page).
std::string firstChars(const std::string &text, std::size_t n)
{
    // Counts lead bytes only, since a UTF-8 continuation byte has the form 10xxxxxx. The cut falls
    // where character n + 1 begins, so a letter is never split: for "Șerban" and n = 2, bytes 0
    // and 1 are "Ș", byte 2 is "e", and the loop stops at byte 3 and returns "Șe".
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n)
            return text.substr(0, i);
    // Reached when the text has n characters or fewer; it is then returned whole.
    return text;
}

// What later writers need to know of a consumer already written to the table. The index is the one
// member that changes afterwards.
struct Consumer
{
    std::int64_t id;
    std::string name;
    // 0 is billed a flat quantity, 1 has a meter with index readings, and 2 is billed losses on
    // top of the quantity.
    int tip;
    bool canal;
    // The current meter reading. Each monthly invoice of a tip 1 consumer moves it on, so the next
    // invoice starts where the last one ended.
    std::int64_t index;
};

// Meant for a single run per object: the consumer list and the id counters only grow and are never
// reset.
class Generator
{
public:
    // The count must be at least 1, because later writers draw a position between 0 and count - 1.
    // The command line check ensures it.
    Generator(std::string folder, int consumers) : m_folder(std::move(folder)), m_consumerCount(consumers) {}

    void run()
    {
        std::filesystem::create_directories(m_folder);
        writeConsumers();
        writeInvoicesAndReceipts();
        writeDistributionRuns();
        writeCashRegister();
        writeSupplierInvoices();
        writeAccounts();
        writeLog();
        writeCounters();
    }

private:
    std::string path(const bench::TableLayout &layout) const { return m_folder + "/" + layout.fileName; }

    // Both bounds are included, and low must not exceed high.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    template <std::size_t N> const char *pick(const char *const (&list)[N])
    {
        // N is deduced from the array, so a list can grow without any change here. The upper bound
        // is N - 1 because uniform includes it.
        return list[uniform(0, N - 1)];
    }
    // Rounds to whole hundredths, halves away from zero, to match the two decimals of the money
    // columns.
    static double money(double value) { return std::round(value * 100.0) / 100.0; }
    static DbfDate lastDayOf(int month)
    {
        // Month 1 gives year 2016 and m = 2, a leap year, so 28 + 1 = 29 days; month 13 is
        // February 2017 and gives 28.
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int year = firstYear + month / 12;
        const int m = month % 12 + 1;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return {year, m, days[m - 1] + (m == 2 && leap ? 1 : 0)};
    }
    // The day is not checked against the month. Callers draw it from 1 to 28, which exists in
    // every month.
    static DbfDate dayOf(int month, int day) { return {firstYear + month / 12, month % 12 + 1, day}; }

    std::string personalCode()
    {
        // Sex and century, birth date, county, serial, and the check digit of the weights 279146358279.
        std::string cnp = std::to_string(uniform(1, 2)) + twoDigits(uniform(40, 99)) +
                          twoDigits(uniform(1, 12)) + twoDigits(uniform(1, 28)) + twoDigits(uniform(1, 40)) +
                          std::to_string(uniform(100, 999));
        // One weight for each of the twelve digits built above. The zero padding and the
        // three-digit serial keep that length constant, and with the check digit the code fills
        // the 13 characters of the CNP column.
        static const int weights[] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (cnp[i] - '0') * weights[i];
        // The remainder can be 10, which is not one digit, so it becomes 1. For the digits
        // 180010101100 the sum is 75 and 75 % 11 = 9, so 9 is appended.
        const int check = sum % 11 == 10 ? 1 : sum % 11;
        return cnp + std::to_string(check);
    }
    // Pads values from 0 to 99 to two characters; larger ones pass through at their full length.
    static std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

    void writeConsumers()
    {
        bench::BulkAppender table(path(bench::oameniLayout()), bench::oameniLayout().fields);
        for (int i = 1; i <= m_consumerCount; ++i) {
            const bool firm = chance(0.05);
            Consumer c;
            c.id = i;
            c.name = firm ? std::string(pick(firms)) : std::string(pick(surnames)) + " " + pick(firstNames);
            if (!firm && chance(0.3))
                c.name += std::string(" ") + pick(firstNames);
            const int r = uniform(0, 99);
            // One draw from 0 to 99 splits the consumers into about 10% tip 0, 80% tip 1 and 10%
            // tip 2.
            c.tip = r < 10 ? 0 : (r < 90 ? 1 : 2);
            c.canal = chance(0.7);
            // The row below stores this as the starting reading; the invoice pass then advances
            // only the copy in memory.
            c.index = uniform(0, 400);
            m_consumers.push_back(c);

            const int persons = uniform(1, 6);
            const std::string cnp = firm ? "RO" + std::to_string(uniform(1000000, 49999999)) : personalCode();
            // The values follow the column order of oameniLayout. A braced list is evaluated from
            // left to right, so the draws of one column come before those of the next. Firms get
            // no identity card series or number, only tip 1 gets a meter series, and an empty
            // DbfValue stands for a date that is not set.
            table.add(
                {std::int64_t(i), std::string(pick(localities)), std::to_string(i),
                 std::string(pick(streets)) + " nr. " + std::to_string(uniform(1, 250)), c.name, cnp,
                 firm ? std::string() : std::string(chance(0.5) ? "HR" : "CV"),
                 firm ? std::string() : std::to_string(uniform(100000, 999999)), std::int64_t(c.tip),
                 c.tip == 1 ? "ZENNER-" + std::to_string(uniform(10000000, 99999999)) : std::string(),
                 c.index, c.tip == 0 ? 3.0 * persons : (c.tip == 2 ? money(uniform(5, 50) / 100.0) : 0.0),
                 std::int64_t(persons), std::string(c.canal ? "DA" : "NU"),
                 chance(0.1) ? money(uniform(100, 20000) / 100.0) : 0.0,
                 "C-" + std::to_string(i) + "/" + std::to_string(uniform(2008, 2015)),
                 DbfDate{uniform(2008, 2015), uniform(1, 12), uniform(1, 28)},
                 std::string(chance(0.01) ? "X" : ""),
                 chance(0.01) ? DbfValue(DbfDate{uniform(2018, 2024), uniform(1, 12), 1}) : DbfValue()});
        }
        table.finish();
    }

    void writeInvoicesAndReceipts()
    {
        // Both tables are filled in one pass, because a receipt repeats the total of its invoice.
        // Rows are ordered by month, then by consumer.
        bench::BulkAppender invoices(path(bench::facturiLayout()), bench::facturiLayout().fields);
        bench::BulkAppender receipts(path(bench::chitanteLayout()), bench::chitanteLayout().fields);
        for (int month = 0; month < months; ++month) {
            const int year = month / 12;
            // Here year is an offset from 0 to 9, so the water price climbs from 3.50 in 2016 to
            // 4.85 in 2025, and the subscription changes with 2021.
            const double waterPrice = 3.50 + 0.15 * year;
            const double sewerPrice = 2.10 + 0.10 * year;
            const double subscription = year < 5 ? 5.0 : 7.5;
            // Must come before the inner loop uses up numbers. With 5,000 consumers the list
            // starts 1, 5001, 10001.
            m_firstInvoiceNumber.push_back(m_invoiceNumber);
            // Taken by reference: with a copy, the meter index would fall back to its starting
            // value every month.
            for (Consumer &c : m_consumers) {
                // Always a whole number, so the cast that adds it to the index below drops
                // nothing.
                const double quantity = c.tip == 0 ? 6.0 : uniform(1, 25);
                const double losses = c.tip == 2 ? money(quantity * 0.05) : 0.0;
                const std::int64_t oldIndex = c.index;
                if (c.tip == 1)
                    c.index += static_cast<std::int64_t>(quantity);
                // A tip 2 consumer with sewerage and a quantity of 10 in 2016 has losses of 0.50
                // and pays 10.5 * (3.50 + 2.10) + 5.00 = 63.80.
                const double total =
                    money((quantity + losses) * (waterPrice + (c.canal ? sewerPrice : 0.0)) + subscription);
                // The two counters work differently: m_invoiceId holds the last id used and is
                // raised before use, m_invoiceNumber holds the next free number and is raised
                // after. Both index columns stay empty for consumers without a meter.
                invoices.add({c.id, ++m_invoiceId, std::int64_t(month + 1), quantity, losses, waterPrice,
                              c.canal ? sewerPrice : 0.0, subscription, total, 1.0, std::string("APA"),
                              m_invoiceNumber++, lastDayOf(month),
                              c.tip == 1 ? DbfValue(oldIndex) : DbfValue(),
                              c.tip == 1 ? DbfValue(c.index) : DbfValue(), std::string(pick(remarks)),
                              std::string(chance(0.02) ? "Factură emisă și transmisă prin e-mail" : "")});

                // One draw decides both the receipt's type and its series, so they always agree:
                // 85% C with CH, 10% O with OP, 5% B with CARD.
                const int kind = uniform(0, 99);
                const char *tip = kind < 85 ? "C" : (kind < 95 ? "O" : "B");
                const double penalty = chance(0.05) ? money(total * 0.02) : 0.0;
                const double arrears = chance(0.03) ? money(uniform(100, 5000) / 100.0) : 0.0;
                // The number repeats the id just raised, which relies on the left-to-right
                // evaluation of the braces. A receipt is dated in the month after its invoice,
                // except in the last month, where it stays in the same month so that no date
                // passes the end of 2025. The name is cut to the width of PLATITOR.
                receipts.add({c.id, ++m_receiptId, std::string(tip), std::int64_t(m_receiptId),
                              std::string(kind < 85 ? "CH" : (kind < 95 ? "OP" : "CARD")),
                              dayOf(month + 1 == months ? month : month + 1, uniform(1, 28)),
                              firstChars(c.name, 24), penalty, total, arrears});
            }
        }
        invoices.finish();
        receipts.finish();
    }

    void writeDistributionRuns()
    {
        bench::BulkAppender table(path(bench::distribLayout()), bench::distribLayout().fields);
        // One row per month, with the key that the month's invoices carry in IDDIS and the first
        // invoice number noted while they were written.
        for (int month = 0; month < months; ++month)
            table.add({std::int64_t(month + 1), std::string(), std::string(), std::string(), std::string(),
                       std::int64_t(1), 0.0, 0.0, 1.0, lastDayOf(month), std::string("APA"),
                       m_firstInvoiceNumber[month]});
        table.finish();
    }

    void writeCashRegister()
    {
        static const char *const purposes[] = {
            "Încasare branșament", "Plată energie electrică stație pompare", "Reactivi tratare apă",
            "Taxă avizare rețea", "Reparație conductă str. Școlii"};
        bench::BulkAppender table(path(bench::platiLayout()), bench::platiLayout().fields);
        for (int month = 0; month < months; ++month)
            for (int k = 0; k < 10; ++k) {
                const bool income = chance(0.4);
                // Only income rows name a consumer, and only they spend a draw on choosing one.
                const std::string purpose =
                    std::string(pick(purposes)) +
                    (income ? " - " + m_consumers[uniform(0, m_consumerCount - 1)].name : std::string());
                // Each row fills just one of the two amount columns, INCASAT for income and PLATIT
                // for an expense, and sets the other to zero.
                table.add({std::int64_t(++m_cashId), dayOf(month, uniform(1, 28)),
                           std::string(income ? "Chitanță" : "Factură"), std::string(income ? "CH" : "FF"),
                           std::int64_t(uniform(1, 99999)), firstChars(purpose, 60),
                           income ? money(uniform(1000, 50000) / 100.0) : 0.0,
                           income ? 0.0 : money(uniform(1000, 500000) / 100.0)});
            }
        table.finish();
    }

    void writeSupplierInvoices()
    {
        struct Supplier
        {
            const char *name, *cui, *address;
        };
        static const Supplier suppliers[] = {
            {"Electrica Furnizare SA", "RO28909028", "Str. Grigore Alexandrescu nr. 9, București, sector 1"},
            {"Apele Române Administrația Bazinală Mureș", "RO24326056",
             "Str. Koteles Samuel nr. 33, Târgu Mureș"},
            {"Chimtrade Reactivi SRL", "RO14513215", "Calea Șerban Vodă nr. 133, București"}};
        bench::BulkAppender table(path(bench::furnizLayout()), bench::furnizLayout().fields);
        for (int month = 0; month < months; ++month)
            for (const Supplier &s : suppliers) {
                const double base = money(uniform(10000, 900000) / 100.0);
                // The rate is 20 for the first 24 months, 2016 and 2017, and 19 from then on.
                const int vat = month < 24 ? 20 : 19;
                // The tax is rounded before it is added, so TOTAL equals the stored BAZA plus TVA:
                // 1234.56 at 20% gives 246.91 and 1481.47.
                const double tax = money(base * vat / 100.0);
                table.add({std::int64_t(++m_supplierId), std::string("FZ"),
                           std::int64_t(uniform(1000, 999999)), lastDayOf(month), std::string(s.name),
                           std::string(s.cui), std::string(s.address), base, tax, std::int64_t(vat),
                           money(base + tax), std::string(chance(0.1) ? "Achitată prin bancă" : "")});
            }
        table.finish();
    }

    void writeAccounts()
    {
        bench::BulkAppender table(path(bench::conturiLayout()), bench::conturiLayout().fields);
        table.add({std::int64_t(1), std::string("RO49AAAA1B31007593840000"), std::string("Banca de test")});
        table.add({std::int64_t(2), std::string("RO09BCYP0000001234567890"), std::string("BANCPOST SA")});
        table.add({std::int64_t(3), std::string("RO66BACX0000001234567890"),
                   std::string("UNICREDIT ȚIRIAC BANK SA")});
        // Set by hand to the last id written above, so it must change along with the rows; the
        // next free IDCONT is derived from it.
        m_accountId = 3;
        table.finish();
    }

    void writeLog()
    {
        static const char *const actions[] = {"Adaugare factura APA nr. ", "Adaugare chitanta CH nr. ",
                                              "Modificare consumator ", "Listare factura APA nr. ",
                                              "Stergere chitanta CH nr. "};
        bench::BulkAppender table(path(bench::logLayout()), bench::logLayout().fields);
        constexpr int records = 5000; // the program trims its log to this many
        for (int i = 1; i <= records; ++i) {
            // Spreads the records over the last twelve months, oldest first. Integer division
            // gives 4999 * 12 / 5000 = 11 for the first record, hence month 108, and 0 for the
            // last, hence month 119.
            const int month = months - 1 - (records - i) * 12 / records;
            const Consumer &c = m_consumers[uniform(0, m_consumerCount - 1)];
            const std::string text = std::string(pick(actions)) + std::to_string(uniform(1, 600000)) + " " +
                                     c.name + " " + std::to_string(uniform(10, 300)) + ".00 lei";
            table.add({std::int64_t(i), dayOf(month, uniform(1, 28)),
                       twoDigits(uniform(7, 17)) + ":" + twoDigits(uniform(0, 59)) + ":" +
                           twoDigits(uniform(0, 59)),
                       firstChars(text, 120), std::string("CASIERIE - Ana")});
        }
        m_logId = records;
        table.finish();
    }

    void writeCounters()
    {
        platform::IniFile ini(QString::fromStdString(m_folder + "/Ixo.i"));
        // Each entry is the next free value. The m_...Id members hold the last one used and need +
        // 1, while m_invoiceNumber is already the next: with 5,000 consumers both IDFACT and NRF
        // become 600001.
        const std::pair<const char *, std::int64_t> counters[] = {
            {"IDLOG", m_logId + 1},      {"IDOM", m_consumerCount + 1}, {"IDDIS", months + 1},
            {"IDFACT", m_invoiceId + 1}, {"IDCHIT", m_receiptId + 1},   {"IDRC", m_cashId + 1},
            {"IDFF", m_supplierId + 1},  {"IDCONT", m_accountId + 1},   {"NRF", m_invoiceNumber},
            {"NRC", m_receiptId + 1},    {"NRB", m_receiptId + 1}};
        for (const auto &[key, value] : counters)
            ini.write(QStringLiteral("INDEX"), QString::fromLatin1(key), QString::number(value));
        // The folder is one of the current program: no upgrade step is due at its first start.
        ini.write(QStringLiteral("CONST"), QStringLiteral("UPGRADEV"), QString::number(frame::SchemaVersion));
    }

    std::string m_folder;
    int m_consumerCount;
    // The fixed seed makes runs repeatable; another value gives different data.
    std::mt19937_64 m_random{20161231};
    std::vector<Consumer> m_consumers;
    // Indexed by month from 0, with one entry for each invoice run.
    std::vector<std::int64_t> m_firstInvoiceNumber;
    std::int64_t m_invoiceId = 0;
    // Starts at 1 as the next number to give out, unlike the ids around it, which start at 0 as
    // the last one used.
    std::int64_t m_invoiceNumber = 1;
    std::int64_t m_receiptId = 0;
    std::int64_t m_cashId = 0;
    std::int64_t m_supplierId = 0;
    std::int64_t m_accountId = 0;
    std::int64_t m_logId = 0;
};

int usage()
{
    // Exit code 2 marks a wrong command line; a refused folder or a failed run ends with 1.
    std::fprintf(stderr, "usage: quenta-datagen FOLDER [--consumers N]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 4)
        return usage();
    int consumers = 5000;
    if (argc == 4) {
        if (std::string(argv[2]) != "--consumers")
            return usage();
        // atoi returns 0 for text that does not start with a number, so the test below rejects
        // that along with zero and negative counts.
        consumers = std::atoi(argv[3]);
        if (consumers < 1)
            return usage();
    }
    const std::string folder = argv[1];
    // A folder name never starts with "-": such an argument is an option we do not know.
    if (folder.empty() || folder[0] == '-')
        return usage();
    // Checked before the generator creates anything, so a folder with either of these tables is
    // left as it was.
    if (std::filesystem::exists(folder + "/Facturi.dbf") || std::filesystem::exists(folder + "/Oameni.dbf")) {
        std::fprintf(stderr, "quenta-datagen: %s already holds tables\n", folder.c_str());
        return 1;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        Generator(folder, consumers).run();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The products need no counting, because every consumer gets exactly one invoice and one
        // receipt a month.
        std::printf("%s: %d consumers, %d invoices, %d receipts in %.1f s\n", folder.c_str(), consumers,
                    consumers * months, consumers * months, seconds);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quenta-datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
