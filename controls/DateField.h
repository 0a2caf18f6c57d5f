// The date field of the forms: a date edit shown as "dd.MM.yyyy" with its calendar, into which a
// date is typed as DateTyping says. The field's date changes only when the text typed is a whole
// date within the program's years; the text half typed stays as typed meanwhile. Coming into the
// field selects its whole text, so that the date typed replaces the one shown; Tab and Enter
// leave it as they leave any field. Leaving it with a text that is not its date puts that date
// back and says so.
#pragma once

#include <QDateEdit>

#include <functional>
#include <memory>

namespace controls {

class THintBalloonControl;

class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(const QDate &date, QWidget *parent = nullptr);
    ~DateField() override;

    // True while the text shown is the date the field holds.
    bool Whole() const;

    // Puts the date the field holds back when the text shown is not it, saying so: a form calls it
    // before it reads the date, since its buttons take no focus away from the field. False when
    // the text had to be put back.
    bool Settle();
    // Settle for every date field of the window; false when one of them had to be put back.
    static bool SettleAll(const QWidget *window);

    // How the field tells the user; by default a "Problema !" balloon on the field.
    std::function<void(QWidget *field, const QString &text)> Problem;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    void say(const QString &text);

    bool m_typing = false;
    std::unique_ptr<THintBalloonControl> m_balloons;
};

} // namespace controls
