/*
 * Offers the save, the restore and the remote copy as three buttons and passes the work to the
 * backup's service functions. For a save or restore, a click first asks the host for a file, then
 * holds a Busy while the service runs. The remote copy goes through the host's netExecute hook
 * instead, which is looked at on each showing because it may be set after the form is built.
 * SaveArchiveTo and RestoreArchive serve callers that already have a path, and they leave the form
 * open.
 */
#include "backup/forms/TForm21.h"

#include "backup/service/BackupHost.h"
#include "backup/service/SaveRestore.h"
#include "controls/TFadeButton.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace backup {

using controls::TFadeButton;
using controls::TFadeButtonStyle;

namespace {

// Disabled while a save or restore runs, enabled again on every way out.
class Busy
{
public:
    explicit Busy(QWidget *form) : m_form(form) { m_form->setEnabled(false); }
    // Enables without recalling the earlier state, so a Busy inside another one would enable the
    // form too early.
    ~Busy() { m_form->setEnabled(true); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    QWidget *m_form;
};

TFadeButton *commandButton(const QString &caption, QWidget *parent)
{
    auto *button = new TFadeButton(parent);
    button->SetCaption(caption);
    button->SetStyle(TFadeButtonStyle::bsModern);
    button->SetColor(12032648);
    button->SetColorWhenDown(8479054);
    button->SetHotTrackColor(14141115);
    button->SetShadowColor(4601131);
    button->SetSlowDecease(true);
    button->SetAlignment(Qt::AlignCenter);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(300, 40);
    return button;
}

} // namespace

TForm21::TForm21(BackupHost &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setWindowTitle(QStringLiteral("Salvare - Restaurare"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    BE1 = commandButton(QStringLiteral("Salveaza baza de date"), this);
    FadeButton1 = commandButton(QStringLiteral("Restaureaza baza de date"), this);
    ServBut = commandButton(QStringLiteral("Copie / Recupereaza date la Distanta"), this);
    layout->addWidget(BE1);
    layout->addWidget(FadeButton1);
    layout->addWidget(ServBut);
    connect(BE1, &QAbstractButton::clicked, this, &TForm21::BitBtn1Click);
    connect(FadeButton1, &QAbstractButton::clicked, this, &TForm21::BitBtn2Click);
    connect(ServBut, &QAbstractButton::clicked, this, &TForm21::ServButClick);
    ServBut->setEnabled(false);
}

void TForm21::showEvent(QShowEvent *event)
{
    // The remote copy is there only once its form has been hooked in.
    ServBut->setEnabled(bool(m_host.netExecute));
    QDialog::showEvent(event);
}

bool TForm21::SaveArchiveTo(const QString &path, QString *why)
{
    const Busy busy(this);
    // The qualification picks the free function; the bare name would find this member itself.
    return backup::SaveArchiveTo(m_host, path, why);
}

bool TForm21::RestoreArchive(const QString &path)
{
    const Busy busy(this);
    return backup::RestoreArchive(m_host, path);
}

void TForm21::BitBtn1Click()
{
    const QString file = m_host.chooseSaveArchive();
    if (file.isEmpty())
        return;
    const Busy busy(this);
    // Closing is passed as a callback, so saveOnDemand decides whether and when the form is
    // accepted.
    saveOnDemand(m_host, file, [this]() { accept(); });
}

void TForm21::BitBtn2Click()
{
    const QString file = m_host.chooseOpenArchive();
    if (file.isEmpty())
        return;
    bool restored = false;
    {
        // The inner block ends the Busy before accept(), so the form is enabled again when it
        // closes.
        const Busy busy(this);
        restored = restoreChosenArchive(m_host, file);
    }
    if (restored)
        accept();
}

void TForm21::ServButClick()
{
    // The method is public and can be called past the disabled button; calling an empty
    // std::function would throw.
    if (!m_host.netExecute)
        return;
    hide();
    // No archive is handed over from here, hence the empty name; the form is accepted afterwards
    // whatever was done there.
    m_host.netExecute(QString());
    accept();
}

} // namespace backup
