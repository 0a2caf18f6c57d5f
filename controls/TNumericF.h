// The numeric edit of every amount, quantity and tariff: right-aligned, starts at "0" and lets
// through only the keys that keep its text a number within the integer and decimal masks.
#pragma once

#include "controls/FilteredLineEdit.h"

namespace controls {

class TNumericF : public FilteredLineEdit
{
    Q_OBJECT
public:
    explicit TNumericF(QWidget *parent = nullptr);

    int MaskInt() const { return m_maskInt; }
    void SetMaskInt(int value) { m_maskInt = value; }
    int MaskZec() const { return m_maskZec; }
    void SetMaskZec(int value) { m_maskZec = value; }

    double GetValue() const;
    // The text rewritten from a value, with the edit's own decimals (numericText).
    void SetValue(double value);

    // Types the text one character at a time through the key filter (what a paste does).
    void pasteText(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void typeCharacter(QChar key);
    void apply(const EditState &s);

    int m_maskInt = 0;
    int m_maskZec = 0;
};

} // namespace controls
