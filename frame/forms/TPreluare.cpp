// The choice dialog of a new billing period.
#include "frame/forms/TPreluare.h"

#include "controls/TFadeButton.h"
#include "controls/TGradientPanel.h"

#include <QLabel>
#include <QRadioButton>

namespace frame {

// Offers three exclusive ways of starting the consumer list and reports only whether the user
// confirmed. Execute clears the confirmation flag, runs the dialog modally and returns the flag,
// which MBut1Click alone sets. The choice itself stays in the radio buttons, and the caller reads
// them after a true result. Nothing is taken over or stored here.
TPreluare::TPreluare(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Perioada de facturare noua"));
    setFixedSize(394, 258);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, controls::toQColor(4194304));
    setPalette(look);

    auto *top = new controls::TGradientPanel(this);
    top->setGeometry(0, 0, 394, 41);
    top->SetColorFrom(controls::clWhite);
    top->SetColorTo(13416620);
    top->SetDirection(controls::TDirection::EdgesToHCenter);
    top->SetColorCount(64);
    auto *heading = new QLabel(QStringLiteral("Initializare lista consumatori"), top);
    heading->setGeometry(12, 10, 370, 20);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(14);
    heading->setFont(headingFont);

    auto *question = new QLabel(QStringLiteral("Cum doriti sa introduceti consumatorii ?"), this);
    question->setGeometry(16, 50, 360, 20);
    question->setStyleSheet(QStringLiteral("color: white;"));

    auto *choices = new controls::TGradientPanel(this);
    choices->setGeometry(16, 76, 362, 120);
    choices->SetColorFrom(controls::clWhite);
    choices->SetColorTo(13416620);
    choices->SetDirection(controls::TDirection::TopToBottom);
    choices->SetColorCount(32);
    // The three buttons share the panel as parent, which makes Qt treat them as one exclusive
    // group; a button given another parent would drop out of it.
    m_radio1 = new QRadioButton(QStringLiteral("Preia titularii din programul ") + LocalTaxProgram, choices);
    m_radio1->setGeometry(16, 14, 340, 24);
    m_radio2 = new QRadioButton(
        QStringLiteral("Preia titularii din programul ") + AgriculturalRegisterProgram, choices);
    m_radio2->setGeometry(16, 48, 340, 24);
    m_radio4 = new QRadioButton(QStringLiteral("Introducere manuala a consumatorilor"), choices);
    m_radio4->setGeometry(16, 82, 340, 24);
    // Set once at construction, so manual entry is the default of the first showing only; a later
    // Execute starts from the last selection, even one made before a cancel.
    m_radio4->setChecked(true);

    auto *chosen = new controls::TFadeButton(this);
    chosen->SetCaption(QStringLiteral("Am ales"));
    chosen->setGeometry(104, 214, 90, 28);
    chosen->SetAlignment(Qt::AlignHCenter);
    auto *cancel = new controls::TFadeButton(this);
    cancel->SetCaption(QStringLiteral("Renunt"));
    cancel->setGeometry(204, 214, 90, 28);
    cancel->SetAlignment(Qt::AlignHCenter);
    connect(chosen, &QAbstractButton::clicked, this, &TPreluare::MBut1Click);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

bool TPreluare::Execute()
{
    // Without this reset, cancelling a reused dialog after an earlier confirmation would still
    // return true.
    m_chosen = false;
    exec();
    return m_chosen;
}

void TPreluare::MBut1Click()
{
    // Cancel, Escape and closing the window go through reject, so they leave the flag false.
    m_chosen = true;
    accept();
}

} // namespace frame
