// The backup form "Salvare - Restaurare": the save on demand, the restore of a
// chosen archive and the way to the remote copy. The work itself is in
// backup/service; the form only disables itself while it runs.
#pragma once

#include <QDialog>

namespace controls {
class TFadeButton;
}

namespace backup {

class BackupHost;

class TForm21 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm21(BackupHost &host, QWidget *parent = nullptr);

    // The whole save without dialogs (the close-time backup, the remote copy);
    // *why, when given, tells why it failed.
    bool SaveArchiveTo(const QString &path, QString *why = nullptr);
    // The restore of a fetched archive; the caller ends the program on true.
    bool RestoreArchive(const QString &path);

    void BitBtn1Click();
    void BitBtn2Click();
    void ServButClick();

    controls::TFadeButton *BE1 = nullptr;
    controls::TFadeButton *FadeButton1 = nullptr;
    controls::TFadeButton *ServBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    BackupHost &m_host;
};

} // namespace backup
