// The personal-code (CNP) edit: only digits enter its text, and it tells whether the code is valid,
// the birth date and the sex it carries.
#pragma once

#include "controls/FilteredLineEdit.h"

#include <QDate>

namespace controls {

class TCNPEdit : public FilteredLineEdit
{
    Q_OBJECT
public:
    explicit TCNPEdit(QWidget *parent = nullptr);

    bool AcceptGol() const { return m_acceptGol; }
    void SetAcceptGol(bool value) { m_acceptGol = value; }

    bool Corect() const;
    // Null when the text holds no valid birth date.
    QDate NascutLa() const;
    QString Sex() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool m_acceptGol = false;
};

} // namespace controls
