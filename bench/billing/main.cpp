// quenta-bench-billing FOLDER: on a folder written by quenta-datagen, times a flat-rate run
// over every consumer (committed), its undo, and the balance of consumers with ten years of
// invoices. The folder is left as it was found, apart from the counters the run took.
#include "billing/Accounts.h"
#include "billing/Distribution.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace billing;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quenta-bench-billing FOLDER\n");
        return 1;
    }
    try {
        const std::string folder = argv[1];
        const QString dataFolder = QString::fromStdString(folder);
        platform::Database db(folder);
        frame::SettingsStore store(dataFolder, dataFolder);
        // The counters move with the run's commit, as the form's store does.
        store.attach(&db);
        AdminSettings settings;
        frame::LoadSettings(settings, store, QString());
        // Stepped prices and sewerage by percent: the longest pricing path.
        settings.ModTarifApa = frame::TariffMode::Variabil;
        settings.Prag = {Money::fromLei(5), Money::fromLei(10), Money::fromLei(20)};
        settings.Pret = {Money::fromLei(2), Money::fromLei(3), Money::fromLei(4), Money::fromLei(5)};
        settings.Canal = frame::SewerMode::Proc;
        settings.PretUC = Money::fromLei(1);
        settings.ProcVal = 80;
        settings.Penal = true;

        std::vector<std::int64_t> ids;
        {
            platform::Statement st = db.prepare("SELECT IDOM FROM Oameni ORDER BY LOC, NUMEP");
            while (st.step())
                ids.push_back(st.toInt(0));
        }
        std::printf("consumers: %zu\n", ids.size());

        DistributionInput in;
        in.filter.TIP = 0;
        in.series = "BENCH";
        in.firstNumber = 900000;
        in.date = QDate(2026, 12, 31);
        in.obs1 = "Distribuire de proba";

        auto start = Clock::now();
        const RunResult run = DistributeConsumption(db, store, settings, in, ids, ids.front());
        const double runMs = msSince(start);
        std::printf("run over %d consumers: %.1f ms (%.1f us per invoice)\n", run.invoices, runMs,
                    runMs * 1000 / run.invoices);

        start = Clock::now();
        const int undone = UndoDistribution(db, run.IDDIS);
        const double undoMs = msSince(start);
        std::printf("undo of %d invoices: %.1f ms\n", undone, undoMs);
        // The run moved NRF on; the folder's next number goes back to where it was.
        store.WriteIndex(QStringLiteral("NRF"), in.firstNumber);

        // Balances of every 25th consumer, against a bare read of the same invoice rows.
        const QDate today = QDate::currentDate();
        double balanceMs = 0, readMs = 0;
        int balances = 0;
        std::size_t invoices = 0;
        for (std::size_t i = 0; i < ids.size(); i += 25) {
            start = Clock::now();
            {
                platform::Statement st = db.prepare("SELECT DATAF, TOTAL FROM Facturi WHERE IDOM=?");
                st.bind(1, ids[i]);
                while (st.step())
                    ++invoices;
            }
            readMs += msSince(start);
            start = Clock::now();
            const std::optional<Balance> b = ConsumerBalance(db, settings, ids[i], today, today);
            balanceMs += msSince(start);
            balances += b ? 1 : 0;
        }
        std::printf("balance of one consumer (%zu invoices on average): %.3f ms; bare read of its invoices "
                    "%.3f ms; ratio %.2f\n",
                    invoices / balances, balanceMs / balances, readMs / balances, balanceMs / readMs);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
