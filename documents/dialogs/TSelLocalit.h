// The locality dialog of the consumer situations: a locality list and, when the
// caller asks for it, the sort order "NUME" or "ROL". It only collects the choice.
#pragma once

#include <QDialog>

class QComboBox;
class QWidget;

namespace controls {
class TFadeButton;
}

namespace platform {
class Database;
}

namespace documents {

class TSelLocalit : public QDialog
{
    Q_OBJECT

public:
    explicit TSelLocalit(platform::Database &db, QWidget *parent = nullptr);

    // "* indiferent *", then the consumers' localities in order; selects the first.
    void FillLocalities();
    // True when the user accepted; read LocalitC and, when asked for, Sortare.
    bool Execute(bool withSort);

    QComboBox *LocalitC;
    QWidget *CuSortareP;
    QComboBox *Sortare; // "NUME" or "ROL"; the last choice stays
    controls::TFadeButton *MBut1;
    controls::TFadeButton *FadeButton2;

public slots:
    void MemoButClick();
    void FadeButton2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::Database &m_db;
    bool m_result = false;
};

} // namespace documents
