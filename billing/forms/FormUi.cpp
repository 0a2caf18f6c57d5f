/*
 * Supplies the billing dialogs with their ways of speaking to the user and with ready-made
 * controls. FormUi holds replaceable functions; withDefaults fills the empty ones, and their state
 * (the balloons, the progress window) lives inside the functions themselves, so it lasts as long
 * as some copy of them does. The builders below give each control its parent as owner and set
 * names, length limits and upper case in one place. EnterTab, called once the fields exist, puts
 * one event filter on all of them to turn Enter into Tab or into a given action.
 */
#include "billing/forms/FormUi.h"

#include "controls/DateField.h"
#include "controls/TBlockProgressBar.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "frame/forms/Balloons.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <memory>

namespace billing {

FormUi FormUi::withDefaults(FormUi ui)
{
    if (!ui.problem) {
        // The function shares ownership of the balloons, so they outlive this call and every copy
        // of the FormUi shows its problems through the same object.
        auto balloons = std::make_shared<frame::Balloons>();
        ui.problem = [balloons](QWidget *control, const QString &text) {
            balloons->ShowProblem(text, control);
            if (control)
                control->setFocus();
        };
    }
    if (!ui.ask)
        ui.ask = [](QWidget *parent, const QString &title, const QString &text, MessageKind kind) {
            // Only the Da button gives true; any other result of the message form counts as a no.
            frame::TErori erori(parent);
            return erori.Mesaj(title, text, static_cast<std::uint8_t>(kind), frame::mbDa | frame::mbNu) ==
                   frame::mrYes;
        };
    if (!ui.tell)
        ui.tell = [](QWidget *parent, const QString &title, const QString &text, MessageKind kind) {
            frame::TErori erori(parent);
            erori.Mesaj(title, text, static_cast<std::uint8_t>(kind), frame::mbOK);
        };
    if (!ui.progress)
        ui.progress = DefaultProgress(QStringLiteral("Distribuire consum..."));
    return ui;
}

std::function<void(int done, int maximum)> FormUi::DefaultProgress(const QString &caption)
{
    // Made at the first run and gone with the form's hooks.
    auto contor = std::make_shared<std::unique_ptr<frame::TContor>>();
    // The calls must come in order: (0, 3) opens the window for three steps, each later call with
    // a maximum of 3 moves it one step whatever done says, and a maximum of 0 stops it.
    return [contor, caption](int done, int maximum) {
        // Tested before done, because a stopping call may carry a done of 0 as well and would
        // otherwise start the window again. Stopping before any start does nothing.
        if (maximum == 0) {
            if (*contor)
                (*contor)->Stop();
            return;
        }
        if (!*contor)
            *contor = std::make_unique<frame::TContor>();
        frame::TContor &window = **contor;
        if (done == 0) {
            window.Descr()->setText(caption);
            window.Bar()->SetMaximum(maximum);
            window.Bar()->SetPosition(0);
            window.Start();
        } else {
            window.Step();
        }
    };
}

QLabel *TitleLine(QWidget *parent, const QString &text)
{
    auto *title = new QLabel(text, parent);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    return title;
}

void UpperCaseEntry(QLineEdit *edit)
{
    // On the user's edits only: a text the program puts in keeps its case until then. A handler of
    // the change may let events run (the records screen's search does), so more may have been
    // typed by the time this runs: only the text as it stands is rewritten, and the cursor is
    // put back only when nothing came in meanwhile.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (edit->text() != text)
            return;
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // Read before setText, which moves the cursor to the end. setText does not emit
        // textEdited, so this handler does not call itself.
        const int at = edit->cursorPosition();
        edit->setText(upper);
        if (edit->text() == upper)
            edit->setCursorPosition(at);
    });
}

// A negative integers admits a sign, and its absolute value is the digit count: 8 and 2 allow 8 +
// 3 = 11 characters, -8 and 2 allow 12, and 12 and 0 allow 12 with no separator.
controls::TNumericF *NumericEdit(QWidget *parent, const char *name, int integers, int decimals)
{
    auto *edit = new controls::TNumericF(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetMaskInt(integers);
    edit->SetMaskZec(decimals);
    // Room for every digit the masks let through, the separator and the sign.
    edit->setMaxLength(std::abs(integers) + (decimals > 0 ? decimals + 1 : 0) + (integers < 0 ? 1 : 0));
    return edit;
}

QDateEdit *DateEdit(QWidget *parent, const char *name)
{
    auto *edit = new controls::DateField(QDate::currentDate(), parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QComboBox *EditableCombo(QWidget *parent, const char *name, int width, bool upper)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Without this, Enter would add the typed text to the combo's list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(width);
    if (upper)
        UpperCaseEntry(box->lineEdit());
    return box;
}

controls::TFadeButton *CommandButton(QWidget *parent, const char *caption, int minimumWidth)
{
    auto *b = new controls::TFadeButton(parent);
    b->SetCaption(QString::fromLatin1(caption));
    b->SetAlignment(Qt::AlignHCenter);
    b->setMinimumWidth(minimumWidth);
    return b;
}

controls::TFadeButton *SaveCancelRow(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    auto *save = new controls::TFadeButton(dialog);
    save->SetCaption(QStringLiteral("Memoreaza"));
    save->SetAlignment(Qt::AlignHCenter);
    auto *cancel = new controls::TFadeButton(dialog);
    cancel->SetCaption(QStringLiteral("Renunt"));
    cancel->SetAlignment(Qt::AlignHCenter);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Only the cancel button is wired here; until the caller connects the returned button,
    // clicking it does nothing.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    return save;
}

namespace {

class EnterFilter : public QObject
{
public:
    EnterFilter(QObject *parent, QWidget *last, std::function<void()> onLast)
        : QObject(parent), m_last(last), m_onLast(std::move(onLast))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // With an empty action the last field falls through to the Tab branch like the others.
        if (watched == m_last && m_onLast)
            m_onLast();
        else {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &tab);
        }
        // The key is consumed, so Enter does not go on to the dialog, where it could press a
        // default button.
        return true;
    }

private:
    QWidget *m_last;
    std::function<void()> m_onLast;
};

} // namespace

void EnterTab(const std::vector<QWidget *> &fields, std::function<void()> onLast)
{
    if (fields.empty())
        return;
    EnterTab(fields, fields.back(), std::move(onLast));
}

void EnterTab(const std::vector<QWidget *> &fields, QWidget *pressing, std::function<void()> onPress)
{
    if (fields.empty())
        return;
    // The filter belongs to the first field and is deleted with it; from then on the remaining
    // fields treat Enter in their own way. The pressing field is only compared by address, so it
    // may be null, and then every field moves on.
    auto *filter = new EnterFilter(fields.front(), pressing, std::move(onPress));
    for (QWidget *field : fields)
        field->installEventFilter(filter);
}

} // namespace billing
