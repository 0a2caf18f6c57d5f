/*
 * Builds a real database and settings store in a scratch folder, fills and reads them for the
 * tests, and removes the folder at the end. The constructor opens the database, attaches it to the
 * store and creates the tables; the destructor undoes this in reverse. Query results are flattened
 * into one string, so a test can compare a whole table with a literal.
 */
#include "billing_fixture.h"

#include "frame/core/Schema.h"
#include "platform/system/FolderTree.h"

#include <QProcess>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace billingtest {

namespace {

std::string scratchPath(const std::string &name)
{
    // The process id keeps test programs running at the same time apart; within one process the
    // names must differ.
    const fs::path base = fs::path(QUENTA_BINARY_DIR) / "test-scratch";
    return (base / (name + "-" + std::to_string(::getpid()))).string();
}

} // namespace

DataFolder::DataFolder(const std::string &name)
    : m_path(scratchPath(name)), m_store(QString::fromStdString(m_path), QString::fromStdString(m_path))
{
    // A folder left by an earlier run with the same process id would bring old rows along.
    if (fs::exists(m_path))
        platform::DeleteFolderTree(QString::fromStdString(m_path));
    fs::create_directories(m_path);
    m_db = std::make_unique<platform::Database>(m_path);
    m_store.attach(m_db.get());
    frame::CreateDatabase(*m_db);
}

DataFolder::~DataFolder()
{
    // The store lets go of the database before it is destroyed, and the database closes before its
    // files are deleted.
    m_store.attach(nullptr);
    m_db.reset();
    platform::DeleteFolderTree(QString::fromStdString(m_path));
}

void DataFolder::saveSettings(const frame::AdminSettings &settings)
{
    frame::AdminSettings copy = settings;
    // The company checks come after the tariffs are written; their refusal is of no concern here.
    frame::SaveIni(copy, m_store);
}

std::string DataFolder::index(const char *key) const
{
    return m_store.ReadSharedIni(QStringLiteral("INDEX"), QLatin1String(key)).toStdString();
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
        // A flag is needed because a first row holding one empty cell leaves the text empty, yet
        // the next row still needs its separator.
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

int runProgram(const std::string &program, const std::vector<std::string> &arguments, std::string *out)
{
    QStringList list;
    for (const std::string &a : arguments)
        list << QString::fromStdString(a);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), list);
    // False on a failed start or after two minutes; *out is then left untouched.
    if (!process.waitForFinished(120000))
        return -1;
    *out = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace billingtest
