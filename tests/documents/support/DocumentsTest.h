// Helpers of the documents tests: money from text, the text of an RTF file as unrtf
// reads it (rtf_text.py) and the cells of a workbook as xlrd reads them (xls_cells.py).
#pragma once

#include "frame/core/Money.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#include <gtest/gtest.h>

namespace documents_test {

inline frame::Money money(const char *text)
{
    return *frame::Money::fromText(QString::fromLatin1(text));
}

// What one of the reader scripts of tests/documents prints for file.
inline QString readerOutput(const char *script, const QString &file)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(QUENTA_SOURCE_DIR "/tests/documents/") + QLatin1String(script), file});
    run.waitForFinished(60000);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

// What a python program given as text prints for file (its sys.argv[1]), trimmed.
inline std::string pythonOutput(const QString &program, const QString &file)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program, file});
    run.waitForFinished(120000);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return run.readAllStandardOutput().trimmed().toStdString();
}

inline QString rtfText(const QString &file)
{
    return readerOutput("rtf_text.py", file);
}

// The cells of a workbook as xls_cells.py prints them: "SHEET!A1\ttype\tvalue\tformat" lines.
inline QStringList xlsCells(const QString &file)
{
    return readerOutput("xls_cells.py", file).split(u'\n', Qt::SkipEmptyParts);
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
