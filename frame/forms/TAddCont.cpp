/*
 * Edits the list of bank accounts and changes the administrator password. The add and change
 * buttons open the one IBAN dialog and read the number and bank back from its fields; the change
 * then runs on a copy of the list, and the combo box is refilled only when that succeeds.
 * Refilling also writes the selected account into the shared administration settings, so the
 * selection on screen and the payment account stay the same. The password panel passes both typed
 * texts on and turns the result into a message or a balloon.
 */
#include "frame/forms/TAddCont.h"
#include "frame/core/ErrorText.h"

#include "controls/Colors.h"
#include "frame/core/AdminPassword.h"
#include "frame/core/BankAccounts.h"
#include "frame/core/Checks.h"
#include "frame/forms/Frame.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace frame {

namespace {

// The leading carriage return becomes a line break in the message form and pushes the text one
// line down.
const QString Duplicate = QStringLiteral("\rContul IBAN exista deja in lista!");

// Covers both the main Enter key and the one on the numeric keypad, which Qt reports as different
// keys.
bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TAddCont::TAddCont(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Conturi IBAN"));
    setFixedSize(395, 219);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, controls::toQColor(6967360));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    auto *label1 = new QLabel(QStringLiteral("Cont IBAN"), this);
    auto *label2 = new QLabel(QStringLiteral("(fara spatii !)"), this);
    Cont = new QLineEdit(this);
    Cont->setMaxLength(24);
    Cont->installEventFilter(this);
    Banca = new QLabel(this);
    Banca->setFixedSize(321, 49);
    Banca->setWordWrap(true);
    MemoBut = new QPushButton(QStringLiteral("&Memoreaza"), this);
    CloseBut = new QPushButton(QStringLiteral("&Renunt"), this);
    // Execute takes 1 alone as consent: 2 from the other button and the 0 QDialog gives for Esc or
    // the close box both count as giving up.
    connect(MemoBut, &QPushButton::clicked, this, [this] { done(1); });
    connect(CloseBut, &QPushButton::clicked, this, [this] { done(2); });
    // textEdited comes only from the user's typing, so the setText below does not call this
    // handler again. It does move the cursor to the end, hence the saved position: without it, a
    // letter typed in the middle would throw the cursor out of place.
    connect(Cont, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = Cont->cursorPosition();
        Cont->setText(text.toUpper());
        Cont->setCursorPosition(at);
    });
    // Unlike textEdited, textChanged also follows setText and clear, so the bank and the button
    // keep up with texts the program puts in.
    connect(Cont, &QLineEdit::textChanged, this, &TAddCont::ContChange);

    auto *grid = new QGridLayout;
    grid->addWidget(label1, 0, 0);
    grid->addWidget(Cont, 0, 1);
    grid->addWidget(label2, 1, 1);
    grid->addWidget(Banca, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    // No signal has fired yet; this sets the bank text and the button for the empty field.
    ContChange();
}

bool TAddCont::Execute()
{
    Cont->setFocus();
    if (exec() != 1)
        return false;
    // If blanks are removed, textChanged runs ContChange once more, so Banca belongs to the number
    // the caller reads.
    Cont->setText(Cont->text().remove(QChar(' ')));
    return true;
}

// Checks a local copy of the text and sets both the message and the button from that one result.
// The disabled button is what keeps an incorrect number from being stored, by mouse or by Enter.
void TAddCont::ContChange()
{
    QString iban = Cont->text();
    QString bank;
    const bool valid = CheckIBAN(iban, bank);
    Banca->setStyleSheet(
        QStringLiteral("background: transparent; color: %1;").arg(valid ? "#ffffff" : "#ffff00"));
    Banca->setText(valid ? bank : QStringLiteral("Cont incorect !"));
    MemoBut->setEnabled(valid);
}

bool TAddCont::eventFilter(QObject *watched, QEvent *event)
{
    // The IBAN is the dialog's only field: Enter on it stores a valid one, as Enter on the last
    // field presses a dialog's button; an invalid one keeps the focus, for it to be mended.
    if (watched == Cont && isEnter(event)) {
        if (MemoBut->isEnabled())
            MemoBut->click();
        // Swallowed even when nothing was stored; otherwise the key would go on to QDialog, which
        // presses its default button on Enter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

AccountsPanel::AccountsPanel(Frame &frame, QWidget *parent) : QWidget(parent), m_frame(frame)
{
    auto *box = new QGroupBox(QStringLiteral("Conturi Banci"), this);
    // The controls are made without a parent; the layout of the group box adopts them when they
    // are added below.
    Cont = new QComboBox;
    Cont->setEditable(false);
    Cont->setMinimumContentsLength(24);
    Banca = new QLabel;
    AddContB = new QPushButton(QStringLiteral("Adauga Cont"));
    EditContB = new QPushButton(QStringLiteral("Modifica Cont"));
    DelContB = new QPushButton(QStringLiteral("Sterge Cont"));
    Dialog = new TAddCont(this);
    connect(Cont, &QComboBox::currentIndexChanged, this, &AccountsPanel::ContChange);
    connect(AddContB, &QPushButton::clicked, this, &AccountsPanel::AddContBClick);
    connect(EditContB, &QPushButton::clicked, this, &AccountsPanel::EditContBClick);
    connect(DelContB, &QPushButton::clicked, this, &AccountsPanel::DelContBClick);
    auto *grid = new QGridLayout(box);
    grid->addWidget(Cont, 0, 0, 1, 3);
    grid->addWidget(Banca, 1, 0, 1, 3);
    grid->addWidget(AddContB, 2, 0);
    grid->addWidget(EditContB, 2, 1);
    grid->addWidget(DelContB, 2, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    // The list is still empty, so change and delete start disabled.
    UpdateAccountButtons();
}

QStringList AccountsPanel::listed() const
{
    QStringList out;
    for (int i = 0; i < Cont->count(); ++i)
        out << Cont->itemText(i);
    return out;
}

// Refills the list and makes the selection the payment account. An account that is not listed
// falls back to the first one: with A, B, C, selecting B gives index 1, an unknown account 0, and
// an empty list -1.
void AccountsPanel::show(const QStringList &accounts, const QString &selected)
{
    // Clearing and filling would otherwise run ContChange at each change of index and overwrite
    // the account in the settings, the very one LoadAccounts passes as selected. The block lasts
    // to the end of the method.
    const QSignalBlocker quiet(Cont);
    Cont->clear();
    Cont->addItems(accounts);
    const int at = accounts.indexOf(selected);
    Cont->setCurrentIndex(at >= 0 ? at : (accounts.isEmpty() ? -1 : 0));
    QCoreApplication::processEvents();
    UpdateAccountButtons();
    // Called by hand, since the blocked combo box did not report the new selection.
    ContChange();
}

void AccountsPanel::engineError(const std::exception &e)
{
    m_frame.Erori().Mesaj(QStringLiteral("Ixo"), frame::ErrorText(e), mkError, mbOK);
}

// Needs the shared services to exist: it dereferences them, while ContChange tests for null.
void AccountsPanel::LoadAccounts()
{
    try {
        // The account chosen earlier in the run stays chosen while it is listed.
        show(ReadAccounts(*m_frame.services()), m_frame.services()->admin().Cont);
    } catch (const std::exception &e) {
        engineError(e);
    }
}

void AccountsPanel::UpdateAccountButtons()
{
    EditContB->setEnabled(Cont->count() > 0);
    DelContB->setEnabled(Cont->count() > 0);
}

void AccountsPanel::ContChange()
{
    // The selected account is the payment account from now on.
    if (Services *services = m_frame.services())
        services->admin().Cont = Cont->currentText();
    QString iban = Cont->currentText();
    QString bank;
    CheckIBAN(iban, bank);
    Banca->setText(bank);
}

// The change gets a copy of the list, so a duplicate or an exception leaves the combo box as it
// was. Any result other than Duplicate counts as stored; the new IBAN is then selected and so
// becomes the payment account.
void AccountsPanel::store(const std::function<AccountChange(QStringList &)> &change, const QString &iban)
{
    QStringList accounts = listed();
    try {
        if (change(accounts) == AccountChange::Duplicate) {
            m_frame.Erori().Mesaj(QStringLiteral("Adaugare IBAN"), Duplicate, mkError, mbOK);
            return;
        }
    } catch (const std::exception &e) {
        engineError(e);
        return;
    }
    show(accounts, iban);
}

void AccountsPanel::AddContBClick()
{
    // The dialog is reused and still holds the previous number.
    Dialog->Cont->clear();
    if (!Dialog->Execute())
        return;
    const QString iban = Dialog->Cont->text();
    store(
        [&](QStringList &accounts) {
            return AddAccount(*m_frame.services(), accounts, iban, Dialog->Banca->text());
        },
        iban);
}

void AccountsPanel::EditContBClick()
{
    // Kept apart from the dialog's text, because the change needs the old number to find the entry
    // and the new one to replace it.
    const QString selected = Cont->currentText();
    Dialog->Cont->setText(selected);
    // setText emits nothing when the field already holds the same number, so the check is run
    // explicitly.
    Dialog->ContChange();
    if (!Dialog->Execute())
        return;
    const QString iban = Dialog->Cont->text();
    store(
        [&](QStringList &accounts) {
            return EditAccount(*m_frame.services(), accounts, selected, iban, Dialog->Banca->text());
        },
        iban);
}

void AccountsPanel::DelContBClick()
{
    const QString selected = Cont->currentText();
    // Esc and the close box answer mrCancel, so comparing with mrYes deletes only on a clear Da.
    if (m_frame.Erori().Mesaj(QStringLiteral("Stergere IBAN"),
                              QStringLiteral("\r Doriti sa stergeti contul ") + selected +
                                  QStringLiteral(" ?"),
                              mkConfirmation, mbDa | mbNu) != mrYes)
        return;
    QStringList accounts = listed();
    try {
        DeleteAccount(*m_frame.services(), accounts, selected);
    } catch (const std::exception &e) {
        engineError(e);
        return;
    }
    // The null selection matches no account number, so the first remaining account becomes the
    // payment account.
    show(accounts, QString());
}

PasswordPanel::PasswordPanel(Frame &frame, QWidget *parent) : QWidget(parent), m_frame(frame)
{
    auto *box = new QGroupBox(QStringLiteral(" Schimbare parola  "), this);
    Edit1 = new QLineEdit;
    Edit2 = new QLineEdit;
    for (QLineEdit *edit : {Edit1, Edit2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(32);
        edit->installEventFilter(this);
    }
    BitBtn1 = new QPushButton(QStringLiteral("&Schimba parola"));
    connect(BitBtn1, &QPushButton::clicked, this, &PasswordPanel::BitBtn1Click);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Parola noua")), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Inca odata")), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(BitBtn1, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

// The filter is installed on the two fields alone, so an Enter not from Edit1 comes from Edit2.
// The first moves on to the repeated password, the second presses the button.
bool PasswordPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event)) {
        if (watched == Edit1)
            Edit2->setFocus();
        else
            BitBtn1->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PasswordPanel::BitBtn1Click()
{
    // Handed over as a callback, so the question appears only if ChangePassword asks it;
    // everything but Da counts as a refusal.
    auto confirm = [this] {
        return m_frame.Erori().Mesaj(
                   QStringLiteral("Eroare la completare"),
                   QStringLiteral("ATENTIE !\r\nDoriti sa dezactivati parola de administrator?"), mkWarning,
                   mbDa | mbNu) == mrYes;
    };
    QChar bad;
    PasswordChange result;
    try {
        result = ChangePassword(m_frame.services()->settings(), Edit1->text(), Edit2->text(), confirm, &bad);
    } catch (const std::exception &e) {
        m_frame.Erori().Mesaj(QStringLiteral("Ixo"), frame::ErrorText(e), mkError, mbOK);
        return;
    }
    switch (result) {
    case PasswordChange::Mismatch:
        m_frame.Erori().Mesaj(QStringLiteral("Eroare la completare"),
                              QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"),
                              mkError, mbOK);
        // Mesaj has already beeped before showing an error; this is a further beep once the
        // message is closed. It goes through the same replaceable function, with the system beep
        // when none is set.
        if (m_frame.Erori().beep)
            m_frame.Erori().beep();
        else
            QApplication::beep();
        break;
    case PasswordChange::Unencodable:
        // The balloon names the character that ChangePassword left in bad and points at the first
        // field; the typed texts stay for correction.
        m_frame.Hints().ShowProblem(
            QStringLiteral("Parola nu poate contine caracterul \"") + bad + QStringLiteral("\"!"), Edit1);
        break;
    case PasswordChange::Changed:
        m_frame.Erori().Mesaj(QStringLiteral("Confirmare"),
                              QStringLiteral("Parola a fost schimbata cu succes!"), mkInformation, mbOK);
        // Cleared only after a successful change, so a mismatch leaves both texts in place.
        Edit1->clear();
        Edit2->clear();
        break;
    case PasswordChange::Removed:
    case PasswordChange::Kept: break;
    }
}

} // namespace frame
