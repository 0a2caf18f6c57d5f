// How the billing forms reach the user: balloons on a control, Da/Nu questions, notices and
// the progress window. By default the frame's balloons, message form and progress window;
// tests put their own in.
#pragma once

#include "billing/DistributionChecks.h"

#include <QString>

#include <functional>
#include <vector>

class QBoxLayout;
class QComboBox;
class QDate;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace controls {
class TFadeButton;
class TNumericF;
} // namespace controls

namespace billing {

struct FormUi
{
    // A refusal shown on the offending control ("Problema !").
    std::function<void(QWidget *control, const QString &text)> problem;
    // A question with Da and Nu; true for Da.
    std::function<bool(QWidget *parent, const QString &title, const QString &text, MessageKind kind)> ask;
    // A notice with OK.
    std::function<void(QWidget *parent, const QString &title, const QString &text, MessageKind kind)> tell;
    // The progress of a long run: started with its maximum, stepped, stopped (maximum 0).
    std::function<void(int done, int maximum)> progress;

    // The frame's forms for every member not set.
    static FormUi withDefaults(FormUi ui);
    // The frame's progress window with its caption.
    static std::function<void(int done, int maximum)> DefaultProgress(const QString &caption);
};

// The large bold title line at the top of a form.
QLabel *TitleLine(QWidget *parent, const QString &text);

// What is typed into the edit turns upper case, the cursor staying where it was.
void UpperCaseEntry(QLineEdit *edit);

// The dialogs' edits, named for the tests that fill them.
controls::TNumericF *NumericEdit(QWidget *parent, const char *name, int integers, int decimals);
QDateEdit *DateEdit(QWidget *parent, const char *name);
// An editable combo keeping at most width characters, upper case when asked.
QComboBox *EditableCombo(QWidget *parent, const char *name, int width, bool upper);
// A command button of a list form.
controls::TFadeButton *CommandButton(QWidget *parent, const char *caption, int minimumWidth = 150);

// The "Memoreaza" and "Renunt" row at the foot of a dialog: "Renunt" closes it, "Memoreaza" is
// returned for its caller to connect.
controls::TFadeButton *SaveCancelRow(QDialog *dialog, QBoxLayout *layout);

// Enter in one of the fields moves on to the next, as Tab does; in the last one it runs onLast
// (the dialog's "Memoreaza"), or moves on as well when onLast is empty.
void EnterTab(const std::vector<QWidget *> &fields, std::function<void()> onLast = {});
// The same with the field on which Enter runs onPress named: Enter in the fields after it moves on.
void EnterTab(const std::vector<QWidget *> &fields, QWidget *pressing, std::function<void()> onPress);

} // namespace billing
