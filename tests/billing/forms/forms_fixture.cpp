/*
 * Builds an isolated setting for a form test and reads back what the form did in it. The Scratch
 * constructor makes sure an application exists, redirects user settings, then builds the services
 * over a data folder and creates the tables through their database. The query helpers read that
 * same database, while the callbacks handed to a form append to one shared list in call order, so
 * a test can check stored data and messages together.
 */
#include "forms_fixture.h"

#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

namespace formstest {

bool ColumnInSight(controls::TListGrid *grid, const char *field)
{
    const controls::TListGridColumn *column = grid->Columns().FindField(QString::fromLatin1(field));
    if (!column)
        return false;
    const int section = grid->SectionOfColumn(column->Index());
    // The position is relative to the viewport and shifts with horizontal scrolling: a column at
    // 300 that is 100 wide needs a viewport of at least 400.
    return grid->columnViewportPosition(section) + grid->columnWidth(section) <= grid->viewport()->width();
}

Scratch::Scratch()
{
    // QApplication holds argc by reference and needs argv for its whole life, so these outlive the
    // constructor.
    static int argc = 1;
    static char name[] = "billing_forms_test";
    static char *argv[] = {name};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    // The registry and the other programs' settings files stay in the scratch folder.
    QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("config")));
    frame::Folders folders = frame::Folders::ForProgram(m_dir.path());
    QDir().mkpath(folders.DataFolder);
    m_services = std::make_unique<frame::Services>(folders, QStringLiteral("test - test"));
    frame::CreateDatabase(m_services->db());
}

QString Scratch::path(const QString &name) const
{
    return m_dir.filePath(name);
}

platform::Database &Scratch::db()
{
    return m_services->db();
}

std::string Scratch::rows(const std::string &sql)
{
    platform::Statement st = db().prepare(sql);
    std::string out;
    // A flag rather than a test for empty output, because a first row holding one empty cell must
    // still be followed by "|".
    bool first = true;
    while (st.step()) {
        out += first ? "" : "|";
        first = false;
        for (int c = 0; c < st.columnCount(); ++c)
            out += (c ? "," : "") + st.toText(c);
    }
    return out;
}

std::vector<std::string> Scratch::log()
{
    std::vector<std::string> out;
    platform::Statement st = db().prepare("SELECT ACTIUNE FROM Log ORDER BY IDLOG");
    while (st.step())
        out.push_back(st.toText(0));
    return out;
}

// The callbacks capture this, so the Scratch must outlive the FormUi; answer is read at each
// question and may change between them.
billing::FormUi Scratch::ui()
{
    billing::FormUi ui;
    ui.problem = [this](QWidget *, const QString &text) { said.push_back("problem: " + text.toStdString()); };
    ui.ask = [this](QWidget *, const QString &, const QString &text, billing::MessageKind) {
        said.push_back("ask: " + text.toStdString());
        return answer;
    };
    ui.tell = [this](QWidget *, const QString &, const QString &text, billing::MessageKind) {
        said.push_back("tell: " + text.toStdString());
    };
    return ui;
}

} // namespace formstest
