/*
 * Builds a throwaway program folder with an empty database for each test, fills it with consumers,
 * invoices and receipts, and removes it at the end. The constructor must have created the tables
 * before the insert methods run. The penalty settings given here are the ones the tests' expected
 * amounts are worked out from, and the Python helper lets a test read a written file back with an
 * independent library.
 */
#include "debts_fixture.h"

#include "frame/core/Schema.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace debtstest {

namespace {

// The process id keeps test programs running at the same time out of each other's folders. Within
// one process, two folders alive together need different names.
QString scratch(const std::string &name)
{
    return QStringLiteral(QUENTA_BINARY_DIR "/test-scratch/") + QString::fromStdString(name) + u'-' +
           QString::number(::getpid());
}

} // namespace

// The store is built from the paths in m_folders, so m_folders has to be initialised first.
ProgramFolder::ProgramFolder(const std::string &name)
    : m_folders(frame::Folders::ForProgram(scratch(name))),
      m_store(m_folders.DataFolder, m_folders.LocalDataFolder)
{
    // A run that was cut short may have left this folder; its rows and letters would mix with the
    // new ones.
    if (QFileInfo::exists(m_folders.ProgramFolder))
        platform::DeleteFolderTree(m_folders.ProgramFolder);
    QDir().mkpath(m_folders.DataFolder);
    m_db = std::make_unique<platform::Database>(m_folders.DataFolder.toStdString());
    frame::CreateDatabase(*m_db);
}

// The database is closed before its folder is deleted, so that no file in it is still open.
ProgramFolder::~ProgramFolder()
{
    m_db.reset();
    platform::DeleteFolderTree(m_folders.ProgramFolder);
}

// An empty ROL takes the consumer's id as text, so IDOM 7 shows as "ROL 7". The values must stay
// in the order of the column list.
void ProgramFolder::consumer(const Consumer &c)
{
    m_db->execute(
        "INSERT INTO Oameni (IDOM, LOC, ROL, ADRESA, NUMEP, CNP, TIP, SERIEC, IDX, COTA, CANAL, REST, "
        "CONNR, CONDATA, CSTOP, CDATASTOP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {c.IDOM, c.LOC, c.ROL.empty() ? std::to_string(c.IDOM) : c.ROL, c.ADRESA, c.NUMEP, c.CNP,
         std::int64_t(c.TIP), c.SERIEC, c.IDX, c.COTA, c.CANAL, c.REST, c.CONNR, c.CONDATA, c.CSTOP,
         c.CDATASTOP});
}

// Invoices and receipts draw ids from one counter, so no id is used twice in a folder, and ids
// follow the order of insertion, not the dates.
void ProgramFolder::invoice(std::int64_t idom, const char *date, double total, std::int64_t nrf,
                            std::int64_t idx0, std::int64_t idx1, const std::string &serief)
{
    m_db->execute("INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, DATAF, TOTAL, IDX0, IDX1) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {idom, m_nextId++, serief, nrf, std::string(date), total, idx0, idx1});
}

// The payment is the sum of suma, restanta and penal: 70, 20 and 10 make 100 paid, of which the 10
// of penalty don't lower the debt.
void ProgramFolder::receipt(std::int64_t idom, const char *date, double suma, double restanta, double penal,
                            const std::string &tip, std::int64_t nrc, const std::string &seriec)
{
    m_db->execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, RESTANTA, PENAL) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {idom, m_nextId++, tip, nrc, seriec, std::string(date), suma, restanta, penal});
}

// 1% for each month started after 30 days, without rounding, so small amounts such as 6 * 6% =
// 0.36 stay exact in the tests.
frame::AdminSettings PenaltySettings()
{
    frame::AdminSettings s;
    s.Penal = true;
    s.ZiPen = 30;
    s.PenProc = 1;
    s.PenPe = frame::PenaltyPeriod::Luna;
    s.PenalRound = false;
    return s;
}

// The arguments reach the script from sys.argv[1] on. A failing script fails the test with its
// error output as the message, but the caller still goes on with whatever was printed.
QString python(const QString &script, const QStringList &arguments)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    py.waitForFinished(60000);
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QString::fromUtf8(py.readAllStandardOutput());
}

} // namespace debtstest
