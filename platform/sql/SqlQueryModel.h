// A read-only table model over the rows of one SQL statement, for the list grids of the screens.
// Rows are kept packed in one buffer and read in chunks as the view asks for them; the row count is
// the whole result's (one COUNT over the statement), so the scroll range and "of N" are right from
// the start. refresh() runs the statement again and rowOfId() finds a record again by its id so a
// screen can reposition.
//
// Roles, as the list grid reads them (the same numbers as controls/grid/GridRoles.h):
//   header Qt::DisplayRole        the column name
//   header kFieldKindRole         the field kind: "INTEGER", "FLOAT", "STRING", "DATE", "BLOB"
//   header kFieldSizeRole         the declared width of the field (C(40): 40, N(10,2): 10)
//   header kDisplayWidthRole      characters the display text takes at most (a date: 10)
//   header Qt::TextAlignmentRole  numbers to the right, the rest to the left
//   cell   Qt::DisplayRole        the text shown: numbers with their declared decimals, dates as
//                                 "dd.MM.yyyy"; Qt::EditRole the value as the engine gave it
//   cell   Qt::TextAlignmentRole  as the header's
//   cell   kRowIdRole             the row id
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
    static constexpr int kFieldSizeRole = Qt::UserRole + 1;
    static constexpr int kRowIdRole = Qt::UserRole + 2;
    static constexpr int kDisplayWidthRole = Qt::UserRole + 3;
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
    // Rows read from the statement so far (rowCount() is the whole result's).
    int fetchedRows() const { return static_cast<int>(offsets_.size()); }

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
    // A search for kRowIdRole goes through rowOfId(); other searches as the base class does them.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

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
    // What the declared type of a result column says about its display.
    struct ColumnFormat
    {
        QString kind;      // empty for an expression: the values then speak for themselves
        int width = 0;     // declared width, 0 when none
        int decimals = -1; // declared decimals of a REAL, -1 when none
    };
    static ColumnFormat formatOfDeclared(const char *declared);
    QString displayText(const Value &value, int column) const;
    bool rightAligned(int column) const;
    int displayWidth(int column) const;

    // The whole result's row count: -1 when the statement cannot be counted (the model then grows
    // as rows are read).
    int countRows() const;
    // Reads rows until row is in the buffer or the statement ends; the row count does not change.
    void fetchUpTo(int row);
    // Brings the row count in line with the rows read, once the statement has ended with fewer
    // rows than counted or yielded more (a workstation wrote in between).
    void settleCount();
    void settleLater();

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
    std::vector<ColumnFormat> formats_;
    int total_ = -1;
    bool settlePending_ = false;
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
