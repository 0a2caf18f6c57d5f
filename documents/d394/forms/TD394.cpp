/*
 * Shows the declaration's dialog and drives a run from it. Execute loads the settings into the
 * controls and waits until MemoButClick accepts checked input or the user gives up, then saves the
 * values and calls Run, which asks for a folder and has WriteD394Folder fill it. Values and
 * setValues carry the data between the controls and StoredValues. Questions, messages and the
 * folder choice go through function members that the constructor sets.
 */
#include "documents/d394/forms/TD394.h"

#include "controls/TBlockProgressBar.h"
#include "controls/TCNPEdit.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "documents/d394/XmlWriter.h"
#include "frame/forms/Balloons.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderTree.h"
#include "platform/system/Shell.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace d394 {

namespace {

// An edit whose typed letters become capitals.
QLineEdit *upperEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    // textEdited comes from the user's edits and not from setText, so the replacement below does
    // not call this again, and texts put in by setValues keep their case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText sends the cursor to the end; without putting it back, a letter typed in the
            // middle of a word would throw the user out of place.
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
    return edit;
}

// digits sets both the length of the text and the mask, so the two agree.
controls::TNumericF *numericEdit(QWidget *parent, const char *name, int digits)
{
    auto *edit = new controls::TNumericF(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(digits);
    edit->SetMaskInt(digits);
    edit->SetMaskZec(0);
    edit->setText(QStringLiteral("0"));
    return edit;
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

} // namespace

// Keeps today, so that the year list and the check that the period is over go by the same day.
TD394::TD394(frame::SettingsStore &store, const QDate &today, QWidget *parent)
    : QDialog(parent), m_store(store), m_today(today)
{
    setWindowTitle(QStringLiteral("Declaratia 394 - TVA"));
    // The order must stay that of DeclarationType, since the list's index is cast to it.
    Tip_D394 = list(this, "Tip_D394", {"LUNARA", "TRIMESTRIALA", "SEMESTRIALA", "ANUALA"});
    QStringList months;
    // Item 0 is "01", hence the + 1 wherever a month is made from the index.
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    Luna = list(this, "Luna", months);
    // The second year is needed early in the year: on 15.01.2026 the December just ended is
    // reached through 2025.
    An = list(this, "An", {QString::number(today.year()), QString::number(today.year() - 1)});
    CUI = numericEdit(this, "CUI", 10);
    Caen = numericEdit(this, "Caen", 4);
    Den = upperEdit(this, "Den", 200);
    Adresa = upperEdit(this, "Adresa", 250);
    Telefon = upperEdit(this, "Telefon", 15);
    DenR = upperEdit(this, "DenR", 200);
    Functie_reprez = upperEdit(this, "Functie_reprez", 100);
    adresaR = upperEdit(this, "adresaR", 250);
    tip_intocmit = new QCheckBox(QStringLiteral("Persoana juridica"), this);
    tip_intocmit->setObjectName(QStringLiteral("tip_intocmit"));
    den_intocmit = upperEdit(this, "den_intocmit", 75);
    cif_intocmit = new controls::TCNPEdit(this);
    cif_intocmit->setObjectName(QStringLiteral("cif_intocmit"));
    // A CNP has 13 digits; the same edit takes the fiscal code of a legal person.
    cif_intocmit->setMaxLength(13);
    cif_intocmit->SetAcceptGol(false);
    calitate_intocmit = upperEdit(this, "calitate_intocmit", 75);
    MemoBut = new controls::TFadeButton(this);
    MemoBut->SetCaption(QStringLiteral("Creaza Declaratia"));
    CancelBut = new controls::TFadeButton(this);
    CancelBut->SetCaption(QStringLiteral("Renunt"));

    for (QLineEdit *edit : {static_cast<QLineEdit *>(Den), Adresa, DenR, Functie_reprez, adresaR,
                            den_intocmit, calitate_intocmit})
        edit->setMinimumWidth(320);
    for (controls::TFadeButton *button : {MemoBut, CancelBut})
        button->setMinimumSize(140, 28);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Tip raportare"), Tip_D394);
    auto *period = new QGroupBox(QStringLiteral("Perioada de raportare"), this);
    auto *periodRow = new QHBoxLayout(period);
    periodRow->addWidget(new QLabel(QStringLiteral("Luna"), period));
    periodRow->addWidget(Luna);
    periodRow->addWidget(new QLabel(QStringLiteral("Anul"), period));
    periodRow->addWidget(An);
    periodRow->addStretch();
    top->addRow(period);
    top->addRow(QStringLiteral("Cod fiscal (C.U.I.)"), CUI);
    top->addRow(QStringLiteral("Cod C.A.E.N. activitate"), Caen);
    top->addRow(QStringLiteral("Denumire sau nume si prenume"), Den);
    top->addRow(QStringLiteral("Adresa domiciliului fiscal"), Adresa);
    top->addRow(QStringLiteral("Telefon domiciliu fiscal"), Telefon);
    layout->addLayout(top);
    auto *reprez = new QGroupBox(QStringLiteral("Reprezentant"), this);
    auto *reprezForm = new QFormLayout(reprez);
    reprezForm->addRow(QStringLiteral("Nume si prenume (denumire)"), DenR);
    reprezForm->addRow(QStringLiteral("Functia (calitatea)"), Functie_reprez);
    reprezForm->addRow(QStringLiteral("Adresa"), adresaR);
    layout->addWidget(reprez);
    auto *intocmit = new QGroupBox(QStringLiteral("Intocmit"), this);
    auto *intocmitForm = new QFormLayout(intocmit);
    intocmitForm->addRow(tip_intocmit);
    intocmitForm->addRow(QStringLiteral("Nume si prenume (denumire)"), den_intocmit);
    intocmitForm->addRow(QStringLiteral("C.I.F. / CNP"), cif_intocmit);
    intocmitForm->addRow(QStringLiteral("Calitate"), calitate_intocmit);
    layout->addWidget(intocmit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MemoBut);
    buttons->addWidget(CancelBut);
    layout->addLayout(buttons);

    // The order on the screen from top to bottom. Enter follows it too, through focusNextChild in
    // keyPressEvent.
    QWidget *order[] = {Tip_D394, Luna,         An,           CUI,          Caen,
                        Den,      Adresa,       Telefon,      DenR,         Functie_reprez,
                        adresaR,  tip_intocmit, den_intocmit, cif_intocmit, calitate_intocmit,
                        MemoBut,  CancelBut};
    // setTabOrder links two widgets at a time, so the 17 are chained in 16 steps.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(MemoBut, &QAbstractButton::clicked, this, &TD394::MemoButClick);
    connect(CancelBut, &QAbstractButton::clicked, this, &QDialog::reject);
    // Held by the lambda through a shared pointer, so the balloons outlive the constructor.
    auto balloons = std::make_shared<frame::Balloons>();
    problem = [balloons](QWidget *control, const QString &text) {
        balloons->ShowProblem(text, control);
        if (control)
            control->setFocus();
    };
    chooseFolder = [this] {
        return platform::chooseFolder(this, QStringLiteral("Unde punem Declaratia 394?"));
    };
    // An answer other than mrYes counts as a refusal, and the existing folder is then left alone.
    askReplace = [this](const QString &text) {
        frame::TErori erori(this);
        return erori.Mesaj(QStringLiteral("Export D394"), text, frame::mkWarning,
                           frame::mbDa | frame::mbNu) == frame::mrYes;
    };
    tell = [this](const QString &title, const QString &text, bool error) {
        frame::TErori erori(this);
        erori.Mesaj(title, text, error ? frame::mkError : frame::mkInformation, frame::mbOK);
    };
}

// The year is chosen by anIndex; s.values.An is not used, as loaded settings leave it empty.
void TD394::setValues(const StoredValues &s)
{
    Tip_D394->setCurrentIndex(s.values.Tip_D394);
    Luna->setCurrentIndex(s.values.Luna);
    An->setCurrentIndex(s.anIndex);
    CUI->setText(s.values.CUI);
    Caen->setText(s.values.Caen);
    Den->setText(s.values.Den);
    Adresa->setText(s.values.Adresa);
    Telefon->setText(s.values.Telefon);
    DenR->setText(s.values.DenR);
    Functie_reprez->setText(s.values.Functie_reprez);
    adresaR->setText(s.values.adresaR);
    tip_intocmit->setChecked(s.values.tip_intocmit);
    den_intocmit->setText(s.values.den_intocmit);
    cif_intocmit->setText(s.values.cif_intocmit);
    calitate_intocmit->setText(s.values.calitate_intocmit);
}

void TD394::LoadSettings()
{
    setValues(LoadD394Settings(m_store));
}

void TD394::SaveSettings()
{
    SaveD394Settings(m_store, Values());
}

// Here values.An is filled with the year shown, which the checks and DeclarantOf need as text,
// while anIndex is what gets saved.
StoredValues TD394::Values() const
{
    StoredValues s;
    s.values.Tip_D394 = Tip_D394->currentIndex();
    s.values.Luna = Luna->currentIndex();
    s.values.An = An->currentText();
    s.anIndex = An->currentIndex();
    s.values.CUI = CUI->text();
    s.values.Caen = Caen->text();
    s.values.Den = Den->text();
    s.values.Adresa = Adresa->text();
    s.values.Telefon = Telefon->text();
    s.values.DenR = DenR->text();
    s.values.Functie_reprez = Functie_reprez->text();
    s.values.adresaR = adresaR->text();
    s.values.tip_intocmit = tip_intocmit->isChecked();
    s.values.den_intocmit = den_intocmit->text();
    s.values.cif_intocmit = cif_intocmit->text();
    s.values.calitate_intocmit = calitate_intocmit->text();
    return s;
}

// Reads the controls afresh. After an accepted dialog they hold the checked texts, because
// MemoButClick put them back.
Declarant TD394::DeclarantValues() const
{
    return DeclarantOf(Values().values);
}

// The names are the object names given in the constructor and must match those CheckD394Input
// reports. The search goes through nested children, so controls moved into the group boxes are
// found as well; a name without a match gives null.
QWidget *TD394::control(const QString &name) const
{
    return findChild<QWidget *>(name);
}

void TD394::MemoButClick()
{
    StoredValues s = Values();
    const auto failed = CheckD394Input(s.values, m_today);
    // The checks collapse the texts they pass and normalise the preparer's code:
    // the controls show what was checked.
    setValues(s);
    // The dialog stays open on the control at fault, and the next click checks everything again
    // from the start.
    if (failed) {
        problem(control(failed->control), failed->message);
        return;
    }
    // Execute reads this once exec returns; leaving by CancelBut or Escape does not set it.
    Accepted = true;
    accept();
}

// Nothing is saved when the dialog is given up. Accepted values are saved before the run, so they
// are kept even if no folder is chosen or the run fails.
void TD394::Execute(platform::Database &db, const SalesSource &sales)
{
    // Cleared first, since a second Execute on the same dialog would otherwise still see the
    // earlier acceptance.
    Accepted = false;
    LoadSettings();
    Tip_D394->setFocus();
    exec();
    if (!Accepted)
        return;
    SaveSettings();
    Run(db, sales);
}

// Expects values that have passed CheckD394Input: the year is converted and the period worked out
// without a further check.
void TD394::Run(platform::Database &db, const SalesSource &sales)
{
    const StoredValues s = Values();
    const Period period = D394Period(s.values.Tip_D394, s.values.Luna, An->currentText().toInt());
    const QString chosen = chooseFolder();
    // No folder chosen ends the run without a message.
    if (chosen.isEmpty())
        return;
    // The declaration gets its own subfolder: choosing "D:/Acte/" gives "D:/Acte/Decl394ANAF". The
    // question below is about that subfolder, not the chosen one.
    const QString folder = OutputFolder(chosen);
    if (QFileInfo::exists(folder)) {
        const QString question = QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(folder) +
                                 QStringLiteral(" exista!\rIl inlocuim?");
        if (!askReplace(question))
            return;
        // The earlier folder is replaced only by a whole new one, at the end of the run.
        if (!platform::isSafeTreePath(folder)) {
            tell(QStringLiteral("Declaratia 394"), QStringLiteral("Nu pot sterge ") + folder, true);
            return;
        }
        // Lets waiting repaints through, such as the area under the closed question, before the
        // work holds up the event loop.
        QApplication::processEvents();
    }

    // Stopped on every way out, so that the interface is never left disabled.
    frame::TContor contor;
    contor.Descr()->setText(QStringLiteral("Creez XML-ul..."));
    // Must equal the number of steps made after the folder is written.
    contor.Bar()->SetMaximum(5);
    contor.Start();
    // Covers an exception out of the run as well. The explicit Stop calls below come earlier, to
    // end the progress display before a message opens, so on those paths Stop is called twice and
    // has to allow it.
    struct StopGuard
    {
        frame::TContor &contor;
        ~StopGuard() { contor.Stop(); }
    } guard{contor};

    QString error;
    if (!WriteD394Folder(db, period, sales, DeclarantValues(), folder, &error)) {
        contor.Stop();
        tell(QStringLiteral("Declaratia 394"), error, true);
        return;
    }
    // The bar does not follow the work: it is filled in one go once the new folder is in place.
    for (int step = 0; step < 5; ++step)
        contor.Step();
    contor.Stop();
    tell(QStringLiteral("Declaratia 394"), ValidateMessage(), false);
    // Reached on success alone; it puts D394.xml before the user for the validation the message
    // has just asked for.
    platform::openWithDefaultApp(folder);
}

// Escape gives up the dialog. Enter moves to the next control as Tab does, so the form can be
// filled without leaving the keyboard's main keys; on the two buttons it is passed on to QDialog
// instead.
void TD394::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != MemoBut &&
        focusWidget() != CancelBut) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace d394
