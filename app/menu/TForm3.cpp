/*
 * Shows the program's main window, a strip of buttons docked at the top of the screen, and leads
 * from its buttons, keys and report menu to the other screens. Most of these are std::function
 * hooks set by the program after construction; UpdateEntries must be called afterwards to enable
 * what they serve. Actions on the data pass through DataOpen first, because the services are null
 * when the start-up failed. The window starts locked, with only administration and exit visible,
 * and MB5Click reveals the rest. Closing records the event, offers the backup and then quits.
 */
#include "app/menu/TForm3.h"
#include "frame/core/ErrorText.h"

#include "app/menu/TForm5.h"
#include "billing/Tariffs.h"
#include "billing/forms/TAddConsum.h"
#include "controls/Colors.h"
#include "controls/TFadeButton.h"
#include "frame/core/AdminPassword.h"
#include "frame/core/Folders.h"
#include "frame/core/StartupRules.h"
#include "frame/core/Templates.h"
#include "frame/forms/TForm4.h"
#include "frame/forms/TLogView.h"
#include "platform/sql/Database.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>

namespace frame {

namespace {

const QString NotYet = QStringLiteral("Disponibil intr-o versiune urmatoare a programului.");

// A plain picture for a button: a rounded tile with a sign on it.
QImage tile(QColor colour, QChar symbol)
{
    // A new QImage holds undefined pixels, so it is cleared first; the corners outside the rounded
    // tile then stay transparent on the button.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(symbol));
    return image;
}

// The padlock of "Administrare": open once unlocked.
QImage padlock(bool open)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 3));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, so 180 * 16 is the upper half circle. Open moves
    // the shackle 4 pixels to the right, from 9 to 13, and its right leg from 23 to 27; that leg
    // then ends at height 9 instead of 15, clear of the body.
    p.drawArc(QRectF(open ? 13 : 9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(open ? 27 : 23, 11), QPointF(open ? 27 : 23, open ? 9 : 15));
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(open ? QColor(40, 150, 60) : QColor(190, 40, 40));
    // The body is drawn last and starts at height 14, so it covers the ends of the legs that reach
    // down to 15.
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    return image;
}

} // namespace

TForm3::TForm3(Frame &frame, QWidget *parent)
    : MainWindowPlaceholder(parent), m_frame(frame), m_unlocked(padlock(true)), m_locked(padlock(false))
{
    setWindowTitle(VersionTitle);
    // The flags leave out the maximize button: the window is meant to stay a strip whose size
    // DockToTop sets.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto *body = new QWidget(this);
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, controls::toQColor(4194304));
    body->setPalette(palette);
    // The height is the button's 73 plus the margins of 9 above and below: 9 + 73 + 9 = 91. A
    // change to one of them needs the others adjusted.
    body->setFixedHeight(91);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(4, 9, 4, 9);
    row->setSpacing(0);
    setCentralWidget(body);

    // The buttons are made as children of the central widget, so setCentralWidget has to come
    // before the first addButton.
    MB0 = addButton(QStringLiteral("Incasari"), QStringLiteral("Incasari si situatii abonati."), u'I');
    MB1 = addButton(QStringLiteral("Facturi. Consumuri."), QStringLiteral("Adaugare consumuri. Facturi."),
                    u'F');
    MB2 =
        addButton(QStringLiteral("Facturi. Furnizori"), QStringLiteral("Evidenta facturi  Furnizori."), u'N');
    MB3 = addButton(QStringLiteral("Registru de casa"), QStringLiteral("Registru de casa."), u'C');
    MB4 = addButton(QStringLiteral("Rapoarte"), QStringLiteral("Diverse rapoarte."), u'R');
    MB5 = addButton(QStringLiteral("Administrare"), QStringLiteral("Administrare program."), u'A');
    MB6 = addButton(QStringLiteral("Salvare"), QStringLiteral("Salvare sau restaurare date."), u'S');
    MB8 = addButton(QStringLiteral("Iesire"), QStringLiteral("Inchide programul."), u'X');
    for (controls::TFadeButton *b : {MB0, MB1, MB2, MB3, MB4, MB5, MB6, MB8})
        row->addWidget(b);
    row->addStretch(1);
    Label1 = new QLabel(body);
    Label1->setFixedSize(144, 33);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = Label1->font();
    big.setPixelSize(20);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(Label1, 0, Qt::AlignTop);
    // The locked state at the start: the padlock is closed, and of the buttons only MB5 and MB8
    // remain visible until ShowAdminButtons runs.
    MB5->SetGlyph(m_locked);
    for (controls::TFadeButton *b : {MB0, MB1, MB2, MB3, MB4, MB6})
        b->hide();

    resize(width(), body->height() + statusBar()->sizeHint().height());
    statusBar()->setStyleSheet(
        QStringLiteral("QStatusBar { background: %1; }").arg(controls::toQColor(14075322).name()));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setToolTipsVisible(true);
    // The entries are created disabled, with a tooltip that explains why; UpdateEntries enables
    // those whose hook is set.
    auto later = [](QAction *a) {
        a->setEnabled(false);
        a->setToolTip(NotYet);
    };
    for (const char *caption :
         {"Lista Solduri (Restante si Avansuri)", "Lista Restante - Beneficiar", "Lista Avansuri",
          "Jurnal de vanzari", "Lista Facturi neincasate - Penalitati"})
        later(PopupMenu1->addAction(QString::fromLatin1(caption)));
    QMenu *receipts = PopupMenu1->addMenu(QStringLiteral("Lista Incasarilor"));
    receipts->setToolTipsVisible(true);
    for (const char *caption : {"Cu chitanta", "Prin virament (OP, Card bancar)", "Cumulate"})
        later(receipts->addAction(QString::fromLatin1(caption)));
    QMenu *situations = PopupMenu1->addMenu(QStringLiteral("Situatii Consumatori"));
    situations->setToolTipsVisible(true);
    for (const char *caption :
         {"Lista De incasat", "Situatie Detaliata", "Situatie Sumara", "Balanta analitica"})
        later(situations->addAction(QString::fromLatin1(caption)));
    for (const char *caption : {"Balanta Sintetica", "Borderou Consumuri Apa facturate"})
        later(PopupMenu1->addAction(QString::fromLatin1(caption)));
    Listaconsumatorilorcucanalizare1 =
        PopupMenu1->addAction(QStringLiteral("Lista consumatorilor cu canalizare"));
    connect(Listaconsumatorilorcucanalizare1, &QAction::triggered, this,
            &TForm3::Listaconsumatorilorcucanalizare1Click);
    Declaratia3941 = PopupMenu1->addAction(QStringLiteral("Declaratia 394"));
    connect(Declaratia3941, &QAction::triggered, this, &TForm3::Declaratia3941Click);
    PopupMenu1->addSeparator();
    Istoriculmodificarilordatelor1 = PopupMenu1->addAction(QStringLiteral("Istoricul modificarilor datelor"));
    connect(Istoriculmodificarilordatelor1, &QAction::triggered, this,
            &TForm3::Istoriculmodificarilordatelor1Click);

    // Entries are found by their caption, so a caption must be spelled the same where the menu is
    // built, here and in UpdateEntries. A caption that is not found is skipped silently, leaving
    // its entry without an action. The lambdas read the hooks through this at the click, so hooks
    // assigned after construction are the ones that run.
    const std::pair<const char *, std::function<void()>> reports[] = {
        {"Lista Solduri (Restante si Avansuri)", [this] { ListaClick(1); }},
        {"Lista Restante - Beneficiar", [this] { ListaClick(2); }},
        {"Lista Avansuri", [this] { ListaClick(3); }},
        {"Jurnal de vanzari", [this] { ListaConsumuri1Click(); }},
        {"Cu chitanta", [this] { ListaIncasari(1); }},
        {"Prin virament (OP, Card bancar)", [this] { ListaIncasari(2); }},
        {"Cumulate", [this] { ListaIncasari(3); }},
        {"Balanta analitica", [this] { Balantaanalitica1Click(); }},
        {"Balanta Sintetica", [this] { BalantaSintetica1Click(); }},
        {"Borderou Consumuri Apa facturate", [this] { BorderouConsumuriapafacturate1Click(); }},
        {"Lista Facturi neincasate - Penalitati", [this] { runReport(unpaidPenalties); }},
        {"Lista De incasat", [this] { runReport(listToCollect); }},
        {"Situatie Detaliata", [this] { runReport(detailedSituation); }},
        {"Situatie Sumara", [this] { runReport(summarySituation); }},
    };
    for (const auto &[caption, action] : reports)
        if (QAction *entry = ReportEntry(QString::fromLatin1(caption)))
            connect(entry, &QAction::triggered, this, action);

    // Every screen behind the buttons works on the data.
    const auto screen = [this](controls::TFadeButton *button, const std::function<void()> &open) {
        // The hook is tested first, so an unset one does nothing, and the message about unopened
        // data appears only where there was a screen to open.
        if (open && DataOpen(button->Caption()))
            open();
    };
    connect(MB0, &QAbstractButton::clicked, this, [this, screen] { screen(MB0, openRecords); });
    connect(MB1, &QAbstractButton::clicked, this, &TForm3::MB1Click);
    connect(MB2, &QAbstractButton::clicked, this, [this, screen] { screen(MB2, openSupplierInvoices); });
    connect(MB3, &QAbstractButton::clicked, this, [this, screen] { screen(MB3, openCashRegister); });
    connect(MB4, &QAbstractButton::clicked, this, [this] {
        // The menu opens at the button's lower left corner: the point (0, height) is in the
        // button's coordinates and exec needs those of the screen.
        if (DataOpen(MB4->Caption()))
            PopupMenu1->exec(MB4->mapToGlobal(QPoint(0, MB4->height())));
    });
    connect(MB5, &QAbstractButton::clicked, this, &TForm3::MB5Click);
    connect(MB6, &QAbstractButton::clicked, this, [this, screen] { screen(MB6, openBackup); });
    connect(MB8, &QAbstractButton::clicked, this, &QWidget::close);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    // The way to end the program is kept in a member, so it can be replaced; closeEvent calls
    // whatever is set there.
    quit = [] { QCoreApplication::quit(); };
    // No hook is set yet, so this first call disables the entries that depend on one. The program
    // calls it again after assigning the hooks.
    UpdateEntries();
}

TForm3::~TForm3() = default;

QWidget *TForm3::StartBalloonAnchor()
{
    return Label1;
}

controls::TFadeButton *TForm3::addButton(const QString &caption, const QString &hint, QChar symbol)
{
    auto *b = new controls::TFadeButton(centralWidget());
    b->setObjectName(caption);
    b->SetCaption(caption);
    b->setToolTip(hint);
    b->setFixedSize(80, 73);
    b->SetLayout(controls::TFadeButtonLayout::blGlyphTop);
    b->SetAlignment(Qt::AlignHCenter);
    b->SetWordWrap(true);
    b->SetStyle(controls::TFadeButtonStyle::bsModern);
    b->SetColor(12032648);
    b->SetColorWhenDown(8479054);
    b->SetHotTrackColor(14141115);
    b->SetShadowColor(4601131);
    b->SetSlowDecease(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->SetGlyph(tile(QColor(40, 70, 130), symbol));
    return b;
}

void TForm3::UpdateEntries()
{
    // MB1 is not in the table because its form is opened by this class itself and needs no hook to
    // work.
    const std::pair<controls::TFadeButton *, bool> buttons[] = {{MB0, bool(openRecords)},
                                                                {MB2, bool(openSupplierInvoices)},
                                                                {MB3, bool(openCashRegister)},
                                                                {MB6, bool(openBackup)}};
    for (const auto &[button, set] : buttons) {
        button->setEnabled(set);
        if (!set)
            button->setToolTip(NotYet);
    }
    Listaconsumatorilorcucanalizare1->setEnabled(bool(fillTemplate));
    Listaconsumatorilorcucanalizare1->setToolTip(fillTemplate ? QString() : NotYet);
    // One hook can serve several entries: listBalances covers the three balance lists and
    // listReceipts the three receipt lists, told apart by the mode they are called with. Such
    // entries are enabled or disabled together.
    const std::pair<const char *, bool> reports[] = {
        {"Lista Solduri (Restante si Avansuri)", bool(listBalances)},
        {"Lista Restante - Beneficiar", bool(listBalances)},
        {"Lista Avansuri", bool(listBalances)},
        {"Jurnal de vanzari", bool(salesJournal)},
        {"Cu chitanta", bool(listReceipts)},
        {"Prin virament (OP, Card bancar)", bool(listReceipts)},
        {"Cumulate", bool(listReceipts)},
        {"Balanta analitica", bool(analyticBalance)},
        {"Balanta Sintetica", bool(syntheticBalance)},
        {"Borderou Consumuri Apa facturate", bool(waterBordereau)},
        {"Lista Facturi neincasate - Penalitati", bool(unpaidPenalties)},
        {"Lista De incasat", bool(listToCollect)},
        {"Situatie Detaliata", bool(detailedSituation)},
        {"Situatie Sumara", bool(summarySituation)},
    };
    for (const auto &[caption, set] : reports)
        if (QAction *entry = ReportEntry(QString::fromLatin1(caption))) {
            entry->setEnabled(set);
            entry->setToolTip(set ? QString() : NotYet);
        }
}

QAction *TForm3::ReportEntry(const QString &caption) const
{
    // The menus are searched level by level: a submenu met on the way is added to the end of the
    // list and visited later. "Cu chitanta", for example, is not in the main menu, but the first
    // pass queues "Lista Incasarilor", where it is found. The outer loop counts with an index
    // because push_back may move the vector's elements and would invalidate iterators.
    std::vector<QMenu *> menus{PopupMenu1};
    for (std::size_t i = 0; i < menus.size(); ++i)
        for (QAction *action : menus[i]->actions()) {
            // An action that opens a submenu is never returned itself, even if its text equals the
            // caption; the caller gets nullptr when no plain entry matches.
            if (action->menu())
                menus.push_back(action->menu());
            else if (action->text() == caption)
                return action;
        }
    return nullptr;
}

TForm4 &TForm3::Admin()
{
    // The form is made once and its settings are loaded at that time only; later calls return it
    // as it is. MB5Click tests DataOpen before coming here.
    if (!m_admin) {
        m_admin = std::make_unique<TForm4>(m_frame, this);
        m_admin->LoadSettings();
    }
    return *m_admin;
}

bool TForm3::DataOpen(const QString &title)
{
    // Null services after the start-up mean that the data could not be opened, and this window
    // does not try again. The callers must return on false, since they go on to dereference the
    // pointer.
    if (m_frame.services())
        return true;
    QString text = QStringLiteral("Datele nu au putut fi deschise la pornirea programului");
    // The reason is inserted only when the frame has one; otherwise the sentence is followed
    // directly by the advice to restart.
    if (!m_frame.StartProblem().isEmpty())
        text += QStringLiteral(":\r") + m_frame.StartProblem();
    tell(title, text + QStringLiteral("\rInchideti programul si porniti-l din nou."));
    return false;
}

void TForm3::runReport(const std::function<void()> &report)
{
    // An unset hook is passed over without a message; its menu entry is disabled, so the clerk
    // does not normally get this far.
    if (report && DataOpen(QStringLiteral("Rapoarte")))
        report();
}

void TForm3::tell(const QString &title, const QString &text)
{
    m_frame.Erori().Mesaj(title, text, mkError, mbOK);
}

void TForm3::writeLog(const QString &action)
{
    // The user can always leave: a log that cannot be written is only shown.
    try {
        // The pointer is not tested here, and a null one would not raise an exception for the
        // catch below: callers check the services first, as showEvent and LogClose do.
        m_frame.services()->WriteLog(action);
    } catch (const std::exception &e) {
        tell(QStringLiteral("Ixo"), frame::ErrorText(e));
    }
}

void TForm3::showEvent(QShowEvent *event)
{
    // Qt sends this event again when a hidden window reappears; the rest is for the first time
    // only, so the start is logged once.
    MainWindowPlaceholder::showEvent(event);
    if (m_shown)
        return;
    // Set before anything else because the calls below move the window and run waiting events:
    // moveEvent relies on the flag, and a nested show must find it set.
    m_shown = true;
    DockToTop();
    Label1->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    QCoreApplication::processEvents();
    if (m_frame.services())
        writeLog(QStringLiteral("Pornire program"));
    QCoreApplication::processEvents();
    // The countdown to the unlocking hint begins only now, with the window placed and painted,
    // because the hint is attached to a button in it.
    Timer1.start();
}

void TForm3::DockToTop()
{
    // Only the row of buttons and the status bar, across the top of the screen with the title
    // bar on it: move() places the window's frame, and the window manager's frame, known once the
    // window is on the screen, is taken off the width.
    QScreen *s = screen();
    if (!s)
        return;
    const QRect free = s->availableGeometry();
    // resize() sets the inner width and the frame comes on top of it. With 1920 pixels available
    // and a frame 16 wider than the window, the inner width becomes 1904 and the whole fills the
    // screen. The difference is stored before move(), because moveEvent compares against it.
    m_frameWidth = frameGeometry().width() - width();
    move(free.topLeft());
    resize(free.width() - m_frameWidth, centralWidget()->height() + statusBar()->sizeHint().height());
}

void TForm3::moveEvent(QMoveEvent *event)
{
    MainWindowPlaceholder::moveEvent(event);
    // The window manager may add its frame after the first docking, which shows as a changed
    // difference in width, and the window is then docked again. An ordinary drag leaves the
    // difference as it was, so the user can still move the window. DockToTop stores the new value
    // first, which stops the moves it causes from docking again.
    if (m_shown && frameGeometry().width() - width() != m_frameWidth)
        DockToTop();
}

void TForm3::Timer1Timer()
{
    // Stopped at the first tick, since QTimer repeats by default: the hint appears once, about a
    // second after the first show.
    Timer1.stop();
    m_frame.Hints().ShowInfo(QStringLiteral("Apasati aici sa deblocati programul!"), MB5);
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    // Both keys go through close(), so they get the same record and backup question as the exit
    // button.
    case Qt::Key_F12: close(); return;
    case Qt::Key_F1: MB1Click(); return;
    case Qt::Key_F2:
        if (openSupplierInvoices && DataOpen(MB2->Caption()))
            openSupplierInvoices();
        // The key counts as handled even when the screen was not opened, and is not passed to the
        // base class.
        return;
    case Qt::Key_Return:
    // Enter moves the focus to the next control, as Tab does.
    case Qt::Key_Enter: focusNextChild(); return;
    default: MainWindowPlaceholder::keyPressEvent(event);
    }
}

void TForm3::LogClose()
{
    // Both closeEvent and the program's end after a logout or shutdown come here, and the flag
    // keeps one ending from being recorded twice. Without services there is nowhere to write the
    // record.
    if (m_closeLogged || !m_frame.services())
        return;
    m_closeLogged = true;
    writeLog(QStringLiteral("Inchidere Program."));
}

void TForm3::closeEvent(QCloseEvent *event)
{
    // The close is recorded before the backup is offered, so a user who first chooses to stay and
    // later leaves has two closing records, one for each attempt.
    LogClose();
    // Without the data there is nothing to back up.
    if (closeBackup && m_frame.services() && closeBackup() == CloseAnswer::StayOpen) {
        // The program goes on: its next close is another end to record.
        m_closeLogged = false;
        // An ignored close event keeps the window open, and the return keeps quit from running.
        event->ignore();
        return;
    }
    event->accept();
    // Ends the event loop explicitly, without relying on this being the last open window.
    if (quit)
        quit();
}

void TForm3::MB5Click()
{
    // The password and the administration are kept with the data.
    if (!DataOpen(MB5->Caption()))
        return;
    // The first successful click only unlocks and shows the buttons; the administration form opens
    // from the next click on. The flag lasts as long as the window, so the password is not asked
    // for again.
    if (m_adminUnlocked) {
        Admin().ShowAdmin();
        return;
    }
    UnlockUi ui;
    ui.warnNoPassword = [this] {
        m_frame.Erori().Mesaj(QStringLiteral("Administrare"),
                              QStringLiteral("        ATENTIE!\r\nNu aveti nici o parola!"), mkWarning, mbOK);
    };
    // The member askPassword, when set, takes the place of the prompt. A cancelled prompt gives
    // nullopt, so it can be told apart from an empty password that was confirmed.
    ui.askPassword = [this]() -> std::optional<QString> {
        if (askPassword)
            return askPassword();
        QString typed;
        TForm5 prompt(this);
        if (!prompt.InputQuery2(QStringLiteral("IDENTIFICARE ADMIN"), QStringLiteral("PAROLA :"), typed))
            return std::nullopt;
        return typed;
    };
    ui.wrongPassword = [this] { tell(QStringLiteral("Greseala!"), QStringLiteral("PAROLA INCORECTA !")); };
    // TryUnlock decides when the three callbacks are called. Data without a password also unlocks
    // the window; with other results nothing changes and the buttons stay hidden.
    const UnlockResult result = TryUnlock(m_frame.services()->settings(), ui);
    if (result == UnlockResult::Unlocked || result == UnlockResult::UnlockedWithoutPassword) {
        m_adminUnlocked = true;
        ShowAdminButtons();
    }
}

void TForm3::ShowAdminButtons()
{
    MB5->SetGlyph(m_adminUnlocked ? m_unlocked : m_locked);
    MB5->update();
    // MB8 is left out because the exit stays visible in both states.
    for (controls::TFadeButton *b : {MB0, MB1, MB2, MB3, MB4, MB5, MB6}) {
        b->setVisible(m_adminUnlocked);
        // Waiting events are run after each button, so it can be painted before the next one
        // appears.
        QCoreApplication::processEvents();
    }
}

void TForm3::MB1Click()
{
    if (!DataOpen(MB1->Caption()))
        return;
    Services &services = *m_frame.services();
    // Checked at each click, not once at the start, so tariffs entered in the administration
    // meanwhile are taken into account without a restart.
    if (!billing::TariffsAllowDistribution(services.admin())) {
        tell(QStringLiteral("Adauga distribuire"),
             QStringLiteral("Nu ati trecut tarifele la apa la sectiunea Administrare!"));
        return;
    }
    billing::TAddConsum form(services, billing::FormUi{}, this);
    // The form has its own entry for printing invoices, so it receives the menu's hook before
    // Execute runs it.
    form.listInvoices = listInvoices;
    form.Execute();
}

void TForm3::Declaratia3941Click()
{
    if (!DataOpen(QStringLiteral("Declaratia 394")))
        return;
    // An empty text means the declaration may be made; otherwise the text itself is the reason
    // shown to the user.
    if (const QString refusal = Declaration394Refusal(m_frame.services()->admin()); !refusal.isEmpty()) {
        tell(QStringLiteral("Declaratia 394"), refusal);
        return;
    }
    // UpdateEntries does not disable this entry, so a missing hook has to be answered here with a
    // message.
    if (openDeclaration394)
        openDeclaration394();
    else
        m_frame.Erori().Mesaj(QStringLiteral("Declaratia 394"), NotYet, mkInformation, mbOK);
}

void TForm3::Listaconsumatorilorcucanalizare1Click()
{
    if (!fillTemplate || !DataOpen(QStringLiteral("Rapoarte")))
        return;
    Services &services = *m_frame.services();
    // Held while the list is filled from it.
    const frame::ClaimedName claimed =
        services.folders().ClaimTempName(QStringLiteral("ConCan"), QStringLiteral(".xls"));
    // A reference into claimed, valid as long as that object is; both last to the end of this
    // method.
    const QString &name = claimed.name;
    // The template travels with the list's filler; a build without it hands the filler a fresh name.
    if (HasTemplateResource(QStringLiteral("ConCan"), QStringLiteral("MODEL")))
        ExtractResource(QStringLiteral("ConCan"), QStringLiteral("MODEL"), name);
    // Selects the rows whose CANAL is "DA", sorted by LOC and then by NUMEP. The statement is only
    // prepared here and the filler reads the rows.
    platform::Statement rows =
        services.db().prepare("SELECT * FROM Oameni WHERE CANAL = ? ORDER BY LOC, NUMEP");
    // Parameters are counted from 1, so this is the query's single question mark.
    rows.bind(1, std::string("DA"));
    // The statement and the claimed name are local, so the hook must finish with both before it
    // returns.
    fillTemplate(name, rows);
}

void TForm3::ListaClick(int mode)
{
    // The hook is tested here because runReport would see only the lambda around it, which is
    // never empty; calling an unset hook inside it would throw. "Lista Avansuri", for example,
    // arrives with mode 3 and calls listBalances(3).
    if (listBalances)
        runReport([this, mode] { listBalances(mode); });
}

void TForm3::ListaIncasari(int mode)
{
    // The same test as in ListaClick, for the same reason. Mode 1 is for receipts, 2 for transfers
    // and 3 for both together, following the entries that call it.
    if (listReceipts)
        runReport([this, mode] { listReceipts(mode); });
}

void TForm3::ListaConsumuri1Click()
{
    // This hook takes no argument, so it is passed on directly and runReport itself can see
    // whether it is set. The three methods below rely on the same.
    runReport(salesJournal);
}

void TForm3::Balantaanalitica1Click()
{
    runReport(analyticBalance);
}

void TForm3::BalantaSintetica1Click()
{
    runReport(syntheticBalance);
}

void TForm3::BorderouConsumuriapafacturate1Click()
{
    runReport(waterBordereau);
}

void TForm3::Istoriculmodificarilordatelor1Click()
{
    // The log is read from the database, so the services must exist before the view is built.
    if (!DataOpen(QStringLiteral("Istoricul modificarilor datelor")))
        return;
    // A new view is made for each click and ends with this method, so nothing of an earlier one is
    // carried over.
    TLogView view(m_frame.services()->db(), this);
    view.ShowLog();
}

} // namespace frame
