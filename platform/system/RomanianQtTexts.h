// Romanian for the texts of Qt's own dialogs and menus (file dialogs, message box buttons, the
// edit menu of a text field): Debian ships no Romanian translation of Qt's base texts, and the
// program speaks Romanian everywhere.
#pragma once

#include <QTranslator>

namespace platform {

class RomanianQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    // The Romanian text of one of Qt's texts; empty (Qt keeps its own) for a text we do not know.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
};

// Installs the Romanian texts on the application for its whole life, with the file dialogs' dates,
// and keeps Qt from handing the standard dialogs to the desktop's own, which would speak the
// desktop's language.
void installRomanianQtTexts();

} // namespace platform
