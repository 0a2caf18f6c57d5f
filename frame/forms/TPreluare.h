// Asks how the consumer list of a new billing period is to be started.
#pragma once

#include <QDialog>

class QRadioButton;

namespace frame {

class TPreluare : public QDialog
{
    Q_OBJECT

public:
    explicit TPreluare(QWidget *parent = nullptr);

    // Shows the dialog; true when "Am ales" was pressed. The caller reads the
    // radio buttons itself; they keep their state between calls.
    bool Execute();

    QRadioButton *RadioButton1() const { return m_radio1; }
    QRadioButton *RadioButton2() const { return m_radio2; }
    QRadioButton *RadioButton4() const { return m_radio4; }

    // The two programs whose holders can be taken over.
    static inline const QString LocalTaxProgram = QStringLiteral("Impozite si Taxe Locale");
    static inline const QString AgriculturalRegisterProgram = QStringLiteral("Registrul Agricol");

private:
    void MBut1Click();

    QRadioButton *m_radio1 = nullptr;
    QRadioButton *m_radio2 = nullptr;
    QRadioButton *m_radio4 = nullptr;
    bool m_chosen = false;
};

} // namespace frame
