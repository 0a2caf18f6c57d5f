// The two settings files, the id counters and the registry values, each read
// or written at the moment it is needed: nothing is cached, so what another
// workstation wrote into the shared file is seen at the next read.
#pragma once

#include "platform/registry/Registry.h"
#include "platform/sql/Transaction.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class Database;
class IniDocument;
} // namespace platform

namespace frame {

class SettingsStore
{
public:
    // The settings file's name in both folders.
    static inline const QString FileName = QStringLiteral("Ixo.i");

    // dataFolder holds the shared file; localDataFolder the one naming the network folder.
    SettingsStore(QString dataFolder, QString localDataFolder);

    // Ties the shared file to the data folder's connection: from then on every change of the
    // shared file is made holding the folder for writing and lands with a commit of the folder,
    // its old content in the commit's journal. Inside an open transaction the change waits for
    // that transaction's commit (and is gone if it rolls back), so that an operation's records,
    // counters and audit row land together or not at all; outside one it is a commit of its own.
    // Reads see what the open transaction changed. The connection must outlive the store or be
    // detached (nullptr) first. Not attached, a change of the shared file still holds the
    // folder for writing while it is made (and plays back what a crashed commit left first).
    void attach(platform::Database *db) { m_db = db; }

    // Changes of the shared file made while it lives land together, in one commit (attached)
    // or each on its own (not attached). Without commit() they are dropped.
    class Changes
    {
    public:
        explicit Changes(SettingsStore &store);
        void commit();

    private:
        std::optional<platform::Transaction> m_tx;
    };

    // The file in use, found whatever its letter case ("IXO.I" copied from
    // Windows); a new one is written as "Ixo.i".
    QString sharedPath() const;
    QString localPath() const;

    // Missing file, section or key read as the empty text. Writes throw
    // platform::IniError with its text when the file cannot be written.
    QString ReadSharedIni(const QString &section, const QString &key) const;
    void WriteSharedIni(const QString &section, const QString &key, const QString &value);
    QString ReadLocalIni(const QString &section, const QString &key) const;
    void WriteLocalIni(const QString &section, const QString &key, const QString &value);

    // Takes the next id of a counter of section "INDEX" under the settings
    // file's lock, so that two workstations never get the same id; with a
    // count, the first of that many ids in a row, for one write of the file.
    // Attached, never one its table already holds (CounterFloor), whatever the file says.
    std::int64_t NextID(const QString &key, std::int64_t count = 1);
    // An "INDEX" value as a whole number; 1 when missing or not a number. Attached, a counter
    // of a table is read no lower than its CounterFloor.
    std::int64_t ReadIndex(const QString &key) const;
    void WriteIndex(const QString &key, const QString &value);
    void WriteIndex(const QString &key, std::int64_t value);

    // Values under the maker's key for a product (Registry::ProgramProduct for
    // this program). Writes throw platform::RegistryError.
    QString ReadRegistry(std::uint8_t product, const QString &name) const;
    void WriteRegistry(std::uint8_t product, const QString &name, const QString &value);

    const QString &dataFolder() const { return m_dataFolder; }
    const QString &localDataFolder() const { return m_localDataFolder; }

private:
    // The shared file as this store sees it: what the open transaction staged, else the file.
    QByteArray sharedBytes(bool forWriting) const;
    // Runs change on the shared file's content and stores the result (see attach).
    void changeShared(const std::function<void(platform::IniDocument &)> &change);

    platform::Database *m_db = nullptr;
    QString m_dataFolder;
    QString m_localDataFolder;
    platform::Registry m_registry;
};

} // namespace frame
