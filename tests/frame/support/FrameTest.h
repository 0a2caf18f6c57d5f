// A scratch program folder for the frame tests: its own Data and Temp, and a
// registry file of its own, so no test touches the user's settings.
#pragma once

#include "frame/core/Folders.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // The scratch program folder with Data (and Temp) made.
    frame::Folders makeFolders();

    static void writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);

    QTemporaryDir dir;
    QString program;
    QString registryDir;
    QString home; // the user's home folder: where the default backup folder goes
};

// Readable failure messages for text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
