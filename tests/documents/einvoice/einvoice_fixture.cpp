/*
 * Builds the invoice that the e-invoice tests start from and finds the validator their documents
 * go to. Each BaseInput call fills a new value, so a test may change its own copy without touching
 * another's.
 */
#include "einvoice_fixture.h"

#include "CheckerBesideCheckout.h"

namespace einvoicetest {

documents::EInvoiceInput BaseInput()
{
    documents::EInvoiceInput in;
    frame::AdminSettings &s = in.settings;
    s.DenumSoc = QStringLiteral("Apa Someș SRL");
    s.CodFisc = QStringLiteral("RO18547290");
    s.CuTVA = true;
    s.Judet = QStringLiteral("CLUJ");
    s.Localit = QStringLiteral("Cluj-Napoca");
    s.Adresa = QStringLiteral("str. Avram Iancu nr. 3");
    s.ModTarifApa = frame::TariffMode::Fix;
    s.DenumApa = QStringLiteral("Apa potabila");
    s.DenumCanal = QStringLiteral("Canalizare");
    s.Canal = frame::SewerMode::Mc;
    in.bankAccount = QStringLiteral("RO49AAAA1B31007593840000");
    in.consumer.NUMEP = QStringLiteral("Ferma SRL");
    in.consumer.CNP = QStringLiteral("RO14399840");
    in.consumer.ADRESA = QStringLiteral("str. Lunii 7");
    in.consumer.LOC = QStringLiteral("Floresti");
    in.invoice.SERIEF = QStringLiteral("AB");
    in.invoice.NRF = QStringLiteral("1024");
    in.invoice.DATAF = QDate(2025, 1, 31);
    // The readings and the consumption are set separately and must agree: 144 - 120 = 24, the
    // CONSUMA below.
    in.invoice.IDX0 = 120;
    in.invoice.IDX1 = 144;
    in.invoice.lines.CONSUMA = 24;
    in.invoice.lines.PRETUA = 5.2;
    in.invoice.lines.PRETUC = 4.1;
    in.invoice.lines.NRLUNI = 2;
    in.invoice.lines.NRPERS = 3;
    return in;
}

QString Validator(std::string &why)
{
    // The default goes through QStringLiteral, so the build must define that macro as a string
    // literal.
    return documents_test::CheckerBesideCheckout(
        "QUENTA_EINVOICE_VALIDATOR", QStringLiteral(QUENTA_EINVOICE_VALIDATOR_DEFAULT), true,
        "e-invoice validator", "the documents were not checked against its rules", why);
}

} // namespace einvoicetest
