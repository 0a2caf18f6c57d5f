// The company's bank accounts on the administration form: the account list with
// its bank, the add, change and delete buttons, and the small IBAN dialog.
#pragma once

#include "frame/core/BankAccounts.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace frame {

class Frame;

// "Conturi IBAN": the IBAN checked while typed; "&Memoreaza" only for a valid one.
class TAddCont : public QDialog
{
    Q_OBJECT

public:
    explicit TAddCont(QWidget *parent = nullptr);

    // True when "&Memoreaza" closed it; Cont then holds the IBAN without blanks.
    bool Execute();
    void ContChange();

    QLineEdit *Cont = nullptr;
    QLabel *Banca = nullptr;
    QPushButton *MemoBut = nullptr, *CloseBut = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// "Conturi Banci" on the "Date Facturare" tab.
class AccountsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AccountsPanel(Frame &frame, QWidget *parent = nullptr);

    void LoadAccounts();
    void UpdateAccountButtons();
    void ContChange();
    void AddContBClick();
    void EditContBClick();
    void DelContBClick();

    QComboBox *Cont = nullptr;
    QLabel *Banca = nullptr;
    QPushButton *AddContB = nullptr, *EditContB = nullptr, *DelContB = nullptr;
    TAddCont *Dialog = nullptr;

private:
    QStringList listed() const;
    void show(const QStringList &accounts, const QString &selected);
    void engineError(const std::exception &e);
    // Runs a change of the table; the list follows only once it is stored.
    void store(const std::function<AccountChange(QStringList &)> &change, const QString &iban);

    Frame &m_frame;
};

// " Schimbare parola  ": the new administrator password typed twice.
class PasswordPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PasswordPanel(Frame &frame, QWidget *parent = nullptr);

    void BitBtn1Click();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Frame &m_frame;
};

} // namespace frame
