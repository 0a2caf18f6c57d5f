// The date dialog of the situations at a date: one date picker, "Am ales" and
// "Renunt". It only collects the choice.
#pragma once

#include <QDialog>

class QDateEdit;

namespace controls {
class TFadeButton;
}

namespace frame {
class Clock;
}

namespace documents {

class TSelectDataF : public QDialog
{
    Q_OBJECT

public:
    // Presets the date once, to today; later calls keep the date chosen last.
    explicit TSelectDataF(const frame::Clock &clock, QWidget *parent = nullptr);

    // True when the user accepted the date; read Data0.
    bool Execute();

    QDateEdit *Data0;
    controls::TFadeButton *MBut1;
    controls::TFadeButton *FadeButton2;

public slots:
    void MBut1Click();
    void FadeButton2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_result = false;
};

} // namespace documents
