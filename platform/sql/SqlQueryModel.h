// A read-only table model over the rows of one SQL statement, for the list grids of the screens.
// Rows are kept packed in one buffer and read in chunks, in order, as the view asks for them; the
// row count is the whole result's (one COUNT while the statement runs, only when its first chunk
// did not finish it), so the scroll range and "of N" are right from the start. A row asked for far
// past the rows read in order (Ctrl+End, the thumb at the bottom) is read with a window of rows
// around it, by the statement with its order reversed, instead of reading every row before it.
// refresh() runs the statement again and rowOfId() finds a record again by its id so a screen can
// reposition.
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

#include "platform/sql/QueryText.h"
#include "platform/sql/RowPlaces.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/Statement.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3_stmt;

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
    // Rows past the ones read in order that are still read in order when asked for; a row further
    // on is read with a window of kWindowRows rows around it, or of a chunk next to rows read before.
    static constexpr int kInOrderReach = 2 * kFetchChunk;
    static constexpr int kWindowRows = 512;
    // Records from which a statement over a whole table (its columns, perhaps in an order) is
    // counted by the table's own count of live rows: a COUNT statement steps through every row.
    static constexpr int kCountedByTheTable = 1 << 14;

    explicit SqlQueryModel(Database &database, QObject *parent = nullptr);

    // How much of the result a query reads when it is set.
    enum class Fetch {
        InChunks, // the first chunk, and the count of the whole result
        Whole     // every row at once, for a list the screen reads whole anyway: no count to take
    };
    // Runs the statement and loads its first chunk (or all of it); errors are SqlError from the
    // engine.
    void setQuery(const std::string &sql, Fetch fetch = Fetch::InChunks);
    // A list of many wide rows read by their keys: orderSql gives every row of the list in its
    // order, first the key rowSql finds the row by (its one parameter), then the row's id (more
    // columns may follow for the order's sake);
    // rowSql gives the columns the model shows, of the row whose key is ?1 (and whose id ?2, when it
    // has a second parameter: a key that may come to name another row is checked with it). The keys are read whole here, a row's columns the
    // first time it is asked for, so an open costs the order and the rows in sight, not every
    // row's texts. A row gone since the keys were read shows no values.
    void setKeyedQuery(const std::string &orderSql, const std::string &rowSql);
    const std::string &query() const { return sql_; }
    // The column whose value is the row id (by result column name, case-insensitive); without one,
    // the row number is the id.
    void setIdColumn(const QString &name);
    // Reads every remaining row at once.
    void fetchAll();
    // Rows read from the statement so far, in order and in windows (rowCount() is the whole
    // result's).
    int fetchedRows() const { return head_ + windowRows_; }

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
        std::size_t bytes = rows_.bytes() + keys_.bytes();
        for (const auto *store : {&blocks_, &keyBlocks_})
            for (const auto &block : *store)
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

    // The whole result's row count as of now: -1 when the statement cannot be counted (the model
    // then grows as rows are read). Called while the statement in order holds the folder, so the
    // count and the rows agree.
    int countRows() const;
    // Reads rows in order until row is in the buffer or the statement ends, or reads a window
    // around it when it lies far ahead; the row count does not change.
    void fetchUpTo(int row);
    void readWindow(int row);
    // Brings the row count in line with a new count, or with the rows read once the statement has
    // ended with fewer rows than counted or yielded more (a workstation wrote in between).
    void settleCount();
    void settleLater();
    void reportFailure(const SqlError &error);

    void open();
    // Reads up to limit rows in order; the statement keeps the folder until pause().
    int readRows(int limit);
    // A keyed list: every row's key and id, in order; and one row's columns, by its key.
    void readKeys();
    std::uint64_t loadRow(int row);
    void pause();
    // Another workstation committed since the last read: the statement starts again, passes over
    // the rows the list holds, and the rows read in windows go (they may have moved).
    void restartAfterCommit();
    // Packs the statement's current row (its first `columns` columns) at the end of `blocks`.
    static std::uint64_t storeRow(sqlite3_stmt *stmt, std::vector<std::vector<char>> &blocks, int columns);
    std::uint64_t storeRow(sqlite3_stmt *stmt);
    static Value packedValue(const std::vector<std::vector<char>> &blocks, std::uint64_t at, int column);
    QVariant idOf(int row) const;

    Database &db_;
    std::string sql_;
    querytext::Shape shape_;
    Fetch fetch_ = Fetch::InChunks;
    std::optional<Statement> statement_;
    // The window statement, prepared at the first window and kept for the next ones.
    std::optional<Statement> window_;
    bool done_ = true;
    std::vector<QString> names_;
    std::vector<ColumnFormat> formats_;
    int total_ = -1;
    // Rows the views know of while the result is not counted.
    int known_ = 0;
    // A count taken after another workstation's commit, waiting for settleCount(); -1 for none.
    int recounted_ = -1;
    bool settlePending_ = false;
    QString idName_;
    QString lastError_;
    int idColumn_ = -1;
    // Each row: for every column a tag byte and its payload (see the tags in the source), packed into
    // blocks of about a megabyte. rows_[r] is where row r starts: block index in the high 32 bits,
    // offset in the block in the low 32 bits; kUnread for a row not read yet.
    std::vector<std::vector<char>> blocks_;
    RowPlaces rows_;
    // Rows 0 .. head_ - 1 were read in order; windowRows_ more were read in windows further on.
    int head_ = 0;
    int windowRows_ = 0;
    // A keyed list (setKeyedQuery): the row statement, and each row's key and id packed as the
    // rows are, in order; rows_ then holds the rows whose columns were read.
    std::string rowSql_;
    std::optional<Statement> rowStatement_;
    std::vector<std::vector<char>> keyBlocks_;
    RowPlaces keys_;
};

} // namespace platform
