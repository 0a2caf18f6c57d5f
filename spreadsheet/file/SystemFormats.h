// The date, time and number conventions the engine renders and parses with:
// the program's own fixed settings (decimal ".", date "dd.mm.yyyy"), never the
// process locale, so a saved text export reads the same on every machine.
#pragma once

#include <QString>
#include <QStringList>

namespace spreadsheet {

struct SystemFormats
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    // Patterns in the date-time formatter's tokens; "m" right after an hour is
    // the minute, so the time patterns are also valid cell number formats.
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongDateFormat = QStringLiteral("d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames = {"ian", "feb", "mar", "apr", "mai", "iun",
                                   "iul", "aug", "sep", "oct", "noi", "dec"};
    QStringList LongMonthNames = {"ianuarie",   "februarie", "martie",    "aprilie",
                                  "mai",        "iunie",     "iulie",     "august",
                                  "septembrie", "octombrie", "noiembrie", "decembrie"};
    // Sunday first, as the formatter counts days of the week.
    QStringList ShortDayNames = {"Du", "Lu", "Ma", "Mi", "Jo", "Vi", "Sa"};
    QStringList LongDayNames = {"duminica", "luni", "marti", "miercuri", "joi", "vineri", "sambata"};

    // The settings the program runs with.
    static const SystemFormats &Program();
};

} // namespace spreadsheet
