/*
 * Lists the distribution runs in a grid, lets the user sort them, and hands the id of the
 * confirmed one back to the caller; it deletes nothing itself. Execute queries the runs into the
 * model, stands the grid on a run and then blocks in exec. The delete button asks for
 * confirmation, keeps the id in m_chosen and accepts, and only then does Execute write it out. A
 * click on a title runs the query again in the new order and returns to the same run by its id.
 */
#include "billing/forms/TAlegeConsum.h"

#include "billing/ConsumerList.h"
#include "billing/forms/ListColumns.h"
#include "controls/TFadeButton.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "platform/sql/SqlQueryModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace billing {

using controls::TFadeButton;
using controls::TListGrid;

TAlegeConsum::TAlegeConsum(platform::Database &db, FormUi ui, QWidget *parent)
    : QDialog(parent), m_db(db), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Stergere Consum"));
    resize(900, 420);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TitleLine(this, QStringLiteral("Alegere Consum de sters")));

    S1 = new platform::SqlQueryModel(m_db, this);
    ListGrid3 = ListGrid(this);
    layout->addWidget(ListGrid3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    MBut1 = new TFadeButton(this);
    MBut1->setText(QStringLiteral("Sterge"));
    FadeButton2 = new TFadeButton(this);
    FadeButton2->setText(QStringLiteral("Renunt"));
    for (TFadeButton *b : {MBut1, FadeButton2}) {
        b->setMinimumSize(120, 30);
        b->SetAlignment(Qt::AlignHCenter);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    ListGrid3->OnTitleClick = [this](TListGrid *, controls::TListGridColumn *column) {
        ListGrid3TitleClick(column);
    };
    // Only this button leads to an accepted dialog, and it goes through the confirmation; the
    // other one rejects at once.
    connect(MBut1, &QAbstractButton::clicked, this, &TAlegeConsum::MBut1Click);
    connect(FadeButton2, &QAbstractButton::clicked, this, &QDialog::reject);
}

// chosen has to point at a valid variable, which is written only when a run was confirmed. Sort
// order and query start afresh on each call, so an order picked earlier does not carry over.
bool TAlegeConsum::Execute(std::int64_t preselected, std::int64_t *chosen)
{
    m_chosen = 0;
    m_sortField.clear();
    S1->setIdColumn(QStringLiteral("IDDIS"));
    S1->setQuery(DistributionRunsSql());
    ListGrid3->setModel(S1);
    // What tells one run from another first, in sight without scrolling; then the filter the run
    // was issued with, each as chosen or " * indiferent *" for any, the name taking what is left.
    SetListColumns(ListGrid3, {{"TipC", "Mod de distribuire", -1, 19},
                               {"CONSUM", "Consum (mc)"},
                               {"DATAF", "Data"},
                               {"SERIEF", "Seria", -1, 10},
                               {"NRF", "Nr."},
                               {"PIERDERE", "Pierderi (mc)"},
                               {"LOC", "Localitatea", -1, 16},
                               {"ROL", "ROL", -1, 15},
                               {"SERIEC", "Serie apometru", -1, 15},
                               {"NUMEP", "Nume si prenume"}});
    if (!ListGrid3->LocateId(QVariant::fromValue<qlonglong>(preselected)) && S1->rowCount() > 0) {
        // The model may have read only part of the rows so far, and the last run is known only
        // once all are in: with 300 runs the grid goes to row 299.
        S1->fetchAll();
        ListGrid3->GoToRow(S1->rowCount() - 1);
    }
    // The current cell in a shown column (the run's id is not shown), so that the view brings the
    // run into sight when it shows.
    const QModelIndex at = ListGrid3->currentIndex();
    if (at.isValid() && ListGrid3->isColumnHidden(at.column()))
        ListGrid3->setCurrentIndex(S1->index(at.row(), ListGrid3->SectionOfColumn(0)));
    if (exec() != QDialog::Accepted)
        return false;
    *chosen = m_chosen;
    return true;
}

// With fewer than two runs there is nothing to order, and the query is left alone.
void TAlegeConsum::ListGrid3TitleClick(controls::TListGridColumn *column)
{
    if (!column || S1->rowCount() < 2)
        return;
    m_sortField = column->FieldName.toStdString();
    // Read before the new query replaces the rows, as the run's row number may differ in the new
    // order. If the run is no longer found, the grid goes to the first row.
    const QVariant current = ListGrid3->CurrentId();
    S1->setQuery(DistributionRunsSql(m_sortField));
    if (!ListGrid3->LocateId(current) && S1->rowCount() > 0)
        ListGrid3->GoToRow(0);
}

// m_chosen stays 0 until the question is answered with yes; a refused question leaves the list
// open for another choice.
void TAlegeConsum::MBut1Click()
{
    const QVariant id = ListGrid3->CurrentId();
    if (S1->rowCount() == 0 || !id.isValid()) {
        m_ui.problem(ListGrid3, QStringLiteral("Nu aveti ce sterge!"));
        return;
    }
    if (!m_ui.ask(this, QStringLiteral("Stergere Consum"),
                  QStringLiteral("Doriti sa stergeti consumul selectat din tabel?"),
                  MessageKind::Confirmation))
        return;
    m_chosen = id.toLongLong();
    accept();
}

} // namespace billing
