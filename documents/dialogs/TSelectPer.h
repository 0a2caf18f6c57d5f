// The period dialog of the reports and the invoice listing: a first and a last day
// and, when asked for, a locality. It only collects the choice.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;

namespace controls {
class TFadeButton;
}

namespace frame {
class Clock;
}

namespace platform {
class Database;
}

namespace documents {

class TSelectPer : public QDialog
{
    Q_OBJECT

public:
    // Shows a refusal on a control; by default the frame's balloon "Problema !".
    using Problem = std::function<void(QWidget *control, const QString &text)>;

    // Offers the week ending on the day the dialog is shown, until a period is accepted;
    // from then on it keeps the days accepted last. The clock is kept by reference.
    TSelectPer(platform::Database &db, const frame::Clock &clock, Problem problem = {},
               QWidget *parent = nullptr);
    TSelectPer(platform::Database &, const frame::Clock &&, Problem = {}, QWidget * = nullptr) = delete;

    // True when the user accepted a period; read Data0, Data1 and, when asked for, Loc.
    bool Execute(const QString &title, bool withLocality);

    // The entry of the locality list that stands for every locality.
    static QString AnyLocality() { return QStringLiteral("* indiferent *"); }

    QDateEdit *Data0;
    QDateEdit *Data1;
    QLabel *LocL;
    QComboBox *Loc;
    controls::TFadeButton *MBut1;
    controls::TFadeButton *FadeButton2;

public slots:
    void MBut1Click();
    void FadeButton2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The week ending today, while no period was accepted.
    void offerThisWeek();

    platform::Database &m_db;
    const frame::Clock &m_clock;
    Problem m_problem;
    bool m_result = false;
    bool m_accepted = false; // a period was accepted once
};

} // namespace documents
