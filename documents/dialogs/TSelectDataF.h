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
    // Offers the day the dialog is shown, until a date is accepted; from then on it
    // keeps the date accepted last. The clock is kept by reference.
    explicit TSelectDataF(const frame::Clock &clock, QWidget *parent = nullptr);
    TSelectDataF(const frame::Clock &&, QWidget * = nullptr) = delete;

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
    const frame::Clock &m_clock;
    bool m_result = false;
    bool m_accepted = false; // a date was accepted once
};

} // namespace documents
