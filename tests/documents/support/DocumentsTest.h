// Helpers of the documents tests: money from text, and the text of an RTF file as
// unrtf reads it (through rtf_text.py).
#pragma once

#include "frame/core/Money.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace documents_test {

inline frame::Money money(const char *text)
{
    return *frame::Money::fromText(QString::fromLatin1(text));
}

inline QString rtfText(const QString &file)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(QUENTA_SOURCE_DIR "/tests/documents/rtf_text.py"), file});
    run.waitForFinished(30000);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace documents_test

namespace documents_test {

// The cells of a workbook as xls_cells.py prints them: "SHEET!A1\ttype\tvalue\tformat" lines.
inline QStringList xlsCells(const QString &file)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(QUENTA_SOURCE_DIR "/tests/documents/xls_cells.py"), file});
    run.waitForFinished(60000);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The cells as "A1=value" (type and format left out), sheet name dropped, for one sheet.
inline QStringList cellValues(const QString &file, const QString &sheet = {})
{
    QStringList out;
    for (const QString &line : xlsCells(file)) {
        const QStringList parts = line.split(u'\t');
        const qsizetype bang = parts[0].indexOf(u'!');
        if (!sheet.isEmpty() && parts[0].left(bang) != sheet)
            continue;
        out << parts[0].mid(bang + 1) + u'=' + parts.value(2);
    }
    return out;
}

} // namespace documents_test
