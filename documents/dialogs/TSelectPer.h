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

    // Presets the period once, to the week ending today; later calls keep the
    // days chosen last.
    TSelectPer(platform::Database &db, const frame::Clock &clock, Problem problem = {},
               QWidget *parent = nullptr);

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
    platform::Database &m_db;
    Problem m_problem;
    bool m_result = false;
};

} // namespace documents
