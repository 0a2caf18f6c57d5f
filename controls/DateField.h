// The date field of the forms: a date edit shown as "dd.MM.yyyy" with its calendar, into which a
// date is typed as DateTyping says. The field's date changes only when the text typed is a whole
// date; the text half typed stays as typed meanwhile, and leaving the field with it puts the
// last whole date back.
#pragma once

#include <QDateEdit>

namespace controls {

class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(const QDate &date, QWidget *parent = nullptr);

    // True while the text shown is a whole date (the date the field holds).
    bool Whole() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    bool m_typing = false;
};

} // namespace controls
