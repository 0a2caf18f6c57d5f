// The audit log viewer.
#include "frame/forms/TLogView.h"

#include "controls/TGradientPanel.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "controls/grid/TListGridColumns.h"
#include "platform/sql/SqlQueryModel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace frame {

// Builds a modal window around a read-only grid and fills it from the Log table just for the time
// it is shown. The constructor lays out the heading, the columns and the close button without
// running a query. ShowLog has openLog run the query and hand the model to the grid, waits in exec
// until the window closes, then detaches the model and frees it. Outside that span m_query is
// empty, so Lx returns null.
TLogView::TLogView(platform::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Istoric modificari date"));
    resize(760, 520);

    auto *heading = new controls::TGradientPanel(this);
    heading->setFixedHeight(36);
    heading->SetColorFrom(controls::clWhite);
    heading->SetColorTo(13416620);
    heading->SetDirection(controls::TDirection::TopToBottom);
    auto *headingText = new QLabel(QStringLiteral("Ultimele actiuni facute in program"), heading);
    headingText->setGeometry(12, 8, 500, 20);
    QFont bold = headingText->font();
    bold.setBold(true);
    headingText->setFont(bold);

    m_grid = new controls::TListGrid(this);
    m_grid->SetReadOnly(true);
    m_grid->SetOptions(m_grid->Options()
                           .with(controls::GridOption::dgRowSelect)
                           .with(controls::GridOption::dgAlwaysShowSelection)
                           .without(controls::GridOption::dgEditing));
    m_grid->SetExOptions(m_grid->GetExOptions().with(controls::ExOption::eoDrawBands));
    m_grid->SetBands({QStringLiteral("Data si ora")});
    struct ColumnDef
    {
        const char *field;
        const char *caption;
        int width;
        bool centred;
        int band;
    };
    // Band 0 is the single band set above, so date and time share its heading; -1 is no index in
    // that list and keeps the other two columns out of it.
    const ColumnDef columns[] = {{"DATAL", "Data", 80, true, 0},
                                 {"ORA", "Ora", 70, true, 0},
                                 {"ACTIUNE", "Actiunea", 440, false, -1},
                                 {"UTILIZATOR", "Operator", 130, false, -1}};
    for (const ColumnDef &def : columns) {
        controls::TListGridColumn *column = m_grid->Columns().Add();
        column->FieldName = QString::fromLatin1(def.field);
        column->Title.Caption = QString::fromLatin1(def.caption);
        column->Width = def.width;
        column->ReadOnly = true;
        if (def.centred) {
            column->Alignment = controls::TAlignment::taCenter;
            column->Title.Alignment = controls::TAlignment::taCenter;
        }
        column->SetBandIndex(def.band);
    }

    auto *close = new QPushButton(QStringLiteral("&Inchide"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addSpacing(12);
    layout->addLayout(buttons);
}

// Defined here because the header only forward-declares SqlQueryModel, and unique_ptr needs the
// complete type to delete it.
TLogView::~TLogView() = default;

void TLogView::openLog()
{
    m_query = std::make_unique<platform::SqlQueryModel>(m_db);
    m_query->setIdColumn(QStringLiteral("IDLOG"));
    m_query->setQuery("SELECT * FROM Log ORDER BY IDLOG");
    // Comes before the row count, because the last row is the newest record only when the whole
    // result is in the model.
    m_query->fetchAll();
    m_grid->setModel(m_query.get());
    m_grid->Loaded();
    // Lets events queued by attaching the model run before a row is selected and scrolled to.
    QCoreApplication::processEvents();
    // Rows are in IDLOG order, so the last has the highest id: five records give index 4, and an
    // empty log gives -1, which skips the selection.
    const int last = m_query->rowCount() - 1;
    if (last >= 0) {
        m_grid->selectRow(last);
        m_grid->scrollToBottom();
    }
}

void TLogView::ShowLog()
{
    openLog();
    exec();
    // The grid must let go of the model before it is destroyed, or it would keep a dangling
    // pointer.
    m_grid->setModel(nullptr);
    m_query.reset();
}

} // namespace frame
