// The dialog's rules for declaration 394: the period and the checks of its input.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace d394 {

// Indexes of the Tip_D394 list.
enum class DeclarationType { Lunara = 0, Trimestriala = 1, Semestriala = 2, Anuala = 3 };

// "L", "T", "S" or "A": the letter the document carries for a list index.
QString TypeLetter(int typeIndex);

struct Period
{
    QDate from;
    QDate to;
};

// The period that ends with month monthIndex + 1 of year and spans the type's months.
Period D394Period(int typeIndex, int monthIndex, int year);

// The dialog's values as the checks see them; texts are the controls' texts.
struct DialogValues
{
    int Tip_D394 = 0;
    int Luna = 0;
    QString An;
    QString CUI;
    QString Caen;
    QString Den;
    QString Adresa;
    QString Telefon;
    QString DenR;
    QString Functie_reprez;
    QString adresaR;
    bool tip_intocmit = false;
    QString den_intocmit;
    QString cif_intocmit;
    QString calitate_intocmit;
};

// A failed check: the control it is shown on and the balloon's text.
struct Problem
{
    QString control;
    QString message;
};

// The 13 checks in order, stopping at the first failure. Like the dialog, it
// collapses the blanks of the texts it checks and, for a legal-person preparer,
// puts the normalised fiscal code into cif_intocmit.
std::optional<Problem> CheckD394Input(DialogValues &values, const QDate &today);

} // namespace d394
