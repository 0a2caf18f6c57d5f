#include "billing_fixture.h"

#include "platform/system/FolderTree.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace billingtest {

namespace {

platform::DbfField C(const char *name, int length)
{
    return {name, 'C', length, 0, 0};
}

platform::DbfField N(const char *name, int length, int decimals = 0)
{
    return {name, 'N', length, decimals, 0};
}

platform::DbfField D(const char *name)
{
    return {name, 'D', 8, 0, 0};
}

std::string scratchPath(const std::string &name)
{
    const fs::path base = fs::path(QUENTA_BINARY_DIR) / "test-scratch";
    return (base / (name + "-" + std::to_string(::getpid()))).string();
}

} // namespace

DataFolder::DataFolder(const std::string &name)
    : m_path(scratchPath(name)), m_ixo(QString::fromStdString(m_path + "/Ixo.i"))
{
    if (fs::exists(m_path))
        platform::DeleteFolderTree(QString::fromStdString(m_path));
    fs::create_directories(m_path);
    m_db = std::make_unique<platform::Database>(m_path);
    m_db->createTable("Oameni",
                      {N("IDOM", 10), C("LOC", 32), C("ROL", 9), C("ADRESA", 40), C("NUMEP", 40),
                       C("CNP", 13), C("CISERIA", 4), C("CINR", 10), N("TIP", 6), C("SERIEC", 40),
                       N("IDX", 10), N("COTA", 10, 2), N("NRPERS", 6), C("CANAL", 2), N("REST", 10, 2),
                       C("CONNR", 16), D("CONDATA"), C("CSTOP", 1), D("CDATASTOP")});
    m_db->createTable("Facturi",
                      {N("IDOM", 10), N("IDFACT", 10), N("IDDIS", 10), N("CONSUMA", 10, 2),
                       N("PIERDERE", 10, 2), N("PRETUA", 10, 2), N("PRETUC", 10, 2), N("ABONAMENT", 10, 2),
                       N("TOTAL", 10, 2), N("NRLUNI", 6, 2), C("SERIEF", 24), N("NRF", 12), D("DATAF"),
                       N("IDX0", 10), N("IDX1", 10), C("OBS1", 160), C("OBS2", 160)});
    m_db->createTable("Distrib", {N("IDDIS", 10), C("LOC", 32), C("NUMEP", 40), C("ROL", 9), C("SERIEC", 40),
                                  N("TIP", 6), N("CONSUM", 10, 2), N("PIERDERE", 10, 2), N("NRLUNI", 6, 2),
                                  D("DATAF"), C("SERIEF", 24), N("NRF", 12)});
    m_db->createTable("Chitante",
                      {N("IDOM", 10), N("IDCHIT", 10), C("TIP", 1), N("NRC", 12), C("SERIEC", 24), D("DATAC"),
                       C("PLATITOR", 24), N("PENAL", 10, 2), N("SUMA", 10, 2), N("RESTANTA", 10, 2)});
    m_db->createTable("Plati", {N("IDRC", 10), D("DATAR"), C("DOCJUS", 24), C("SERIE", 24), N("NR", 12),
                                C("REPREZ", 60), N("INCASAT", 10, 2), N("PLATIT", 10, 2)});
    m_db->createTable("Furniz", {N("IDFF", 10), C("SERIEF", 24), N("NRF", 12), D("DATAF"), C("NUME", 60),
                                 C("CUI", 16), C("ADRESA", 100), N("BAZA", 10, 2), N("TVA", 10, 2),
                                 N("TVAP", 6), N("TOTAL", 10, 2), C("OBS", 120)});
    m_db->createTable("Conturi", {N("IDCONT", 10), C("CONT", 24), C("BANCA", 80)});
    m_db->createTable("Log",
                      {N("IDLOG", 10), D("DATAL"), C("ORA", 12), C("ACTIUNE", 120), C("UTILIZATOR", 16)});
}

DataFolder::~DataFolder()
{
    m_db.reset();
    platform::DeleteFolderTree(QString::fromStdString(m_path));
}

void DataFolder::saveSettings(const billing::TariffSettings &s)
{
    using billing::Currency;
    const QString section = QStringLiteral("CONST");
    auto money = [&](const char *key, Currency value) {
        m_ixo.write(section, QLatin1String(key), QString::number(value.toDouble(), 'f', 4));
    };
    auto flag = [&](const char *key, bool on) {
        m_ixo.write(section, QLatin1String(key), on ? QStringLiteral("DA") : QStringLiteral("NU"));
    };
    const char *modes[] = {"", "FIX", "VARIABIL", "DUPAOM"};
    m_ixo.write(section, QStringLiteral("MODTARIFAPA"),
                QLatin1String(modes[static_cast<int>(s.MODTARIFAPA)]));
    money("PRETUA", s.PRETUA);
    money("PRAG1", s.PRAG1);
    money("PRAG2", s.PRAG2);
    money("PRAG3", s.PRAG3);
    money("PRET1", s.PRET1);
    money("PRET2", s.PRET2);
    money("PRET3", s.PRET3);
    money("PRET4", s.PRET4);
    money("OM1", s.OM1);
    money("OM2", s.OM2);
    money("OM3", s.OM3);
    money("PRETUC", s.PRETUC);
    flag("CANALMC", s.canal == billing::SewerMode::Mc);
    flag("CANALFIX", s.canal == billing::SewerMode::Fix);
    flag("CANALPERS", s.canal == billing::SewerMode::Pers);
    flag("CANALPROC", s.canal == billing::SewerMode::Proc);
    m_ixo.write(section, QStringLiteral("PROCVAL"), QString::number(s.PROCVAL));
    flag("ABDA", s.ABDA);
    money("ABVAL", s.ABVAL);
    flag("PENAL", s.PENAL);
    m_ixo.write(section, QStringLiteral("ZIPEN"), QString::number(s.ZIPEN));
    m_ixo.write(section, QStringLiteral("PENPROC"), QString::number(s.PENPROC));
    m_ixo.write(section, QStringLiteral("PENPE"), QString::number(s.PENPE));
    flag("PENALROUND", s.PENALROUND);
}

std::string DataFolder::index(const char *key) const
{
    return m_ixo.read(QStringLiteral("INDEX"), QLatin1String(key)).toStdString();
}

void DataFolder::addConsumer(std::int64_t idom, const std::string &loc, const std::string &name, int tip,
                             double idx, double cota, int persons, const std::string &canal,
                             const std::string &meter)
{
    m_db->execute("INSERT INTO Oameni (IDOM, LOC, ROL, NUMEP, TIP, SERIEC, IDX, COTA, NRPERS, CANAL, REST) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                  {idom, loc, std::to_string(idom), name, std::int64_t(tip), meter, idx, cota,
                   std::int64_t(persons), canal});
}

std::string DataFolder::rows(const std::string &sql, std::initializer_list<platform::Value> values)
{
    platform::Statement st = m_db->prepare(sql);
    int i = 1;
    for (const platform::Value &v : values)
        st.bind(i++, v);
    std::string out;
    bool firstRow = true;
    while (st.step()) {
        if (!firstRow)
            out += "|";
        firstRow = false;
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c)
                out += ",";
            out += st.isNull(c) ? "NULL" : st.toText(c);
        }
    }
    return out;
}

int runCommand(const std::string &command, std::string *out)
{
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace billingtest
