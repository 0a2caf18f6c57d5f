// Settings files through IniFile, registry values through Registry.
#include "frame/core/SettingsStore.h"

#include "frame/core/Counters.h"

#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/FolderLock.h"
#include "platform/ini/IniDocument.h"
#include "platform/ini/IniFile.h"
#include "platform/sql/Database.h"
#include "platform/system/FileCase.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <utility>

namespace frame {

namespace {

const QString IndexSection = QStringLiteral("INDEX");

// A change of the shared file made without the folder's connection still waits for the folder's
// writer, so that it never falls between a commit's reading and writing of the file, and plays
// back first what a crashed commit left, so that the playback never takes the change back.
class FolderWriter
{
public:
    explicit FolderWriter(const QString &folder) : m_lock(QFile::encodeName(folder).toStdString(), -1)
    {
        m_lock.setHotJournalHandler([this] { platform::DbfJournal::recover(m_lock.folder(), m_lock.folderFd()); });
        try {
            m_lock.beginWrite();
        } catch (const platform::DbfError &e) {
            throw platform::IniError(e.what());
        }
    }
    ~FolderWriter() { m_lock.endWrite(); }
    FolderWriter(const FolderWriter &) = delete;
    FolderWriter &operator=(const FolderWriter &) = delete;

private:
    platform::FolderLock m_lock;
};

} // namespace

SettingsStore::SettingsStore(QString dataFolder, QString localDataFolder)
    : m_dataFolder(std::move(dataFolder)), m_localDataFolder(std::move(localDataFolder))
{
}

QString SettingsStore::sharedPath() const
{
    return platform::fileInFolder(m_dataFolder, FileName);
}

QString SettingsStore::localPath() const
{
    return platform::fileInFolder(m_localDataFolder, FileName);
}

SettingsStore::Changes::Changes(SettingsStore &store)
{
    if (!store.m_db)
        return;
    try {
        m_tx.emplace(store.m_db->transaction());
    } catch (const platform::SqlError &e) {
        // The folder held by another workstation past the wait, or one that cannot be written.
        throw platform::IniError(e.engineMessage());
    }
}

void SettingsStore::Changes::commit()
{
    if (!m_tx)
        return;
    try {
        m_tx->commit();
    } catch (const platform::SqlError &e) {
        throw platform::IniError(e.engineMessage());
    }
}

QByteArray SettingsStore::sharedBytes(bool forWriting) const
{
    const QString path = sharedPath();
    if (m_db) {
        if (const std::string *staged = m_db->stagedFile(QFileInfo(path).fileName().toStdString()))
            return QByteArray::fromStdString(*staged);
    }
    QFile file(path);
    if (!file.exists())
        return {};
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (forWriting && (!file.isOpen() || file.error() != QFileDevice::NoError))
        throw platform::IniError("Fisierul de setari " + path.toStdString() +
                                 " nu poate fi citit: rescrierea lui i-ar pierde continutul");
    return bytes;
}

void SettingsStore::changeShared(const std::function<void(platform::IniDocument &)> &change)
{
    Changes changes(*this);
    const QString path = sharedPath();
    const QByteArray bytes = sharedBytes(true);
    platform::IniDocument doc = platform::IniDocument::parse(bytes);
    change(doc);
    const QByteArray changed = doc.serialize();
    // The same bytes again (a value written as it stands) leave the file as it is.
    if (changed != bytes || !QFile::exists(path))
        m_db->stageFile(QFileInfo(path).fileName().toStdString(), changed.toStdString());
    changes.commit();
}

QString SettingsStore::ReadSharedIni(const QString &section, const QString &key) const
{
    if (!m_db)
        return platform::IniFile(sharedPath()).read(section, key);
    return platform::IniDocument::parse(sharedBytes(false)).value(section, key).value_or(QString());
}

void SettingsStore::WriteSharedIni(const QString &section, const QString &key, const QString &value)
{
    if (!m_db) {
        FolderWriter writer(m_dataFolder);
        platform::IniFile(sharedPath()).write(section, key, value);
        return;
    }
    changeShared([&](platform::IniDocument &doc) { doc.setValue(section, key, value); });
}

QString SettingsStore::ReadLocalIni(const QString &section, const QString &key) const
{
    if (localPath() == sharedPath())
        return ReadSharedIni(section, key);
    return platform::IniFile(localPath()).read(section, key);
}

void SettingsStore::WriteLocalIni(const QString &section, const QString &key, const QString &value)
{
    // Working locally, both are the data folder's one file.
    if (localPath() == sharedPath()) {
        WriteSharedIni(section, key, value);
        return;
    }
    platform::IniFile(localPath()).write(section, key, value);
}

std::int64_t SettingsStore::NextID(const QString &key, std::int64_t count)
{
    if (!m_db) {
        FolderWriter writer(m_dataFolder);
        return platform::IniFile(sharedPath()).takeNext(IndexSection, key, count);
    }
    std::int64_t id = 0;
    changeShared([&](platform::IniDocument &doc) {
        // Looked up with the folder held for writing: no workstation adds rows before the commit.
        id = platform::IniFile::takeNext(
            doc, IndexSection, key, count, sharedPath(),
            CounterFloor(*m_db, key).value_or(std::numeric_limits<std::int64_t>::min()));
    });
    return id;
}

std::int64_t SettingsStore::ReadIndex(const QString &key) const
{
    if (!m_db)
        return platform::IniFile(sharedPath()).readCounter(IndexSection, key);
    const std::int64_t stored = platform::parseWholeNumber(ReadSharedIni(IndexSection, key)).value_or(1);
    const std::optional<std::int64_t> floor = CounterFloor(*m_db, key);
    return floor ? std::max(stored, *floor) : stored;
}

void SettingsStore::WriteIndex(const QString &key, const QString &value)
{
    WriteSharedIni(IndexSection, key, value);
}

void SettingsStore::WriteIndex(const QString &key, std::int64_t value)
{
    WriteIndex(key, QString::number(value));
}

QString SettingsStore::ReadRegistry(std::uint8_t product, const QString &name) const
{
    return m_registry.read(product, name);
}

void SettingsStore::WriteRegistry(std::uint8_t product, const QString &name, const QString &value)
{
    m_registry.write(product, name, value);
}

} // namespace frame
