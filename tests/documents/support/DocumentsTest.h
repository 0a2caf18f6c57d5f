// Helpers of the documents tests: money from text, and the text of an RTF file as
// unrtf reads it (through rtf_text.py).
#pragma once

#include "frame/core/Money.h"

#include <QProcess>
#include <QString>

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
