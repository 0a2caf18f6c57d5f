// The locality dialog: "Alegeti Localitatea", the sort panel, "Am ales" and "Renunt".
#include "documents/dialogs/TSelLocalit.h"

#include "controls/TFadeButton.h"
#include "documents/dialogs/DialogParts.h"
#include "documents/dialogs/TSelectPer.h"
#include "frame/forms/Combos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <tuple>

namespace documents {

TSelLocalit::TSelLocalit(platform::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Situatii"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dialogparts::addHeader(this, layout, QStringLiteral("Situatie Consumatori"));

    LocalitC = new QComboBox(this);
    LocalitC->setEditable(false);
    LocalitC->setMinimumWidth(200);
    auto *form = new QFormLayout;
    form->setContentsMargins(20, 14, 20, 4);
    form->addRow(QStringLiteral("Alegeti Localitatea"), LocalitC);
    layout->addLayout(form);

    CuSortareP = new QWidget(this);
    auto *sortRow = new QHBoxLayout(CuSortareP);
    sortRow->setContentsMargins(20, 4, 20, 4);
    sortRow->addWidget(new QLabel(QStringLiteral("Ordonare dupa "), CuSortareP));
    Sortare = new QComboBox(CuSortareP);
    Sortare->addItems({QStringLiteral("NUME"), QStringLiteral("ROL")});
    Sortare->setCurrentIndex(0);
    sortRow->addWidget(Sortare);
    sortRow->addStretch();
    layout->addWidget(CuSortareP);

    // The pair comes back as accept, then cancel; swapping the two members would swap what the
    // buttons do.
    std::tie(MBut1, FadeButton2) =
        dialogparts::addButtons(this, layout, QStringLiteral("Am ales"), QStringLiteral("Renunt"));
    connect(MBut1, &QAbstractButton::clicked, this, &TSelLocalit::MemoButClick);
    connect(FadeButton2, &QAbstractButton::clicked, this, &TSelLocalit::FadeButton2Click);
    // Only the two lists are filtered, so Enter on a button keeps its usual effect.
    LocalitC->installEventFilter(this);
    Sortare->installEventFilter(this);
}

// The list is cleared first because the dialog is reused and would otherwise gain the same entries
// again. The entry for any locality goes in before the database's, so index 0 selects it.
void TSelLocalit::FillLocalities()
{
    LocalitC->clear();
    LocalitC->addItem(TSelectPer::AnyLocality());
    frame::FillComboDistinct(LocalitC, m_db, QStringLiteral("Oameni"), QStringLiteral("LOC"));
    LocalitC->setCurrentIndex(0);
}

bool TSelLocalit::Execute(bool withSort)
{
    // Reset at each showing: after an earlier acceptance, closing with Escape would otherwise
    // still return true.
    m_result = false;
    FillLocalities();
    // Hidden before adjustSize, so the window shrinks to the rows that are shown.
    CuSortareP->setVisible(withSort);
    adjustSize();
    LocalitC->setFocus();
    // Blocks until the dialog closes; only MemoButClick sets m_result in the meantime.
    exec();
    return m_result;
}

void TSelLocalit::MemoButClick()
{
    m_result = true;
    accept();
}

void TSelLocalit::FadeButton2Click()
{
    reject();
}

bool TSelLocalit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter moves to the next control. Returning true stops the key here, so it does not also
        // reach the list or press the dialog's default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents
