#include "billing/forms/TAlegeConsum.h"

#include "controls/TFadeButton.h"
#include "controls/grid/TListGrid.h"
#include "platform/sql/SqlQueryModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace billing {

using controls::TFadeButton;
using controls::TListGrid;

namespace {

// The run type is shown as words, computed in the statement so that sorting by it works too.
const char *runsSql = "SELECT IDDIS, LOC, NUMEP, ROL, SERIEC, CASE TIP WHEN 0 THEN 'Pausal' WHEN 1 THEN "
                      "'Apometru individual' WHEN 2 THEN 'Apometru comun' ELSE '' END AS TipC, CONSUM, "
                      "PIERDERE, DATAF, SERIEF, NRF FROM Distrib ORDER BY DATAF, SERIEF, NRF";

} // namespace

TAlegeConsum::TAlegeConsum(platform::Database &db, FormUi ui, QWidget *parent)
    : QDialog(parent), m_db(db), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Stergere Consum"));
    resize(900, 420);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TitleLine(this, QStringLiteral("Alegere Consum de sters")));

    S1 = new platform::SqlQueryModel(m_db, this);
    ListGrid3 = new TListGrid(this);
    layout->addWidget(ListGrid3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    MBut1 = new TFadeButton(this);
    MBut1->setText(QStringLiteral("Sterge"));
    FadeButton2 = new TFadeButton(this);
    FadeButton2->setText(QStringLiteral("Renunt"));
    for (TFadeButton *b : {MBut1, FadeButton2}) {
        b->setMinimumSize(120, 30);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(MBut1, &QAbstractButton::clicked, this, &TAlegeConsum::MBut1Click);
    connect(FadeButton2, &QAbstractButton::clicked, this, &QDialog::reject);
}

bool TAlegeConsum::Execute(std::int64_t preselected, std::int64_t *chosen)
{
    m_chosen = 0;
    S1->setIdColumn(QStringLiteral("IDDIS"));
    S1->setQuery(runsSql);
    ListGrid3->setModel(S1);
    ListGrid3->setColumnHidden(0, true);
    if (!ListGrid3->LocateId(QVariant::fromValue<qlonglong>(preselected)) && S1->rowCount() > 0) {
        S1->fetchAll();
        ListGrid3->setCurrentIndex(S1->index(S1->rowCount() - 1, 1));
    }
    if (exec() != QDialog::Accepted)
        return false;
    *chosen = m_chosen;
    return true;
}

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
