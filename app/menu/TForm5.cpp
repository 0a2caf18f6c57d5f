/*
 * Lays out a fixed-size password dialog once in the constructor and runs it modally for each
 * query. The two buttons end the modal loop with different result codes, and the query turns that
 * code into a bool.
 */
#include "app/menu/TForm5.h"

#include "controls/TGradientPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace frame {

TForm5::TForm5(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("AUTENTIFICARE"));
    setFixedSize(259, 115);
    auto *back = new controls::TGradientPanel(this);
    back->setGeometry(0, 0, 259, 115);
    back->SetDirection(controls::TDirection::HCenterToEdges);
    back->SetColorCount(32);
    back->SetColorFrom(13416620);
    back->SetColorTo(8873554);
    Label1 = new QLabel(QStringLiteral("Parola"), back);
    Label1->setGeometry(16, 12, 227, 20);
    Label1->setStyleSheet(QStringLiteral("background: transparent; font-weight: bold;"));
    Edit1 = new QLineEdit(back);
    Edit1->setGeometry(16, 36, 227, 24);
    Edit1->setEchoMode(QLineEdit::Password);
    VerBut = new QPushButton(QStringLiteral("Verifica"), back);
    VerBut->setGeometry(40, 76, 85, 27);
    Button2 = new QPushButton(QStringLiteral("Renunt"), back);
    Button2->setGeometry(134, 76, 85, 27);
    VerBut->setDefault(true);
    connect(VerBut, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
}

bool TForm5::InputQuery2(const QString &caption, const QString &prompt, QString &value)
{
    setWindowTitle(caption);
    Label1->setText(prompt);
    // The same dialog can be asked again, so text typed for an earlier query is cleared first.
    Edit1->clear();
    Edit1->setFocus();
    // Escape or the title bar's close ends with 0 and "Renunt" with 2, so testing for 1 covers
    // both.
    if (exec() != 1)
        return false;
    value = Edit1->text();
    return true;
}

} // namespace frame
