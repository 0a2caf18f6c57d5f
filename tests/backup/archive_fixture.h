// Archives forged byte by byte, data folders to save, and a scripted host for
// the backup and restore tests.
#pragma once

#include "backup/archive/FileOps.h"
#include "backup/archive/MemberSink.h"
#include "backup/service/BackupHost.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace backuptest {

// The member bytes of the golden archives (the same rule as golden/forge.py).
QByteArray pattern(int size, quint32 seed);
QString goldenPath(const QString &name);
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

QByteArray int32le(qint32 value);
// One zlib stream of `data` at `level`.
QByteArray zlibStream(const QByteArray &data, int level = 9);
// A member as the archive stores it, with its header values given outright.
QByteArray rawMember(const QByteArray &name, qint32 size, const QByteArray &stream);
QByteArray member(const QByteArray &name, const QByteArray &data, int level = 9);
QByteArray archive(const QList<QByteArray> &members);

// Archives every reader must refuse: truncation in each field and between
// members, corruption, hostile names, bad lengths and counts.
struct DamagedArchive
{
    const char *what;
    QByteArray bytes;
};
QList<DamagedArchive> damagedArchives();

// The independent reader, Python's zlib: one line per member with its name
// (hex), size and MD5, then "rest" and the bytes after the last member.
QString pythonListing(const QString &archivePath);
// The same lines from members read by our reader.
QString listingOf(const QList<backup::MemorySink::Member> &members);

// Every file and folder under `folder`, by relative path, with its bytes
// (folders as "<dir>"); equal snapshots mean byte-identical trees.
QMap<QString, QByteArray> snapshot(const QString &folder);
// Files this process holds open under `folder` (from /proc/self/fd).
QStringList openFilesUnder(const QString &folder);

// The program's folders under one temporary folder: Prog/Data (the data
// folder), Prog/Temp, and Salvari (the automatic backup folder), with a
// sentinel file beside them that no operation may touch.
class ScriptedHost : public backup::BackupHost
{
public:
    ScriptedHost();

    QString root() const { return m_root.path(); }
    QString sentinel() const;

    QString programFolder() const override { return program; }
    QString dataFolder() const override { return data; }
    QString localDataFolder() const override { return local; }
    QString tempFolder() const override { return temp; }
    QString caleSalvari() const override { return cale; }
    QDate today() const override { return date; }
    QString freeTempName(const QString &prefix, const QString &ext) override;
    int mesaj(const QString &title, const QString &text, int kind, int buttons) override;
    QString chooseSaveArchive() override { return saveChoice; }
    QString chooseOpenArchive() override { return openChoice; }
    void progressStart(const QString &descr) override;
    void progressPosition(qint64 done, qint64 total) override;
    void progressStop() override;
    void closeDatabase() override { ++databaseCloses; }
    void requestQuit() override { ++quitRequests; }
    void endProcess() override { ++processEnds; }
    qint64 unpackCap() const override { return cap; }
    backup::FileOps &fileOps() override { return ops; }

    QString program, data, local, temp, cale;
    QDate date{2026, 12, 12};
    QString saveChoice, openChoice;
    qint64 cap = backup::kDefaultUnpackCap;
    backup::FileOps ops;

    // Answers to the questions, in order; without one, Da (or OK).
    QList<int> answers;
    // "title / text" of every message shown.
    QStringList messages;
    QStringList progressCaptions;
    bool progressShown = false;
    int databaseCloses = 0;
    int quitRequests = 0;
    int processEnds = 0;

private:
    QTemporaryDir m_root;
};

// Writes the program's tables into `folder` with the production-index flag
// set, a .mdx beside two of them, a memo file, Ixo.i, a 0-byte file, a
// subfolder and a file with a cp1250 name.
void fillDataFolder(const QString &folder);

// Scratch folders left in the Temp folder.
QStringList scratchFolders(const QString &temp);

} // namespace backuptest
