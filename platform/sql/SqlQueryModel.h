// A read-only table model over the rows of one SQL statement, for the list grids of the screens.
// Rows are kept packed in one buffer and fetched in chunks as the view scrolls; refresh() runs the
// statement again and rowOfId() finds a record again by its id so a screen can reposition.
//
// Roles, as the list grid reads them:
//   header Qt::DisplayRole  the column name            header Qt::UserRole  the field kind
//   ("INTEGER", "FLOAT", "STRING", "BLOB")              cell Qt::UserRole    the row id
#pragma once

#include "platform/sql/Statement.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

class Database;

class SqlQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kFieldKindRole = Qt::UserRole;
    static constexpr int kRowIdRole = Qt::UserRole;
    // Rows read per fetch; the first fetch happens when the query is set.
    static constexpr int kFetchChunk = 2048;

    explicit SqlQueryModel(Database &database, QObject *parent = nullptr);

    // Runs the statement and loads its first chunk; errors are SqlError from the engine.
    void setQuery(const std::string &sql);
    const std::string &query() const { return sql_; }
    // The column whose value is the row id (by result column name, case-insensitive); without one,
    // the row number is the id.
    void setIdColumn(const QString &name);
    // Reads every remaining row at once.
    void fetchAll();

    Q_INVOKABLE void refresh();
    // The row of the record with this id, fetching further rows while it is not found; -1 for none.
    Q_INVOKABLE int rowOfId(const QVariant &id);

    // The value of a cell as the engine gave it.
    Value value(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The failure of the last fetch, empty when it went well.
    const QString &lastError() const { return lastError_; }

signals:
    // A later chunk failed to read; the rows before it stay and no more are fetched.
    void fetchFailed(const QString &message);

public:
    // Bytes held by the packed rows, for the benchmark's figures.
    std::size_t packedBytes() const
    {
        std::size_t bytes = offsets_.capacity() * sizeof(std::uint64_t);
        for (const auto &block : blocks_)
            bytes += block.capacity();
        return bytes;
    }

private:
    void open();
    int readRows(int limit);
    void commitPending();
    void appendValue(int column);
    QVariant idOf(int row) const;

    Database &db_;
    std::string sql_;
    std::optional<Statement> statement_;
    bool done_ = true;
    std::vector<QString> names_;
    std::vector<QString> kinds_;
    QString idName_;
    QString lastError_;
    int idColumn_ = -1;
    // Each row: for every column a tag byte and its payload (see the tags in the source), packed into
    // blocks of about a megabyte. offsets_[r] is where row r starts: block index in the high 32 bits,
    // offset in the block in the low 32 bits.
    std::vector<std::vector<char>> blocks_;
    std::vector<std::uint64_t> offsets_;
    std::vector<std::uint64_t> pending_;
};

} // namespace platform
