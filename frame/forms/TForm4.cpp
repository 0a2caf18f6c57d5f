// The administration form.
#include "frame/forms/TForm4.h"

#include "frame/forms/TAddCont.h"

#include "controls/PathLabel.h"
#include "controls/TConvexButton.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "frame/core/StartupRules.h"
#include "frame/core/Templates.h"
#include "frame/forms/Frame.h"
#include "platform/system/FileCase.h"
#include "platform/system/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>

namespace frame {

namespace {

// Builds the administration dialog, fills its fields from the stored settings and writes the
// edited ones back. The constructor makes both tabs and the template menu; LoadSettings() rereads
// the settings and passes them to show(), while SaveIni() collects the fields through edited() and
// closes the dialog only when the save succeeds. ShowAdmin() runs the dialog and reloads
// afterwards, so edits that were not saved vanish from the fields. The template commands and the
// two folder settings act at once, without waiting for the save button. Loading, saving and these
// commands dereference the frame's services unchecked, so the frame must have them by then.
const QString Const = QStringLiteral("CONST");

// The templates the administrator may edit or put back; files in the data folder.
struct TemplateItem
{
    const char *menu;
    // A bare file name; templateFile() joins it to the data folder.
    const char *file;
    const char *flag; // set to "DA" when edited or reset here; empty for none
};
// The row number is the template's identity: the menu hands it to EditModele() and IniModele(),
// and row 0 is the one that switches to the VAT invoice. Another item placed first would get that
// switch instead.
const TemplateItem TemplateItems[] = {
    {"Model Factura", "ModelFact4.rtf", "MODFACT4"}, // "FacturaTVA4.xls" / "MODFACTTVA4" with VAT
    {"Model Chitanta", "ModelChitanta2.rtf", "MODCHIT2"},
    {"Model Chitanta alte incasari", "ModelChitantaD.rtf", ""},
    {"Model Registru de casa", "RC.xls", ""},
    {"Model Instiintare", "Instiintare.rtf", "MODINS"},
    {"Model Somatie", "Somatie.rtf", "MODSOM"},
    {"Model Titlu executoriu", "Titlu.rtf", "MODTIT"},
    {"Model Lista facturilor eliberate", "JurnalV.xls", ""},
    {"Model Lista Incasarilor", "ListaChit.xls", ""},
};

// Room for every digit the masks let through, the separator and the sign.
int typedLength(const controls::TNumericF *edit)
{
    // A negative integer mask counts its digits by absolute value and adds one place for the sign.
    // So masks 8 and 2 give 8 + 3 = 11 characters, -7 and 2 give 7 + 3 + 1 = 11, and 3 and 0 give
    // just 3.
    const int integerDigits = edit->MaskInt(), decimals = edit->MaskZec();
    return std::abs(integerDigits) + (decimals > 0 ? decimals + 1 : 0) + (integerDigits < 0 ? 1 : 0);
}

// The masks have to be set before the length, because typedLength() reads them back from the edit.
// The edit has no parent yet; the layout it is put in gives it one.
controls::TNumericF *numeric(int integerDigits, int decimals)
{
    auto *edit = new controls::TNumericF;
    edit->SetMaskInt(integerDigits);
    edit->SetMaskZec(decimals);
    edit->setMaxLength(typedLength(edit));
    edit->setMaximumWidth(90);
    return edit;
}

QLineEdit *text(int maxLength)
{
    auto *edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    return edit;
}

// Draws one standard icon twice into a single strip, since the button takes its normal and
// disabled looks from one image.
controls::TConvexButton *glyphButton(const QString &hint, QStyle::StandardPixmap glyph)
{
    auto *button = new controls::TConvexButton;
    button->setToolTip(hint);
    // Two frames side by side: the picture, and the one a disabled button shows.
    const QIcon icon = QApplication::style()->standardIcon(glyph);
    // The format needs an alpha channel for the transparent fill, and the fill itself is needed
    // because a new QImage starts with undefined pixels. Columns 0 to 15 hold the normal picture
    // and 16 to 31 the disabled one.
    QImage frames(32, 16, QImage::Format_ARGB32);
    frames.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on, so the drawing is
        // finished and the image is no longer being painted when SetGlyph() gets it.
        QPainter paint(&frames);
        paint.drawPixmap(0, 0, icon.pixmap(16, 16));
        paint.drawPixmap(16, 0, icon.pixmap(16, 16, QIcon::Disabled));
    }
    button->SetGlyph(frames);
    // Must agree with the strip's width: 32 pixels in two frames of 16.
    button->SetNumGlyphs(2);
    button->SetTransparent(true);
    button->SetColor(controls::clWhite);
    QPalette white = button->palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    white.setColor(QPalette::WindowText, Qt::white);
    button->setPalette(white);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(25, 25);
    return button;
}

// Text that does not parse as an amount, such as a half-typed one, yields a default Money rather
// than an error, so callers need no check of their own.
Money moneyOf(const QLineEdit *edit)
{
    return Money::fromText(edit->text()).value_or(Money());
}

// The cast drops the fraction instead of rounding: 30.7 becomes 30.
int wholeOf(const controls::TNumericF *edit)
{
    return static_cast<int>(edit->GetValue());
}

// A scroll area that asks for its page's whole size: the form is made as large as its pages want
// and the area scrolls only where the screen cannot hold that.
class WholePage : public QScrollArea
{
public:
    // QScrollArea's own hint is capped at a modest size, which would make the dialog open small
    // and scroll at once. The content's hint is used instead, widened by the frame on both sides;
    // without a content widget the usual hint stands.
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

// A stored text shown whole, however long: the edit's length limit is for typing.
void showStored(controls::TNumericF *edit, const QString &text)
{
    // The limit must be raised before the text is set, as QLineEdit cuts a text longer than its
    // limit. A threshold field normally takes 8 characters; a stored text of 12 raises that to 12,
    // and a later short one brings it back to 8. A cut text would reach edited() as if the user
    // had changed it.
    edit->setMaxLength(std::max(typedLength(edit), static_cast<int>(text.size())));
    edit->setText(text);
}

} // namespace

// Order matters here: the password panel exists before the settings tab is built, and both tabs
// exist before the size is taken from the layout and the Enter filter is installed on their
// fields.
TForm4::TForm4(Frame &frame, QWidget *parent) : QDialog(parent), m_frame(frame)
{
    setWindowTitle(QStringLiteral("Administrare"));
    resize(768, 580);
    // The folder handlers open their dialog through this callable and leave the program through
    // endApplication below, so replacing either one changes what those handlers do.
    chooseFolder = [](QWidget *owner, const QString &caption) {
        return platform::chooseFolder(owner, caption);
    };
    endApplication = [] { QCoreApplication::quit(); };

    PageControl1 = new QTabWidget;
    // Created before buildSettingsTab(), which places it in the left column; the filter loop at
    // the end also asks it which edits are its own.
    Password = new PasswordPanel(m_frame);
    // The tab order is relied on: ShowAdmin() opens index 0, and SaveIni() turns to index 1 to
    // show a faulty company field.
    PageControl1->addTab(buildSettingsTab(), QStringLiteral("  Setari  "));
    PageControl1->addTab(buildCompanyTab(), QStringLiteral("  Date Facturare  "));

    MBut1 = new controls::TFadeButton;
    MBut1->SetCaption(QStringLiteral("Salveaza si inchide"));
    MBut1->setFixedSize(150, 30);
    MBut1->SetAlignment(Qt::AlignHCenter);
    FadeButton2 = new controls::TFadeButton;
    FadeButton2->SetCaption(QStringLiteral("Renunt"));
    FadeButton2->setFixedSize(100, 30);
    FadeButton2->SetAlignment(Qt::AlignHCenter);
    // Saving closes the dialog from inside SaveIni() and only on success, so this button is not
    // tied to accept(); the other one rejects directly.
    connect(MBut1, &QAbstractButton::clicked, this, &TForm4::SaveIni);
    connect(FadeButton2, &QAbstractButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(MBut1);
    bottom->addWidget(FadeButton2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    // Larger than designed where the page needs it; the screen's fitting of dialogs brings it
    // back within a smaller screen, where the page scrolls.
    resize(size().expandedTo(sizeHint()));

    // The button that opens this menu looks up PopupMenu1 when clicked, so the menu may be built
    // after the tab holding that button.
    buildTemplateMenu();
    // The password's edits answer Enter themselves: the new password moves on, the repeated one
    // changes it.
    for (QWidget *w : findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) ||
             qobject_cast<QRadioButton *>(w)) &&
            !Password->isAncestorOf(w))
            w->installEventFilter(this);
}

// Creates the fields without parents; the layouts hand them to their group boxes, which then own
// them. Texts set here are starting values that show() replaces with the stored settings.
QWidget *TForm4::buildSettingsTab()
{
    auto *page = new QWidget;

    auto *water = new QGroupBox(QStringLiteral(" Consum apa "));
    DenumApa = text(60);
    DenumApa->setText(QStringLiteral("Taxa apa potabila"));
    CodApa = text(60);
    // Radio buttons with the same parent exclude one another. These three live in the water group
    // and the four sewerage ones in theirs, so a choice in one group leaves the other alone.
    PretFixC = new QRadioButton(QStringLiteral("Fix"));
    PretVarC = new QRadioButton(QStringLiteral("In trepte de consum"));
    PretOmV = new QRadioButton(QStringLiteral("Cu cota individuala"));
    PretUApa = numeric(8, 2);
    PageControl2 = new QStackedWidget;
    auto *steps = new QWidget;
    auto *stepGrid = new QGridLayout(steps);
    stepGrid->setContentsMargins(0, 0, 0, 0);
    // Three limits but four prices: row i pairs a limit with the price up to it, and the fourth
    // price applies above the third limit. With limits 5, 10 and 20, the last row's label names
    // 20.
    for (int i = 0; i < 3; ++i) {
        Prag[i] = numeric(8, 0);
        stepGrid->addWidget(new QLabel(QStringLiteral("Pana la")), i, 0);
        stepGrid->addWidget(Prag[i], i, 1);
        stepGrid->addWidget(new QLabel(QStringLiteral("mc    >>>")), i, 2);
    }
    for (int i = 0; i < 4; ++i) {
        Pret[i] = numeric(8, 2);
        stepGrid->addWidget(Pret[i], i, 3);
        stepGrid->addWidget(new QLabel(QStringLiteral("Lei/mc")), i, 4);
    }
    // Fills the place of the missing fourth limit, beside the fourth price; AutoCompletL() writes
    // its text.
    Label18 = new QLabel;
    stepGrid->addWidget(Label18, 3, 0, 1, 3);
    auto *perPerson = new QWidget;
    auto *personGrid = new QGridLayout(perPerson);
    personGrid->setContentsMargins(0, 0, 0, 0);
    // The first of these is the consumption limit per person, a whole number; the other two are
    // the prices up to it and above it, with two decimals.
    for (int i = 0; i < 3; ++i)
        Om[i] = numeric(8, i == 0 ? 0 : 2);
    Om[1]->SetMaskZec(2);
    personGrid->addWidget(new QLabel(QStringLiteral("Pana la")), 0, 0);
    personGrid->addWidget(Om[0], 0, 1);
    personGrid->addWidget(new QLabel(QStringLiteral("mc/om")), 0, 2);
    personGrid->addWidget(Om[1], 0, 3);
    personGrid->addWidget(new QLabel(QStringLiteral("Lei/mc")), 0, 4);
    Label25 = new QLabel;
    personGrid->addWidget(Label25, 1, 0, 1, 3);
    personGrid->addWidget(Om[2], 1, 3);
    personGrid->addWidget(new QLabel(QStringLiteral("Lei/mc")), 1, 4);
    // Page 0 holds the steps and page 1 the per-person prices; ShowTariffMode() selects them by
    // these numbers, so the order of the two additions must stay.
    PageControl2->addWidget(steps);
    PageControl2->addWidget(perPerson);
    PageControl2->setVisible(false);
    // clicked is emitted for the user's choice but not for setChecked(), which is why show() has
    // to call ShowTariffMode() itself after loading.
    for (QRadioButton *radio : {PretFixC, PretVarC, PretOmV})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { ShowTariffMode(radio); });
    // textChanged also follows setText(), so both labels keep up with typing and with loading
    // alike.
    connect(Prag[2], &QLineEdit::textChanged, this, &TForm4::AutoCompletL);
    connect(Om[0], &QLineEdit::textChanged, this, &TForm4::AutoCompletL);

    Penal = new QCheckBox(QStringLiteral("Se calculeaza penalitati incepand cu ziua"));
    ZiPen = numeric(3, 0);
    ZiPen->setText(QStringLiteral("30"));
    PenProc = numeric(2, 2);
    PenProc->setText(QStringLiteral("1"));
    PenPe = new QComboBox;
    // The order is part of the mapping: show() uses the enumerator's number as the index, and
    // edited() reads index 1 as PenaltyPeriod::Zi and anything else as Luna.
    PenPe->addItems({QStringLiteral("LUNA"), QStringLiteral("ZI")});

    auto *waterGrid = new QGridLayout(water);
    waterGrid->addWidget(new QLabel(QStringLiteral("Denumirea creantei")), 0, 0);
    waterGrid->addWidget(DenumApa, 0, 1, 1, 5);
    waterGrid->addWidget(new QLabel(QStringLiteral("Codul din clasif.bugetara")), 1, 0);
    waterGrid->addWidget(CodApa, 1, 1, 1, 5);
    waterGrid->addWidget(new QLabel(QStringLiteral("Pret unitar apa (lei / mc)")), 2, 0);
    waterGrid->addWidget(PretFixC, 2, 1);
    waterGrid->addWidget(PretUApa, 2, 2);
    waterGrid->addWidget(PretVarC, 3, 1, 1, 2);
    waterGrid->addWidget(PretOmV, 4, 1, 1, 2);
    waterGrid->addWidget(PageControl2, 5, 0, 1, 6);
    auto *penaltyRow = new QHBoxLayout;
    penaltyRow->addWidget(Penal);
    penaltyRow->addWidget(ZiPen);
    penaltyRow->addWidget(new QLabel(QStringLiteral("-a")));
    penaltyRow->addStretch();
    waterGrid->addLayout(penaltyRow, 6, 0, 1, 6);
    auto *penaltyValue = new QHBoxLayout;
    penaltyValue->addWidget(new QLabel(QStringLiteral("in valoare de")));
    penaltyValue->addWidget(PenProc);
    penaltyValue->addWidget(new QLabel(QStringLiteral("% pe")));
    penaltyValue->addWidget(PenPe);
    penaltyValue->addStretch();
    waterGrid->addLayout(penaltyValue, 7, 0, 1, 6);

    auto *sewer = new QGroupBox(QStringLiteral(" Consum canal "));
    DenumCanal = text(60);
    DenumCanal->setText(QStringLiteral("Taxa canal"));
    CodCanal = text(60);
    PretUC = numeric(8, 2);
    CanalMc = new QRadioButton(QStringLiteral("Lei / mc"));
    // Matches edited(), which falls back to SewerMode::Mc when none of the other three is checked.
    CanalMc->setChecked(true);
    CanalFix = new QRadioButton(QStringLiteral("Pret fix, indiferent de consum"));
    CanalPers = new QRadioButton(QStringLiteral("Lei / persoana"));
    CanalProc = new QRadioButton(QStringLiteral("Procent din Consumul de apa %"));
    ProcVal = numeric(4, 0);
    ProcVal->setText(QStringLiteral("100"));
    auto *sewerGrid = new QGridLayout(sewer);
    sewerGrid->addWidget(new QLabel(QStringLiteral("Denumirea creantei")), 0, 0);
    sewerGrid->addWidget(DenumCanal, 0, 1);
    sewerGrid->addWidget(new QLabel(QStringLiteral("Codul din clasif.bugetara")), 1, 0);
    sewerGrid->addWidget(CodCanal, 1, 1);
    sewerGrid->addWidget(new QLabel(QStringLiteral("Pret unitar canal ")), 2, 0);
    sewerGrid->addWidget(PretUC, 2, 1);
    sewerGrid->addWidget(CanalMc, 3, 0, 1, 2);
    sewerGrid->addWidget(CanalPers, 4, 0, 1, 2);
    sewerGrid->addWidget(CanalFix, 5, 0, 1, 2);
    sewerGrid->addWidget(CanalProc, 6, 0);
    sewerGrid->addWidget(ProcVal, 6, 1);

    auto *templates = new QGroupBox(QStringLiteral(" Modificare modele de listare "));
    auto *modelFactB = new controls::TFadeButton;
    modelFactB->SetCaption(QStringLiteral("Modele de listare"));
    modelFactB->setFixedSize(150, 28);
    modelFactB->SetAlignment(Qt::AlignHCenter);
    connect(modelFactB, &QAbstractButton::clicked, this, [this, modelFactB] {
        // The menu opens at the button's lower left corner, converted to screen coordinates.
        // popup() returns at once, and the chosen action arrives later through its own signal.
        PopupMenu1->popup(modelFactB->mapToGlobal(QPoint(0, modelFactB->height())));
    });
    (new QVBoxLayout(templates))->addWidget(modelFactB);

    auto *vat = new QGroupBox;
    CuTVA = new QCheckBox(QStringLiteral("Evidentiere TVA pe factura"));
    PenalRound = new QCheckBox(QStringLiteral("Penalitatile se rotunjesc la 1 leu"));
    auto *vatBox = new QVBoxLayout(vat);
    vatBox->addWidget(CuTVA);
    vatBox->addWidget(PenalRound);

    auto *subscription = new QGroupBox(QStringLiteral(" Abonament lunar "));
    AbDA = new QCheckBox(QStringLiteral("Se percepe abonament lunar in valoare de"));
    // The negative mask leaves a place for a sign, unlike the other amounts on this page.
    AbVal = numeric(-7, 2);
    AbonamentNume = text(60);
    auto *subscriptionGrid = new QGridLayout(subscription);
    subscriptionGrid->addWidget(AbDA, 0, 0, 1, 3);
    subscriptionGrid->addWidget(AbVal, 1, 1);
    subscriptionGrid->addWidget(new QLabel(QStringLiteral("Lei / luna")), 1, 2);
    subscriptionGrid->addWidget(new QLabel(QStringLiteral("Denumirea abonamentului")), 2, 0);
    subscriptionGrid->addWidget(AbonamentNume, 2, 1, 1, 2);

    // A long folder is cut in its middle rather than widening the form: its own name stays in sight.
    CaleSalvari = new controls::PathLabel(QStringLiteral("-"));
    ConvexButton6 = glyphButton(QStringLiteral("Alege calea salvarilor automate."), QStyle::SP_DirOpenIcon);
    ConvexButton5 = glyphButton(QStringLiteral("Anuleaza salvarea automata."), QStyle::SP_DialogCancelButton);
    CaleServer = new controls::PathLabel(QStringLiteral("-"));
    ModiCaleB = glyphButton(QStringLiteral("Modificare cale server."), QStyle::SP_DriveNetIcon);
    DelCaleB =
        glyphButton(QStringLiteral("Stergere cale server. Lucru local."), QStyle::SP_DialogCancelButton);
    // These four buttons store their change as soon as it is confirmed. edited() does not read the
    // two path labels, so a changed label alone has no effect on what the save button writes.
    connect(ConvexButton6, &QAbstractButton::clicked, this, &TForm4::SetAutoSave);
    connect(ConvexButton5, &QAbstractButton::clicked, this, &TForm4::DelAutoSave);
    connect(ModiCaleB, &QAbstractButton::clicked, this, &TForm4::ModiCaleBClick);
    connect(DelCaleB, &QAbstractButton::clicked, this, &TForm4::DelCaleBClick);
    auto *folders = new QGridLayout;
    auto *backupCaption = new QLabel(QStringLiteral("Copie de siguranta automata la inchiderea programului"));
    backupCaption->setWordWrap(true);
    folders->addWidget(backupCaption, 0, 0, 1, 4);
    folders->addWidget(new QLabel(QStringLiteral("Cale salvari: ")), 1, 0);
    folders->addWidget(CaleSalvari, 1, 1);
    folders->addWidget(ConvexButton6, 1, 2);
    folders->addWidget(ConvexButton5, 1, 3);
    folders->addWidget(new QLabel(QStringLiteral("Lucru in retea: Cale Server:")), 2, 0);
    folders->addWidget(CaleServer, 2, 1);
    folders->addWidget(ModiCaleB, 2, 2);
    folders->addWidget(DelCaleB, 2, 3);
    folders->setColumnStretch(1, 1);

    // Two columns, so that the steps of the water price show within the form's size: the water and
    // the sewerage on the left, the rest on the right. The steps keep their room while hidden, so
    // the form keeps its size whichever price is chosen.
    QSizePolicy keep = PageControl2->sizePolicy();
    // Without this, hiding the steps would collapse their row and the fields below would jump
    // whenever the tariff changed.
    keep.setRetainSizeWhenHidden(true);
    PageControl2->setSizePolicy(keep);
    // Takes over the stack's whole size policy, not just the retained room; the maximum width set
    // in numeric() still bounds the edit.
    PretUApa->setSizePolicy(keep);
    auto *left = new QVBoxLayout;
    left->addWidget(water);
    left->addWidget(Password);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(sewer);
    right->addWidget(subscription);
    // The templates' button and the two check boxes side by side, so that the folders stand in
    // the column's sight too.
    auto *smallGroups = new QHBoxLayout;
    smallGroups->addWidget(templates);
    smallGroups->addWidget(vat, 1);
    right->addLayout(smallGroups);
    right->addLayout(folders);
    right->addStretch();
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(4, 4, 4, 4);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    // The page scrolls rather than grow the form past a small screen; on the usual screens the
    // form takes the page's whole height (see the constructor).
    auto *scroll = new WholePage;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content stretch with the dialog, so the two columns share any extra width;
    // otherwise it would stay at its own size in a corner.
    scroll->setWidgetResizable(true);

    // Comes after the content has its layout: QScrollArea expects the layout to be in place when
    // it receives the widget, which it then owns.
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return page;
}

// The edits limit just the length here. The company data are judged during the save, whose outcome
// names the field at fault.
QWidget *TForm4::buildCompanyTab()
{
    auto *page = new QWidget;
    auto *box = new QGroupBox(QStringLiteral("Date pentru Facturare"));
    DenumSoc = text(100);
    CodFisc = text(13);
    Jud = new QComboBox;
    // The position in Counties() is also the combo's index, which show() relies on to select the
    // stored county.
    Jud->addItems(Counties());
    Localit = text(120);
    Adresa = text(120);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("Denumirea Unitatii"), DenumSoc);
    form->addRow(QStringLiteral("Cod fiscal"), CodFisc);
    form->addRow(QStringLiteral("Judetul"), Jud);
    form->addRow(QStringLiteral("Localitatea"), Localit);
    form->addRow(QStringLiteral("Adresa"), Adresa);
    Accounts = new AccountsPanel(m_frame);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(Accounts);
    layout->addStretch();
    return page;
}

// Gives each row of TemplateItems a submenu with two actions, one to edit the template and one to
// restore it.
void TForm4::buildTemplateMenu()
{
    PopupMenu1 = new QMenu(this);
    for (int row = 0; row < static_cast<int>(std::size(TemplateItems)); ++row) {
        QMenu *sub = PopupMenu1->addMenu(QString::fromLatin1(TemplateItems[row].menu));
        // The row is captured by value because the action fires long after the loop variable is
        // gone.
        connect(sub->addAction(QStringLiteral("Modificare model")), &QAction::triggered, this,
                [this, row] { EditModele(row); });
        connect(sub->addAction(QStringLiteral("Refa modelul initial")), &QAction::triggered, this,
                [this, row] { IniModele(row); });
    }
}

// Puts the given settings into the fields; it does not bring the dialog on screen, which exec()
// does in ShowAdmin(). It writes nothing back, so it can be repeated at will.
void TForm4::show(const AdminSettings &s)
{
    CaleServer->setText(s.CaleServer);
    PretUApa->setText(s.PretUApa.toText());
    PretUC->setText(s.PretUC.toText());
    DenumApa->setText(s.DenumApa);
    DenumCanal->setText(s.DenumCanal);
    // An exclusive group refuses to uncheck its current button, so a false here may have no
    // effect; the one call with true then unchecks the old choice. The order of the four calls
    // therefore does not matter.
    CanalMc->setChecked(s.Canal == SewerMode::Mc);
    CanalFix->setChecked(s.Canal == SewerMode::Fix);
    CanalPers->setChecked(s.Canal == SewerMode::Pers);
    CanalProc->setChecked(s.Canal == SewerMode::Proc);
    ProcVal->setText(QString::number(s.ProcVal));
    CodApa->setText(s.CodApa);
    CodCanal->setText(s.CodCanal);
    // Radio buttons of one group: none selected needs the group's exclusivity off for a moment.
    for (QRadioButton *radio : {PretFixC, PretVarC, PretOmV}) {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    // With TariffMode::None these calls are all false and the three buttons stay unchecked, which
    // edited() turns back into None.
    PretFixC->setChecked(s.ModTarifApa == TariffMode::Fix);
    PretVarC->setChecked(s.ModTarifApa == TariffMode::Variabil);
    PretOmV->setChecked(s.ModTarifApa == TariffMode::DupaOm);
    Penal->setChecked(s.Penal);
    ZiPen->setText(QString::number(s.ZiPen));
    // Fifteen significant digits keep the stored percentage as entered: 0.05 reads 0.05, without
    // the tail of its binary form, and the default of six digits would shorten finer values.
    PenProc->setText(QString::number(s.PenProc, 'g', 15));
    PenPe->setCurrentIndex(static_cast<int>(s.PenPe));
    CuTVA->setChecked(s.CuTVA);
    PenalRound->setChecked(s.PenalRound);
    AbDA->setChecked(s.AbDA);
    // Brings the visible price fields in line with the loaded choice, since setChecked() sends no
    // clicked signal.
    for (QRadioButton *radio : {PretFixC, PretVarC, PretOmV})
        if (radio->isChecked()) {
            ShowTariffMode(radio);
            break;
        }
    // The steps are shown from their stored texts, not from the parsed amounts, so that what was
    // once entered comes back unchanged.
    for (int i = 0; i < 3; ++i)
        showStored(Prag[i], s.PragText[i]);
    for (int i = 0; i < 4; ++i)
        showStored(Pret[i], s.PretText[i]);
    for (int i = 0; i < 3; ++i)
        showStored(Om[i], s.OmText[i]);
    AbVal->setText(s.AbVal.toText());
    AbonamentNume->setText(s.AbonamentNume);
    // Needed besides the textChanged connections: setting a field to the text it already holds
    // sends no signal, and the labels start out empty.
    AutoCompletL();
    CaleSalvari->setText(s.CaleSalvari);
    DenumSoc->setText(s.DenumSoc);
    CodFisc->setText(s.CodFisc);
    Localit->setText(s.Localit);
    Adresa->setText(s.Adresa);
    // A county missing from the list gives index -1, which leaves the combo without a selection;
    // edited() then returns an empty county.
    Jud->setCurrentIndex(static_cast<int>(Counties().indexOf(s.Judet)));
}

// Starts from a copy of the current settings, so values without an editable field here, such as
// the two folder paths, pass through untouched. Nothing is stored yet; the caller decides what to
// do with the result.
AdminSettings TForm4::edited() const
{
    AdminSettings s = m_frame.services()->admin();
    s.PretUApa = moneyOf(PretUApa);
    s.PretUC = moneyOf(PretUC);
    s.DenumApa = DenumApa->text();
    s.DenumCanal = DenumCanal->text();
    s.CodApa = CodApa->text();
    s.CodCanal = CodCanal->text();
    // The buttons exclude one another, so the order of the tests does not matter; None remains
    // when the user has not chosen a tariff.
    s.ModTarifApa = PretFixC->isChecked()   ? TariffMode::Fix
                    : PretVarC->isChecked() ? TariffMode::Variabil
                    : PretOmV->isChecked()  ? TariffMode::DupaOm
                                            : TariffMode::None;
    s.Penal = Penal->isChecked();
    s.ZiPen = wholeOf(ZiPen);
    s.PenProc = PenProc->GetValue();
    s.PenPe = PenPe->currentIndex() == 1 ? PenaltyPeriod::Zi : PenaltyPeriod::Luna;
    s.CuTVA = CuTVA->isChecked();
    s.PenalRound = PenalRound->isChecked();
    s.AbDA = AbDA->isChecked();
    s.Canal = CanalFix->isChecked()    ? SewerMode::Fix
              : CanalPers->isChecked() ? SewerMode::Pers
              : CanalProc->isChecked() ? SewerMode::Proc
                                       : SewerMode::Mc;
    s.ProcVal = wholeOf(ProcVal);
    s.AbVal = moneyOf(AbVal);
    // Here text enters as the stored text and leaves as the one to keep. The amount is computed
    // from it afterwards, so each amount and its text agree; swapping the two lines would parse
    // the old text.
    const auto step = [](const QLineEdit *edit, Money &amount, QString &text) {
        text = EditedStepText(text, edit->text());
        amount = StepAmount(text);
    };
    for (int i = 0; i < 3; ++i)
        step(Prag[i], s.Prag[i], s.PragText[i]);
    for (int i = 0; i < 4; ++i)
        step(Pret[i], s.Pret[i], s.PretText[i]);
    for (int i = 0; i < 3; ++i)
        step(Om[i], s.Om[i], s.OmText[i]);
    s.AbonamentNume = AbonamentNume->text();
    s.DenumSoc = DenumSoc->text();
    s.CodFisc = CodFisc->text();
    s.Localit = Localit->text();
    s.Adresa = Adresa->text();
    s.Judet = Jud->currentText();
    return s;
}

// exec() blocks until the dialog closes. The fields are not filled beforehand: they show what the
// last LoadSettings() left. The reload afterwards discards cancelled edits and brings the
// services' copy up to date after a save.
void TForm4::ShowAdmin()
{
    PageControl1->setCurrentIndex(0);
    Accounts->LoadAccounts();
    exec();
    LoadSettings();
}

void TForm4::LoadSettings()
{
    Services &services = *m_frame.services();
    // The reload has to come first, since admin() is then read for display and later serves as the
    // base of edited().
    services.reloadAdminSettings(m_frame.homeFolder());
    show(services.admin());
}

// Writes the numeric fields back in normal form, saves, and either closes the dialog or keeps it
// open at the field that was refused.
void TForm4::SaveIni()
{
    // The user sees the numbers as they are taken: a percentage typed as 1.50 reads 1.5 from here
    // on.
    ZiPen->setText(QString::number(wholeOf(ZiPen)));
    PenProc->setText(QString::number(PenProc->GetValue(), 'g', 15));
    ProcVal->setText(QString::number(wholeOf(ProcVal)));
    // Lets the rewritten fields repaint before the save starts.
    QCoreApplication::processEvents();

    AdminSettings s = edited();
    // The namespace is required: inside this method a bare SaveIni would name the member function
    // itself.
    const SaveOutcome outcome = frame::SaveIni(s, m_frame.services()->settings());
    // The company texts are shown again as s holds them after the call, on success and on refusal
    // alike, so the fields match what the save worked with.
    DenumSoc->setText(s.DenumSoc);
    Localit->setText(s.Localit);
    Adresa->setText(s.Adresa);
    CodFisc->setText(s.CodFisc);
    if (!outcome.ok()) {
        // The casts give the branches one common type, as an edit and a combo box pointer have
        // none by themselves. A failure that names none of the four tested fields points to the
        // fiscal code.
        QWidget *field = outcome.field == CompanyField::DenumSoc  ? static_cast<QWidget *>(DenumSoc)
                         : outcome.field == CompanyField::Localit ? static_cast<QWidget *>(Localit)
                         : outcome.field == CompanyField::Adresa  ? static_cast<QWidget *>(Adresa)
                         : outcome.field == CompanyField::Judet   ? static_cast<QWidget *>(Jud)
                                                                  : static_cast<QWidget *>(CodFisc);
        // The tab must be turned first: a field on a hidden page can neither take the focus nor
        // give the balloon a visible place.
        PageControl1->setCurrentIndex(1);
        // The field at fault takes the focus, so the user mends it where the balloon points.
        field->setFocus();
        m_frame.Hints().ShowProblem(outcome.message, field);
        return;
    }
    accept();
}

// Shows either the single price or the stack of graded prices, never both. Called for a click and
// by show() after loading.
void TForm4::ShowTariffMode(QRadioButton *clicked)
{
    PageControl2->setVisible(clicked != PretFixC);
    if (clicked == PretVarC)
        PageControl2->setCurrentIndex(0);
    else if (clicked == PretOmV)
        PageControl2->setCurrentIndex(1);
    // isHidden() tells whether the stack itself was hidden. isVisible() would be false for it
    // whenever the dialog is not on screen, as during loading, and the single price would then
    // appear beside the steps.
    PretUApa->setVisible(PageControl2->isHidden());
}

// Repeats the last limit in the label of the price that applies above it. A limit that does not
// parse is shown as a default Money, as moneyOf() returns it.
void TForm4::AutoCompletL()
{
    Label18->setText(QStringLiteral("peste ") + moneyOf(Prag[2]).toText());
    Label25->setText(QStringLiteral("peste ") + moneyOf(Om[0]).toText());
}

// The VAT choice comes from the check box as it stands, saved or not. EditModele() and IniModele()
// choose their flag by the same test, so with the box ticked row 0 means FacturaTVA4.xls together
// with MODFACTTVA4; the three tests must change together.
QString TForm4::templateFile(int row) const
{
    const QString name = row == 0 && CuTVA->isChecked() ? QStringLiteral("FacturaTVA4.xls")
                                                        : QString::fromLatin1(TemplateItems[row].file);
    return platform::fileInFolder(m_frame.services()->folders().DataFolder, name);
}

void TForm4::EditModele(int row)
{
    const QString flag = row == 0 && CuTVA->isChecked() ? QStringLiteral("MODFACTTVA4")
                                                        : QString::fromLatin1(TemplateItems[row].flag);
    // Rows with an empty flag, such as the cash register, leave no mark in the shared settings.
    if (!flag.isEmpty())
        m_frame.services()->settings().WriteSharedIni(Const, flag, QStringLiteral("DA"));
    const QString file = templateFile(row);
    if (QFileInfo::exists(file))
        platform::openWithDefaultApp(file);
}

void TForm4::IniModele(int row)
{
    const QString title = QStringLiteral("Initializare Model de listare");
    // Any answer other than yes leaves the template and its flag as they were.
    if (m_frame.Erori().Mesaj(title, QStringLiteral("\rDoriti sa initializam modelul de listare?"), mkWarning,
                              mbDa | mbNu) != mrYes)
        return;
    // Has to precede the extraction: ExtractTemplates() receives just the folder, so this call is
    // the one that singles out the chosen template.
    FileCanBeReplaced(templateFile(row));
    const QString flag = row == 0 && CuTVA->isChecked() ? QStringLiteral("MODFACTTVA4")
                                                        : QString::fromLatin1(TemplateItems[row].flag);
    if (!flag.isEmpty())
        m_frame.services()->settings().WriteSharedIni(Const, flag, QStringLiteral("DA"));
    QCoreApplication::processEvents();
    ExtractTemplates(m_frame.services()->folders().DataFolder);
    m_frame.Erori().Mesaj(title, QStringLiteral("\rModelul a fost initializat."), mkInformation, mbOK);
}

void TForm4::SetAutoSave()
{
    QString folder = chooseFolder(this, QStringLiteral("Indicati calea salvarilor automate"));
    // An empty path means the user cancelled, and the current folder stays.
    if (folder.isEmpty())
        return;
    // Removed before the check, so the checked, shown and stored paths are one and the same text.
    folder = WithoutTrailingSeparator(folder);
    const FolderMessage refusal = CheckBackupFolder(folder, m_frame.services()->folders().DataFolder);
    if (!refusal.ok()) {
        m_frame.Erori().Mesaj(refusal.title, refusal.text, mkError, mbOK);
        return;
    }
    // Reached only when the folder passed the check, so a refused one changes neither the label
    // nor the registry.
    CaleSalvari->setText(folder);
    m_frame.services()->settings().WriteRegistry(platform::Registry::ProgramProduct,
                                                 QStringLiteral("CALESALVARI"), folder);
    m_frame.Erori().Mesaj(QStringLiteral("Salvari automate"),
                          QStringLiteral("Calea pentru Salvari Automate este acum\r") + folder + u'.',
                          mkInformation, mbOK);
}

void TForm4::DelAutoSave()
{
    // A lone dash or an empty label has fewer than two characters and counts as no folder, so
    // there is nothing to switch off.
    if (CaleSalvari->text().size() < 2) {
        m_frame.Hints().ShowProblem(QStringLiteral("Nu aveti ce sterge."), CaleSalvari);
        return;
    }
    if (m_frame.Erori().Mesaj(QStringLiteral("Stergere cale salvari"),
                              QStringLiteral("Doriti sa dezactivati salvarea automata?"), mkConfirmation,
                              mbDa | mbNu) != mrYes)
        return;
    CaleSalvari->setText(QStringLiteral("-"));
    // Stores the same dash the label shows, replacing the folder instead of removing the entry.
    m_frame.services()->settings().WriteRegistry(platform::Registry::ProgramProduct,
                                                 QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    m_frame.Erori().Mesaj(QStringLiteral("Salvare Automata"),
                          QStringLiteral("Salvarea automata a fost dezactivata!"), mkInformation, mbOK);
}

// Connects to a network data folder: the path is checked against the current and the local data
// folders, stored in the local settings, and the program then ends so that the user can start it
// again. Other edits on the form are not saved.
void TForm4::ModiCaleBClick()
{
    QString folder = chooseFolder(this, QStringLiteral("Indicati baza de date din retea"));
    if (folder.isEmpty())
        return;
    folder = WithoutTrailingSeparator(folder);
    const Folders &folders = m_frame.services()->folders();
    const FolderMessage refusal = CheckNetworkFolder(folder, folders.DataFolder, folders.LocalDataFolder);
    if (!refusal.ok()) {
        m_frame.Erori().Mesaj(refusal.title, refusal.text, mkError, mbOK);
        return;
    }
    CaleServer->setText(folder);
    m_frame.services()->settings().WriteLocalIni(QStringLiteral("SERVER"), QStringLiteral("Cale"), folder);
    m_frame.Erori().Mesaj(QStringLiteral("Conectat la server"),
                          QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"),
                          mkInformation, mbOK);
    // Closes the dialog before asking the program to end. QCoreApplication::quit() only tells the
    // event loop to stop, so this handler and the rest of ShowAdmin() still run to their end.
    reject();
    endApplication();
}

// The counterpart of ModiCaleBClick(): it clears the stored server path and ends the program in
// the same way.
void TForm4::DelCaleBClick()
{
    // Local work is what the local settings say, whatever the label shows: a
    // short network folder such as "/srv" can still be left.
    SettingsStore &store = m_frame.services()->settings();
    if (store.ReadLocalIni(QStringLiteral("SERVER"), QStringLiteral("Cale")).isEmpty()) {
        m_frame.Hints().ShowProblem(QStringLiteral("Nu aveti ce sterge."), CaleServer);
        return;
    }
    if (m_frame.Erori().Mesaj(QStringLiteral("Stergere cale server"),
                              QStringLiteral("Doriti sa va deconectati de la server?"), mkConfirmation,
                              mbDa | mbNu) != mrYes)
        return;
    // Display only; being longer than one character, this dash would not pass for an empty path by
    // the length test of DelAutoSave(), but the server path is judged by its setting.
    CaleServer->setText(QStringLiteral("  -"));
    // An empty value is what the check above takes for local work, so a second click finds nothing
    // to delete.
    store.WriteLocalIni(QStringLiteral("SERVER"), QStringLiteral("Cale"), QString());
    m_frame.Erori().Mesaj(QStringLiteral("Deconectat de la server"),
                          QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"),
                          mkInformation, mbOK);
    // Pending events are handled before and after the dialog closes, so the screen is up to date
    // when the end is requested.
    QCoreApplication::processEvents();
    reject();
    QCoreApplication::processEvents();
    endApplication();
}

// Makes Enter step through the fields like Tab, except in the sewerage price, where it presses the
// save button. Keys typed in the password panel do not pass here, as its edits were left out of
// the filter.
bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == PretUC)
                MBut1->click();
            else
                focusNextChild();
            // Swallows the key; passed on, it would reach the dialog, where Enter can also press a
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace frame
