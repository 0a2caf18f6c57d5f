/*
 * Builds the remote-copy form and its password dialog, and keeps the widgets in step with the
 * state held by NetCommands. A button click goes through run(), which copies the typed values into
 * that state and calls the handler; the handler reports back through the changed hook, and
 * refresh() writes the state into the widgets. Transfer progress takes a separate path, from the
 * exchange's onBar straight to the bar. Dialogs and balloons go through NetDialogs, where the
 * constructor fills in whatever the caller left empty. installRemoteCopy makes the form reachable
 * from the backup by setting the host's netExecute.
 */
#include "backup/forms/TNetF.h"

#include "backup/service/BackupHost.h"
#include "controls/TBlockProgressBar.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "frame/core/Checks.h"
#include "frame/forms/Balloons.h"
#include "platform/sql/SqlQueryModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace backup {

using remote::NetCommands;
using remote::NetPanel;

namespace {

constexpr int kFormWidth = 460;

// Makes an empty panel whose height is looked up by its enum value, so `which` must be a valid
// index into kPanelHeights. Panel3 is not made here, as it has a height constant of its own.
QWidget *panel(QWidget *parent, NetPanel which)
{
    auto *p = new QWidget(parent);
    p->setFixedHeight(remote::kPanelHeights[which]);
    return p;
}

QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setCursor(Qt::PointingHandCursor);
    // In a dialog a push button is auto-default unless told otherwise, and Enter in an edit would
    // then click one. Here Enter is meant to move the focus.
    b->setAutoDefault(false);
    return b;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Server texts land here: never read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// --- TEditPassF ---

TEditPassF::TEditPassF(std::function<void(QWidget *, const QString &)> showProblem, QWidget *parent)
    : QDialog(parent), m_showProblem(std::move(showProblem))
{
    setWindowTitle(QStringLiteral("Schimbare parola"));
    setModal(true);
    auto *layout = new QGridLayout(this);
    layout->addWidget(plainLabel(QStringLiteral("Parola noua"), this), 0, 0);
    PassN = new QLineEdit(this);
    PassN->setMaxLength(40);
    PassN->setMinimumWidth(220);
    // Upper case as it is typed, the caret kept where it was.
    connect(PassN, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Read before setText, which moves the caret to the end. setText does not emit textEdited,
        // so this handler does not call itself.
        const int at = PassN->cursorPosition();
        PassN->setText(text.toUpper());
        PassN->setCursorPosition(at);
    });
    layout->addWidget(PassN, 0, 1);
    auto *buttons = new QHBoxLayout;
    MemoBut = button(QStringLiteral("&Memoreaza"), this);
    CloseBut = button(QStringLiteral("&Renunt"), this);
    buttons->addStretch();
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);
    layout->addLayout(buttons, 1, 0, 1, 2);
    connect(MemoBut, &QPushButton::clicked, this, &TEditPassF::MemoButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
    // Return only moves the focus to the button; the password is not accepted until the button is
    // clicked.
    connect(PassN, &QLineEdit::returnPressed, this, [this] { MemoBut->setFocus(); });
}

bool TEditPassF::Execute()
{
    // A dialog that is shown again starts without the password typed before.
    PassN->clear();
    PassN->setFocus();
    return exec() == QDialog::Accepted;
}

void TEditPassF::MemoButClick()
{
    // The cleaned text is written back first, so the text tested here is the one the caller later
    // reads from PassN. An empty result keeps the dialog open, with or without a problem hook.
    PassN->setText(frame::CollapseSpaces(PassN->text()));
    if (PassN->text().isEmpty()) {
        if (m_showProblem)
            m_showProblem(PassN, remote::nettexts::kNicioParola);
        return;
    }
    accept();
}

// --- TNetF ---

TNetF::TNetF(BackupHost &host, remote::RemoteSettings settings, NetDialogs dialogs, QWidget *parent)
    : QDialog(parent), m_host(host), m_dialogs(std::move(dialogs))
{
    m_balloons = std::make_unique<frame::Balloons>();
    // Only the hooks left empty get a default, so a caller can replace one dialog and keep the
    // others. The defaults may capture this because they are stored in the form's own member.
    if (!m_dialogs.showProblem)
        m_dialogs.showProblem = [this](QWidget *control, const QString &text) {
            m_balloons->ShowProblem(text, control);
        };
    if (!m_dialogs.inputQuery)
        m_dialogs.inputQuery = [](QWidget *parent, const QString &caption,
                                  const QString &prompt) -> std::optional<QString> {
            bool ok = false;
            const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, {}, &ok);
            // The flag separates a cancelled dialog (nullopt) from an empty text that was
            // confirmed.
            return ok ? std::optional<QString>(text) : std::nullopt;
        };
    if (!m_dialogs.editPass)
        m_dialogs.editPass = [this](QWidget *parent) -> std::optional<QString> {
            // Made anew for each question and destroyed on return, so the password is copied out
            // of PassN first.
            TEditPassF dialog(m_dialogs.showProblem, parent);
            return dialog.Execute() ? std::optional<QString>(dialog.PassN->text()) : std::nullopt;
        };

    // The widgets must exist before the hooks below can use them. A refresh() asked for while
    // NetCommands is still being constructed returns at once, because m_commands is not set yet;
    // the call at the end of the constructor makes up for it.
    build();
    m_exchange = std::make_unique<remote::RemoteExchange>(std::move(settings));
    remote::NetSurroundings env;
    env.showProblem = [this](const QString &control, const QString &text) {
        // The handlers name a control by text, since they do not know the widgets. Whatever is
        // neither "Email" nor "Pass" ends up at CodConf, so a new control name needs its own case
        // here.
        QWidget *target = control == QLatin1String("Email")  ? static_cast<QWidget *>(Email)
                          : control == QLatin1String("Pass") ? static_cast<QWidget *>(Pass)
                                                             : static_cast<QWidget *>(CodConf);
        target->setFocus();
        m_dialogs.showProblem(target, text);
    };
    env.inputQuery = [this](const QString &caption, const QString &prompt) {
        return m_dialogs.inputQuery(this, caption, prompt);
    };
    env.editPass = [this] { return m_dialogs.editPass(this); };
    env.changed = [this] { refresh(); };
    env.closeForm = [this] { close(); };
    // The handlers work on the exchange passed here, so it is created before them and has to
    // outlive them.
    m_commands = std::make_unique<NetCommands>(m_host, *m_exchange, env);
    m_exchange->onBar = [this](qint64 position, qint64 maximum) {
        // The bar counts in ints: large files go in thousandths.
        const bool scaled = maximum > 1'000'000;
        // With a maximum of 5,000,000 and a position of 1,250,000 the bar gets 1000 and 250. Up to
        // 1,000,000 both values pass unchanged, so a maximum of 0 is not divided by.
        Bar1->SetMaximum(int(scaled ? 1000 : maximum));
        Bar1->SetPosition(int(scaled ? position * 1000 / maximum : position));
    };
    refresh();
}

TNetF::~TNetF()
{
    // onBar captures this form, so it is cleared before anything is taken down. The handlers go
    // next, while the exchange and the balloons they can reach still exist; left to the member
    // order, m_balloons would be destroyed before them.
    m_exchange->onBar = nullptr;
    m_commands.reset();
}

void TNetF::build()
{
    setWindowTitle(QStringLiteral("Copie / Recupereaza date la Distanta"));
    setModal(true);
    setFixedWidth(kFormWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(0);
    // Keeps the layout from forcing a minimum size on the form, so the height that refresh() sets
    // is the one that counts.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // The order in which the controls are created is also their tab order, which Enter follows
    // through focusNextChild(): from Email to Pass, then to MemoCheck.
    Panel2 = panel(this, remote::Panel2);
    {
        auto *g = new QGridLayout(Panel2);
        g->addWidget(plainLabel(QStringLiteral("E-mail"), Panel2), 0, 0);
        Email = new QLineEdit(Panel2);
        Email->setMaxLength(100);
        g->addWidget(Email, 0, 1);
        g->addWidget(plainLabel(QStringLiteral("Parola"), Panel2), 1, 0);
        Pass = new QLineEdit(Panel2);
        Pass->setMaxLength(40);
        Pass->setEchoMode(QLineEdit::Password);
        g->addWidget(Pass, 1, 1);
        MemoCheck = new QCheckBox(QStringLiteral("Memoreaza-mi datele"), Panel2);
        g->addWidget(MemoCheck, 2, 1);
        auto *row = new QHBoxLayout;
        LoginB = button(QStringLiteral("Conectare la cont"), Panel2);
        SendPassB = button(QStringLiteral("Trimte-mi parola pe email !"), Panel2);
        row->addWidget(LoginB);
        row->addWidget(SendPassB);
        g->addLayout(row, 3, 0, 1, 2);
    }
    Panel1 = panel(this, remote::Panel1);
    {
        auto *g = new QGridLayout(Panel1);
        g->addWidget(plainLabel(QStringLiteral("Introduceti codul de verificare primit pe e-mail:"), Panel1),
                     0, 0, 1, 2);
        CodConf = new controls::TNumericF(Panel1);
        CodConf->SetMaskInt(7);
        g->addWidget(CodConf, 1, 0);
        CheckCodB = button(QStringLiteral("Verifica Codul"), Panel1);
        g->addWidget(CheckCodB, 1, 1);
    }
    Panel4 = panel(this, remote::Panel4);
    {
        auto *g = new QGridLayout(Panel4);
        g->addWidget(plainLabel(QStringLiteral("Cont:"), Panel4), 0, 0);
        EmailL = plainLabel({}, Panel4);
        g->addWidget(EmailL, 0, 1);
        g->addWidget(plainLabel(QStringLiteral("Creat la:"), Panel4), 1, 0);
        DataInL = plainLabel({}, Panel4);
        g->addWidget(DataInL, 1, 1);
        PassChangeB = button(QStringLiteral("Schimba Parola"), Panel4);
        g->addWidget(PassChangeB, 0, 2, 2, 1);
        g->setColumnStretch(1, 1);
    }
    Panel5 = panel(this, remote::Panel5);
    {
        auto *row = new QHBoxLayout(Panel5);
        SaveBut = button(QStringLiteral("Salveaza o copie a datelor"), Panel5);
        LoadBut = button(QStringLiteral("Incarca o salvare anterioara"), Panel5);
        row->addWidget(SaveBut);
        row->addWidget(LoadBut);
    }
    Panel6 = panel(this, remote::Panel6);
    {
        auto *v = new QVBoxLayout(Panel6);
        S1Grid = new controls::TListGrid(Panel6);
        S1Grid->SetReadOnly(true);
        // One whole row at a time, because the handlers receive the choice as a single row number,
        // s1Row.
        S1Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        S1Grid->setSelectionMode(QAbstractItemView::SingleSelection);
        v->addWidget(S1Grid, 1);
        auto *row = new QHBoxLayout;
        LoadSB = button(QStringLiteral("Incarca datele in program"), Panel6);
        DelSB = button(QStringLiteral("Sterge salvarea"), Panel6);
        BackBut = button(QStringLiteral("Inapoi"), Panel6);
        row->addWidget(LoadSB);
        row->addWidget(DelSB);
        row->addWidget(BackBut);
        v->addLayout(row);
    }
    // Holds the description and the bar. It stands apart from the other five panels: refresh()
    // shows it by progressShown rather than by the panel flags, and does not disable it with them.
    Panel3 = new QWidget(this);
    Panel3->setFixedHeight(remote::kPanel3Height);
    {
        auto *v = new QVBoxLayout(Panel3);
        Descr = plainLabel({}, Panel3);
        Bar1 = new controls::TBlockProgressBar(Panel3);
        Bar1->SetBarKind(controls::TBlockBarKind::bkCylinder);
        Bar1->SetBarLook(controls::TBlockBarLook::blGlass);
        Bar1->SetBlockSize(4);
        Bar1->SetSpaceSize(1);
        Bar1->SetShowPosAsPct(true);
        Bar1->setFixedHeight(18);
        v->addWidget(Descr);
        v->addWidget(Bar1);
    }
    for (QWidget *w : {Panel2, Panel1, Panel4, Panel5, Panel6, Panel3})
        layout->addWidget(w);
    // Takes up any height left over, so the visible panels stay together at the top.
    layout->addStretch();

    // Each button goes through run() rather than straight to its handler, which would otherwise
    // work with outdated texts.
    connect(LoginB, &QPushButton::clicked, this, [this] { run(&NetCommands::LoginBClick); });
    connect(CheckCodB, &QPushButton::clicked, this, [this] { run(&NetCommands::CheckCodBClick); });
    connect(SendPassB, &QPushButton::clicked, this, [this] { run(&NetCommands::SendPassBClick); });
    connect(PassChangeB, &QPushButton::clicked, this, [this] { run(&NetCommands::PassChangeBClick); });
    connect(SaveBut, &QPushButton::clicked, this, [this] { run(&NetCommands::SaveButClick); });
    connect(LoadBut, &QPushButton::clicked, this, [this] { run(&NetCommands::LoadButClick); });
    connect(DelSB, &QPushButton::clicked, this, [this] { run(&NetCommands::DelSBClick); });
    connect(LoadSB, &QPushButton::clicked, this, [this] { run(&NetCommands::LoadSBClick); });
    connect(BackBut, &QPushButton::clicked, this, [this] { run(&NetCommands::BackButClick); });
    // Enter in an edit moves to the next control.
    for (QLineEdit *edit : {Email, Pass, static_cast<QLineEdit *>(CodConf)})
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

// The typed values have to be in the state before the handler starts: a refresh() during the
// handler writes the state back into the edits and would undo typing that had not been copied.
void TNetF::run(void (NetCommands::*handler)())
{
    remote::NetState &state = m_commands->state;
    state.email = Email->text();
    state.pass = Pass->text();
    state.memoCheck = MemoCheck->isChecked();
    state.codConf = CodConf->text();
    // With no current row, s1Row keeps its earlier value instead of being reset.
    if (S1Grid->currentIndex().isValid())
        state.s1Row = S1Grid->currentIndex().row();
    (m_commands.get()->*handler)();
}

void TNetF::refresh()
{
    // A call that arrives while the widgets are being written is dropped, not repeated later.
    if (m_refreshing || !m_commands)
        return;
    m_refreshing = true;
    const remote::NetState &state = m_commands->state;
    // Compared first, because setText moves the caret to the end even when the text stays the
    // same.
    if (Email->text() != state.email)
        Email->setText(state.email);
    if (Pass->text() != state.pass)
        Pass->setText(state.pass);
    MemoCheck->setChecked(state.memoCheck);
    SendPassB->setVisible(state.sendPassShown);
    if (CodConf->text() != state.codConf)
        CodConf->setText(state.codConf);
    CheckCodB->setVisible(state.checkCodShown);
    EmailL->setText(state.emailL);
    DataInL->setText(state.dataInL);
    // panelsEnabled switches all five command panels off together, while Panel2 and Panel1 also
    // have a switch of their own. A button inside a disabled panel is disabled too, whatever its
    // own flag says.
    Panel2->setEnabled(state.panel2Enabled && state.panelsEnabled);
    Panel1->setEnabled(state.panel1Enabled && state.panelsEnabled);
    Panel4->setEnabled(state.panelsEnabled);
    PassChangeB->setEnabled(state.passChangeEnabled);
    Panel5->setEnabled(state.panelsEnabled);
    Panel6->setEnabled(state.panelsEnabled);
    LoadSB->setEnabled(state.loadSBEnabled);
    DelSB->setEnabled(state.delSBEnabled);
    Descr->setText(state.descr);
    Panel3->setVisible(state.progressShown);

    // The two arrays run in parallel: the same index must name the same panel in both.
    const NetPanel order[] = {remote::Panel2, remote::Panel1, remote::Panel4, remote::Panel5, remote::Panel6};
    QWidget *panels[] = {Panel2, Panel1, Panel4, Panel5, Panel6};
    for (int i = 0; i < 5; ++i)
        panels[i]->setVisible(remote::panelShown(state.flags, order[i]));

    // The columns are set up only when the model object changes; setting the model again on every
    // refresh would lose the current row.
    if (S1Grid->model() != m_commands->S1()) {
        S1Grid->setModel(m_commands->S1());
        if (m_commands->S1()) {
            S1Grid->setColumnHidden(1, true); // DATAORA shows as DATAS and ORAS
            // The remark last, where it has room.
            S1Grid->horizontalHeader()->moveSection(2, 4);
            // Indexed by the model's column, which moveSection leaves alone: the columns now
            // appear as 0, 3, 4, 2, yet column 2 still takes the 150. The 0 only fills the place
            // of hidden column 1.
            const int widths[] = {56, 0, 150, 84, 70};
            for (int column : {0, 2, 3, 4})
                S1Grid->setColumnWidth(column, widths[column]);
        }
    }
    // A negative s1Row leaves the grid's current row as it is.
    if (m_commands->S1()) {
        if (state.s1Row >= 0 && S1Grid->currentIndex().row() != state.s1Row)
            S1Grid->setCurrentIndex(m_commands->S1()->index(state.s1Row, 0));
    }

    // The form is resized and centred only when the height changes, so a window the user has moved
    // stays put otherwise. A form 460 wide and 300 high gets its corner 230 left of and 150 above
    // the centre of the screen's free area.
    const int height = state.height();
    if (this->height() != height) {
        setFixedHeight(height);
        if (const QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height / 2));
    }
    // Released before the events are processed, so that a refresh() they cause is carried out.
    // Processing them here lets the form repaint, and lets Esc or the close box reach it, while a
    // handler is still running. Clicks on enabled buttons arrive here as well.
    m_refreshing = false;
    QCoreApplication::processEvents();
}

void TNetF::Execute(const QString &archive)
{
    // The handlers get the archive before the form appears; exec() then blocks until it is closed.
    // FormClose follows for every way of closing, and the last refresh() brings the widgets in
    // line with the state it leaves.
    m_commands->Execute(archive);
    Email->setFocus();
    exec();
    m_commands->FormClose();
    refresh();
}

void TNetF::closeEvent(QCloseEvent *event)
{
    // While the form is visible, QDialog::closeEvent calls reject(), which calls FormClose again,
    // and Execute() calls it once more after exec(). FormClose therefore has to bear being
    // repeated.
    m_commands->FormClose();
    QDialog::closeEvent(event);
}

void TNetF::reject()
{
    // Esc and the close box end a running request as well.
    m_commands->FormClose();
    QDialog::reject();
}

void installRemoteCopy(BackupHost &host, remote::RemoteSettings settings, NetDialogs dialogs)
{
    // The hook is stored in the host it refers to, so the host must stay at the same address for
    // as long as the hook is used. Settings and dialogs are kept in the hook itself, and each call
    // copies them into a new form, so nothing one form changes in its copies carries over to the
    // next.
    host.netExecute = [&host, settings = std::move(settings),
                       dialogs = std::move(dialogs)](const QString &archive) {
        TNetF form(host, settings, dialogs, QApplication::activeWindow());
        form.Execute(archive);
    };
}

} // namespace backup
