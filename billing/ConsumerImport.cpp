/*
 * Locates the other program's data folder, attaches its tables to the open database and copies
 * their holders into Oameni. Each refusal is returned before anything is attached or any
 * transaction begins. The two sources differ in their tables, column list and filter, but both
 * select five columns in the same order, so one insert loop serves them. One FROM text feeds the
 * count and the row query, which ties the number of ids taken to the rows read. Read errors pass
 * through readSource to gain the file's name, while errors of the inserts keep their own text.
 */
#include "billing/ConsumerImport.h"

#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "platform/ini/IniFile.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/system/FileCase.h"

#include <QDir>

namespace billing {

namespace {

// The source table exposed under a name of our own; the same file attached before is reused.
std::string attachSource(platform::Database &db, const QString &path, const std::string &base)
{
    // Both sides of the comparison below get the same absolute and cleaned form, so "a/../b/x.dbf"
    // and "b/x.dbf" count as one file.
    const std::string file = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
    // Tries names until one is free or already stands for this file: with ImportTaxe held by
    // another file, ImportTaxe2 comes next, then ImportTaxe3.
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? base : base + std::to_string(n);
        if (!db.hasTable(name)) {
            db.attachTable(path.toStdString(), name);
            return name;
        }
        if (QDir::cleanPath(QFileInfo(QString::fromStdString(db.tablePath(name))).absoluteFilePath())
                .toStdString() == file)
            return name;
    }
}

// Runs a read of the source tables; a failure names the file that could not be read.
template <typename F> auto readSource(const QString &file, F &&read)
{
    try {
        // Returning the call directly also suits a lambda that yields nothing, like the one that
        // counts the rows.
        return read();
    } catch (const platform::SqlError &error) {
        // The error's kind is carried over, so a caller that tells failures apart by kind still
        // can. Exceptions of other types pass through unchanged.
        throw platform::SqlError("Tabela " + file.toStdString() +
                                     " nu poate fi citita: " + error.engineMessage(),
                                 {}, error.kind());
    }
}

} // namespace

std::optional<ImportRefusal> ImportConsumers(platform::Database &db, frame::SettingsStore &store,
                                             const frame::Folders &folders, ImportSource source,
                                             const QString &programName, const ImportProgress &progress)
{
    const QString &name = programName;
    const QString title = QStringLiteral("Import date din ") + name;
    const QString installed = source == ImportSource::LocalTax
                                  ? store.ReadRegistry(LocalTaxProduct, QStringLiteral("CALE")).trimmed()
                                  : platform::IniFile(platform::fileInFolder(folders.WindowsFolder,
                                                                             frame::OtherProgramSettingsFile))
                                        .read(QStringLiteral("87"), QStringLiteral("CALE"))
                                        .trimmed();
    // The value was trimmed first, so a setting made of blanks counts as not installed.
    if (installed.isEmpty())
        return ImportRefusal{title, QStringLiteral("\rProgramul ") + name +
                                        QStringLiteral(" nu este instalat in acest calculator!")};
    const QString dataFolder = QDir(installed).filePath(QStringLiteral("Data"));
    const QString mainTable = platform::findFileAnyCase(dataFolder, source == ImportSource::LocalTax
                                                                        ? QStringLiteral("Pelmarok.dbf")
                                                                        : QStringLiteral("Tundrasel.dbf"));
    if (mainTable.isEmpty())
        return ImportRefusal{title,
                             QStringLiteral("\rProgramul ") + name + QStringLiteral(" nu contine date!")};

    std::string from, columns, order;
    if (source == ImportSource::LocalTax) {
        const std::string p =
            readSource(mainTable, [&] { return attachSource(db, mainTable, "ImportTaxe"); });
        // These five columns must stay in the order LOC, ROL, ADRESA, NUMEP, CNP, because the
        // insert binds them by position.
        columns = "SATUL, ROL, ADRESA, NUMEP, CNP";
        from = " FROM " + p;
        // The order also decides the numbering: ids are handed out as rows arrive, so they rise by
        // village and roll.
        order = " ORDER BY SATUL, ROL";
    } else {
        const QString volumes = platform::findFileAnyCase(dataFolder, QStringLiteral("Brakeny.dbf"));
        if (volumes.isEmpty())
            return ImportRefusal{title,
                                 QStringLiteral("\rProgramul ") + name + QStringLiteral(" nu contine date!")};
        const std::string i =
            readSource(mainTable, [&] { return attachSource(db, mainTable, "ImportRegistru"); });
        const std::string v = readSource(volumes, [&] { return attachSource(db, volumes, "ImportVolume"); });
        // In SQL a null joined with || makes the whole text null, hence the COALESCE on each part;
        // trim then drops the blank left when the street or the number is missing. In the filter,
        // a register row without a matching volume has a null TIPRA and is left out.
        columns =
            "V.LOCALIT, I.ROL, trim(COALESCE(I.STRADA1, '') || ' ' || COALESCE(I.NR1, '')), I.NUME1, I.CNP1";
        // A blank ANULAT is not "DA": a row is left out only when it was cancelled.
        from = " FROM " + i + " I LEFT JOIN " + v +
               " V ON I.IDVOL=V.IDVOL WHERE COALESCE(I.ANULAT, '')<>'DA' " + "AND V.TIPRA=1";
        order = " ORDER BY V.LOCALIT, I.ROL";
    }

    // Sends the closing progress(0, 0) on every way out from here, exceptions included. It is
    // declared before the transaction, so it is destroyed after it and the closing call comes once
    // the transaction is over. The callback must not throw there, as destructors are noexcept by
    // default.
    struct Stop
    {
        const ImportProgress &progress;
        ~Stop()
        {
            if (progress)
                progress(0, 0);
        }
    } stop{progress};

    platform::Transaction tx = db.transaction();
    int count = 0;
    readSource(mainTable, [&] {
        platform::Statement st = db.prepare("SELECT COUNT(*)" + from);
        if (st.step())
            count = static_cast<int>(st.toInt(0));
    });
    if (progress)
        progress(0, count);
    // An empty source is a success: no id is taken and the caller gets the same result as after a
    // full import.
    if (count == 0) {
        tx.commit();
        return std::nullopt;
    }
    // The ids land with the records: a failed import leaves the counter as it was.
    std::int64_t id = store.NextID(QStringLiteral("IDOM"), count);
    const std::string canal = source == ImportSource::LocalTax ? "DA" : "";
    platform::Statement rows =
        readSource(mainTable, [&] { return db.prepare("SELECT " + columns + from + order); });
    platform::Statement insert = db.prepare(
        "INSERT INTO Oameni (IDOM, LOC, ROL, ADRESA, NUMEP, CNP, TIP, SERIEC, IDX, COTA, CANAL, REST) "
        "VALUES (?, ?, ?, ?, ?, ?, 2, 'A', 0, 1, ?, 0)");
    int done = 0;
    // The count is tested first, so no more rows are inserted than ids were taken.
    while (done < count && readSource(mainTable, [&] { return rows.step(); })) {
        insert.reset();
        insert.bind(1, id++);
        // Result columns count from 0 and parameters from 1, with the id in parameter 1: columns 0
        // to 4 go to parameters 2 to 6.
        for (int c = 0; c < 5; ++c)
            insert.bind(c + 2, rows.toText(c));
        insert.bind(7, canal);
        insert.execute();
        ++done;
        if (progress)
            progress(done, count);
    }
    // The last progress(n, n) comes before this commit, so a full bar does not yet mean that the
    // rows are stored.
    tx.commit();
    return std::nullopt;
}

} // namespace billing
