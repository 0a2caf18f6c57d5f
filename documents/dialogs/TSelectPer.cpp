// The period dialog: two date pickers, an optional locality list, "Listeaza" and "Renunt".
#include "documents/dialogs/TSelectPer.h"

#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "documents/dialogs/DialogParts.h"
#include "frame/Clock.h"
#include "frame/forms/Balloons.h"
#include "frame/forms/Combos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace documents {

TSelectPer::TSelectPer(platform::Database &db, const frame::Clock &clock, Problem problem, QWidget *parent)
    : QDialog(parent), m_db(db), m_clock(clock), m_problem(std::move(problem))
{
    // An empty handler is replaced once, here, so MBut1Click can call m_problem without a test.
    // The balloons are held by a shared_ptr because std::function needs a callable that can be
    // copied, and they live as long as the handler does.
    if (!m_problem) {
        auto balloons = std::make_shared<frame::Balloons>();
        m_problem = [balloons](QWidget *control, const QString &text) {
            balloons->ShowProblem(text, control);
        };
    }
    setWindowTitle(QStringLiteral("Listare Facturi"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    dialogparts::addHeader(this, layout, QStringLiteral("Alege perioada"));

    const QDate today = clock.today();
    // Seven days back: on 15 March the fields offer 8 March to 15 March.
    Data0 = dialogparts::datePicker(this, today.addDays(-7));
    Data1 = dialogparts::datePicker(this, today);
    LocL = new QLabel(QStringLiteral("Localitatea"), this);
    Loc = new QComboBox(this);
    Loc->setEditable(false);
    Loc->setMinimumWidth(200);
    auto *form = new QFormLayout;
    form->setContentsMargins(20, 14, 20, 14);
    form->addRow(QStringLiteral("Incepand cu data"), Data0);
    form->addRow(QStringLiteral("terminand cu data"), Data1);
    form->addRow(LocL, Loc);
    layout->addLayout(form);

    std::tie(MBut1, FadeButton2) =
        dialogparts::addButtons(this, layout, QStringLiteral("Listeaza"), QStringLiteral("Renunt"));

    connect(MBut1, &QAbstractButton::clicked, this, &TSelectPer::MBut1Click);
    connect(FadeButton2, &QAbstractButton::clicked, this, &TSelectPer::FadeButton2Click);
    Data0->installEventFilter(this);
    Data1->installEventFilter(this);
}

// Until a period is accepted, days changed in a cancelled dialog are overwritten at the next
// showing.
void TSelectPer::offerThisWeek()
{
    // Counted when shown: the program may have been open since an earlier day.
    if (m_accepted)
        return;
    const QDate today = m_clock.today();
    Data0->setDate(today.addDays(-7));
    Data1->setDate(today);
}

bool TSelectPer::Execute(const QString &title, bool withLocality)
{
    // The dialog is reused, so an earlier acceptance must not count for this showing.
    m_result = false;
    offerThisWeek();
    setWindowTitle(title);
    LocL->setVisible(withLocality);
    Loc->setVisible(withLocality);
    // The list is read again at each showing that asks for it, so new localities appear and the
    // choice returns to the entry for any locality.
    if (withLocality) {
        Loc->clear();
        Loc->addItem(AnyLocality());
        frame::FillComboDistinct(Loc, m_db, QStringLiteral("Oameni"), QStringLiteral("LOC"));
        Loc->setCurrentIndex(0);
    }
    adjustSize();
    Data0->setFocus();
    exec();
    return m_result;
}

void TSelectPer::MBut1Click()
{
    // Settled before the dates are read below; a false result leaves the dialog open.
    if (!controls::DateField::SettleAll(this))
        return;
    // A one-day period is a period.
    if (Data1->date() < Data0->date()) {
        // The refusal is shown on the last day, and the dialog stays open with m_result still
        // false.
        m_problem(Data1, QStringLiteral("Interval de timp incorect!"));
        return;
    }
    // m_result answers this showing only, while m_accepted stays set and stops offerThisWeek from
    // replacing the days.
    m_result = true;
    m_accepted = true;
    accept();
}

void TSelectPer::FadeButton2Click()
{
    reject();
}

bool TSelectPer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on the last day acts as the accept button, with the same checks; on the first
            // day it only moves on.
            if (watched == Data1)
                MBut1Click();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents
