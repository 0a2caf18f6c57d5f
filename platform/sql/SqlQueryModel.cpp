// Rows are decoded from the packed buffer only when a cell is painted, so 600,000 rows cost their
// bytes and one offset each, not a QVariant per cell.
#include "platform/sql/SqlQueryModel.h"

#include "platform/sql/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {

namespace {

enum Tag : char {
    TagNull = 0,
    TagInteger = 1,  // 8 bytes
    TagReal = 2,     // 8 bytes
    TagText = 3,     // 4-byte length, then the UTF-8 bytes
    TagSmallInt = 4, // 4 bytes: most ids, numbers and counters
    TagShortText = 5 // 1-byte length: every dBASE character field fits
};

// Rows are packed into blocks of this size, so that growing the store never copies what is there.
constexpr std::size_t kBlockSize = 1 << 20;

// Where a row not read yet would start.
constexpr std::uint64_t kUnread = RowPlaces::kUnread;

template <typename T> T readRaw(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// "TEXT(40)", "REAL(10,2)", "INTEGER(6)", "DATE TEXT" as the dBASE tables declare them; other
// tables' types ("VARCHAR(20)", "DOUBLE") by the same rules of thumb the engine uses.
SqlQueryModel::ColumnFormat SqlQueryModel::formatOfDeclared(const char *declared)
{
    ColumnFormat format;
    if (!declared)
        return format;
    const QString d = QString::fromLatin1(declared).toUpper();
    if (d.startsWith(QLatin1String("DATE")))
        format.kind = QStringLiteral("DATE");
    else if (d.contains(QLatin1String("INT")))
        format.kind = QStringLiteral("INTEGER");
    else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
             d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUM")) ||
             d.contains(QLatin1String("DEC")))
        format.kind = QStringLiteral("FLOAT");
    else if (d.contains(QLatin1String("BLOB")))
        format.kind = QStringLiteral("BLOB");
    else
        format.kind = QStringLiteral("STRING");
    const qsizetype open = d.indexOf(QLatin1Char('('));
    const qsizetype close = d.indexOf(QLatin1Char(')'), open);
    if (open >= 0 && close > open) {
        const QStringList numbers = d.mid(open + 1, close - open - 1).split(QLatin1Char(','));
        format.width = std::max(0, numbers.value(0).trimmed().toInt());
        if (numbers.size() > 1 && format.kind == QLatin1String("FLOAT"))
            format.decimals = std::clamp(numbers.value(1).trimmed().toInt(), 0, 15);
    }
    return format;
}

SqlQueryModel::SqlQueryModel(Database &database, QObject *parent) : QAbstractTableModel(parent), db_(database)
{
}

void SqlQueryModel::setQuery(const std::string &sql, Fetch fetch)
{
    sql_ = sql;
    rowSql_.clear();
    fetch_ = fetch;
    shape_ = querytext::shapeOf(sql);
    refresh();
}

void SqlQueryModel::setKeyedQuery(const std::string &orderSql, const std::string &rowSql)
{
    sql_ = orderSql;
    rowSql_ = rowSql;
    fetch_ = Fetch::Whole;
    shape_ = querytext::Shape();
    refresh();
}

void SqlQueryModel::setIdColumn(const QString &name)
{
    idName_ = name;
    idColumn_ = -1;
    for (std::size_t c = 0; c < names_.size(); ++c)
        if (names_[c].compare(name, Qt::CaseInsensitive) == 0)
            idColumn_ = static_cast<int>(c);
}

void SqlQueryModel::open()
{
    statement_.reset();
    window_.reset();
    rowStatement_.reset();
    blocks_.clear();
    rows_.clear();
    keyBlocks_.clear();
    keys_.clear();
    head_ = 0;
    windowRows_ = 0;
    known_ = 0;
    names_.clear();
    formats_.clear();
    total_ = -1;
    recounted_ = -1;
    lastError_.clear();
    done_ = true;
    if (sql_.empty())
        return;
    statement_.emplace(db_.prepare(sql_));
    if (!rowSql_.empty()) {
        rowStatement_.emplace(db_.prepare(rowSql_));
        const int parameters = rowStatement_->parameterCount();
        if (statement_->columnCount() < 2 || parameters < 1 || parameters > 2)
            throw SqlError("Lista citita dupa chei cere cheia si id-ul fiecarui rand, si cheia ca parametru",
                           sql_);
    }
    const Statement &shown = rowStatement_ ? *rowStatement_ : *statement_;
    const int columns = shown.columnCount();
    for (int c = 0; c < columns; ++c) {
        names_.push_back(QString::fromStdString(shown.columnName(c)));
        formats_.push_back(formatOfDeclared(sqlite3_column_decltype(shown.handle(), c)));
    }
    done_ = false;
    setIdColumn(idName_);
}

int SqlQueryModel::countRows() const
{
    try {
        // A list over millions of invoices opens in the time of its first page. A small table is
        // counted by its statement, which costs nothing there.
        if (const std::string table = querytext::wholeTable(sql_);
            !table.empty() && db_.recordsHint(table) >= kCountedByTheTable) {
            if (const std::optional<std::int64_t> live = db_.liveRows(table))
                return static_cast<int>(std::min<std::int64_t>(*live, INT32_MAX));
        }
        Statement count = db_.prepare("SELECT COUNT(*) FROM (" + querytext::countable(sql_) + "\n)");
        if (count.step())
            return static_cast<int>(std::min<std::int64_t>(count.toInt(0), INT32_MAX));
    } catch (const SqlError &) {
        // Not a plain query (a PRAGMA, say): the rows are counted as they are read.
    }
    return -1;
}

void SqlQueryModel::refresh()
{
    beginResetModel();
    try {
        open();
        // A grouped result costs its whole work before its first row: reading the rest is cheap,
        // counting would run the grouping a second time. A sorted list read whole would be
        // sorted twice the same way.
        if (rowStatement_)
            readKeys();
        else
            readRows(shape_.grouped || fetch_ == Fetch::Whole ? INT32_MAX : kFetchChunk);
        // Counted while the statement still holds the folder, so the count is of the same data.
        if (!done_)
            total_ = countRows();
        if (done_ || (total_ >= 0 && head_ > total_))
            total_ = head_;
        known_ = head_;
        pause();
    } catch (...) {
        statement_.reset();
        rowStatement_.reset();
        done_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

std::uint64_t SqlQueryModel::storeRow(sqlite3_stmt *stmt)
{
    return storeRow(stmt, blocks_, static_cast<int>(names_.size()));
}

namespace {

// The block a new row goes to, and the place it starts at.
std::vector<char> &blockForRow(std::vector<std::vector<char>> &blocks, std::uint64_t *at)
{
    if (blocks.empty() || blocks.back().size() >= kBlockSize) {
        blocks.emplace_back();
        blocks.back().reserve(kBlockSize + 4096);
    }
    *at = (static_cast<std::uint64_t>(blocks.size() - 1) << 32) | blocks.back().size();
    return blocks.back();
}

} // namespace

std::uint64_t SqlQueryModel::storeRow(sqlite3_stmt *stmt, std::vector<std::vector<char>> &blocks, int columns)
{
    std::uint64_t at = 0;
    std::vector<char> &block = blockForRow(blocks, &at);
    auto put = [&block](const void *data, std::size_t size) {
        const auto *bytes = static_cast<const char *>(data);
        block.insert(block.end(), bytes, bytes + size);
    };
    for (int column = 0; column < columns; ++column) {
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL: block.push_back(TagNull); break;
        case SQLITE_INTEGER: {
            const std::int64_t v = sqlite3_column_int64(stmt, column);
            if (v >= INT32_MIN && v <= INT32_MAX) {
                const std::int32_t small = static_cast<std::int32_t>(v);
                block.push_back(TagSmallInt);
                put(&small, 4);
            } else {
                block.push_back(TagInteger);
                put(&v, 8);
            }
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(stmt, column);
            block.push_back(TagReal);
            put(&v, 8);
            break;
        }
        default: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            const std::uint32_t length = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, column));
            if (length <= 255) {
                block.push_back(TagShortText);
                block.push_back(static_cast<char>(static_cast<unsigned char>(length)));
            } else {
                block.push_back(TagText);
                put(&length, 4);
            }
            if (length > 0)
                put(text, length);
            break;
        }
        }
    }
    return at;
}

int SqlQueryModel::readRows(int limit)
{
    int read = 0;
    if (!done_ && !statement_->resume())
        restartAfterCommit();
    while (!done_ && read < limit) {
        if (!statement_->step()) {
            done_ = true;
            // The statement is finished; let go of its read cursor and of the spare room.
            statement_.reset();
            if (!blocks_.empty())
                blocks_.back().shrink_to_fit();
            break;
        }
        const std::uint64_t at = storeRow(statement_->handle());
        const auto row = static_cast<std::size_t>(head_);
        if (row < rows_.size()) {
            // Read before in a window: the row in order stands for it from now on.
            if (rows_[row] != kUnread)
                --windowRows_;
            rows_.set(row, at);
        } else {
            rows_.push_back(at);
        }
        ++head_;
        ++read;
    }
    if (done_ && static_cast<int>(rows_.size()) > head_) {
        // The statement ended before rows a window read (a workstation deleted some meanwhile).
        rows_.resize(static_cast<std::size_t>(head_));
        windowRows_ = 0;
    }
    return read;
}

void SqlQueryModel::readKeys()
{
    while (statement_->step()) {
        keys_.push_back(storeRow(statement_->handle(), keyBlocks_, 2));
        ++head_;
    }
    done_ = true;
    statement_.reset();
    if (!keyBlocks_.empty())
        keyBlocks_.back().shrink_to_fit();
}

std::uint64_t SqlQueryModel::loadRow(int row)
{
    const auto place = static_cast<std::size_t>(row);
    Statement &statement = *rowStatement_;
    std::uint64_t at = kUnread;
    try {
        statement.reset();
        statement.bind(1, packedValue(keyBlocks_, keys_[place], 0));
        if (statement.parameterCount() == 2)
            statement.bind(2, packedValue(keyBlocks_, keys_[place], 1));
        if (statement.step())
            at = storeRow(statement.handle());
        statement.reset();
    } catch (const SqlError &error) {
        statement.reset();
        reportFailure(error);
    }
    if (at == kUnread) {
        // Gone since the keys were read, or not readable now: a row of no values, asked for once.
        std::vector<char> &block = blockForRow(blocks_, &at);
        block.insert(block.end(), names_.size(), TagNull);
    }
    rows_.set(place, at);
    return at;
}

void SqlQueryModel::pause()
{
    // No lock on the folder between two reads: the other workstations commit meanwhile.
    if (!done_ && statement_)
        statement_->suspend();
}

void SqlQueryModel::restartAfterCommit()
{
    // The statement is back at its start and holds nothing. The rows read in windows may have moved
    // with the commit; the rows read in order stay as they were read, and the statement passes
    // over them.
    rows_.unset(static_cast<std::size_t>(head_), rows_.size());
    windowRows_ = 0;
    for (int skip = head_; skip > 0; --skip) {
        if (!statement_->step()) {
            done_ = true;
            statement_.reset();
            return;
        }
    }
    // Holding the folder again, the count is taken anew.
    if (total_ >= 0 && head_ > 0) {
        const int count = countRows();
        if (count >= 0) {
            recounted_ = std::max(count, head_);
            settleLater();
        }
    }
}

void SqlQueryModel::reportFailure(const SqlError &error)
{
    lastError_ = QString::fromStdString(error.what());
    // Asked from inside the views' painting: the signal waits for the event loop.
    QMetaObject::invokeMethod(
        this, [this, message = lastError_] { emit fetchFailed(message); }, Qt::QueuedConnection);
}

bool SqlQueryModel::canFetchMore(const QModelIndex &parent) const
{
    // Counted rows are read when they are asked for; the view's own fetching only matters for rows
    // the count did not know of.
    return !parent.isValid() && !done_ && (total_ < 0 || head_ >= total_);
}

void SqlQueryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || done_)
        return;
    const int before = rowCount();
    try {
        readRows(kFetchChunk);
        pause();
    } catch (const SqlError &error) {
        // Called from inside the view's event handling, so the failure is reported, not thrown;
        // the rows read before it stay.
        statement_.reset();
        done_ = true;
        lastError_ = QString::fromStdString(error.what());
        emit fetchFailed(lastError_);
    }
    const int after = head_;
    if (after <= before)
        return;
    beginInsertRows(QModelIndex(), before, after - 1);
    if (total_ >= 0)
        total_ = after;
    known_ = after;
    endInsertRows();
}

void SqlQueryModel::fetchAll()
{
    if (!done_) {
        try {
            readRows(INT32_MAX);
        } catch (const SqlError &error) {
            statement_.reset();
            done_ = true;
            lastError_ = QString::fromStdString(error.what());
            emit fetchFailed(lastError_);
        }
    }
    settleCount();
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

void SqlQueryModel::fetchUpTo(int row)
{
    if (row < 0 || done_)
        return;
    const bool read =
        static_cast<std::size_t>(row) < rows_.size() && rows_[static_cast<std::size_t>(row)] != kUnread;
    // Rows near the ones read in order are read in order even when a window holds them, so that the
    // seam between the two never shows: rows of equal sort keys may come in another order backwards.
    const bool inReach = row < head_ + kInOrderReach;
    if (row < head_ || (read && !inReach))
        return;
    try {
        if (inReach || shape_.window.empty() || total_ < 0) {
            readRows(row - head_ + 1 + kFetchChunk);
            pause();
        } else {
            readWindow(row);
        }
    } catch (const SqlError &error) {
        statement_.reset();
        done_ = true;
        reportFailure(error);
    }
    if (total_ >= 0 && ((done_ && head_ != total_) || head_ > total_))
        settleLater();
}

void SqlQueryModel::readWindow(int row)
{
    // The statement in order holds the folder meanwhile, so the window reads the same data.
    if (!statement_->resume())
        restartAfterCommit();
    if (done_)
        return;
    const int total = recounted_ >= 0 ? recounted_ : total_;
    if (row >= total) {
        pause();
        return;
    }
    // The window's rows: a chunk on from rows already read (a list scrolled on past them), or up to
    // kWindowRows around a row reached by a jump; never past the end, only rows not read yet.
    auto isRead = [this](int r) {
        return r >= 0 && static_cast<std::size_t>(r) < rows_.size() &&
               rows_[static_cast<std::size_t>(r)] != kUnread;
    };
    const bool readBelow = isRead(row + 1);
    const bool readAbove = isRead(row - 1);
    int first = row - kWindowRows / 2;
    int last = first + kWindowRows;
    if (readBelow && !readAbove) {
        last = row + 1;
        first = last - kFetchChunk;
    } else if (readAbove && !readBelow) {
        first = row;
        last = first + kFetchChunk;
    }
    if (last > total) {
        first -= last - total;
        last = total;
    }
    first = std::max(first, head_);
    if (rows_.size() < static_cast<std::size_t>(last))
        rows_.resize(static_cast<std::size_t>(last));
    int lo = row;
    int hi = row + 1;
    while (lo > first && rows_[static_cast<std::size_t>(lo - 1)] == kUnread)
        --lo;
    while (hi < last && rows_[static_cast<std::size_t>(hi)] == kUnread)
        ++hi;
    if (!window_)
        window_.emplace(db_.prepare(shape_.window));
    Statement &window = *window_;
    // A window whose read failed may have been left in the middle of its rows.
    window.reset();
    if (window.columnCount() != static_cast<int>(names_.size())) {
        pause();
        return;
    }
    window.bind(1, std::int64_t(hi - lo));
    window.bind(2, std::int64_t(shape_.reversed ? total - hi : lo));
    // A reversed window hands its rows over last first.
    int r = shape_.reversed ? hi - 1 : lo;
    const int step = shape_.reversed ? -1 : 1;
    while (r >= lo && r < hi && window.step()) {
        rows_.set(static_cast<std::size_t>(r), storeRow(window.handle()));
        ++windowRows_;
        r += step;
    }
    window.reset();
    pause();
}

void SqlQueryModel::settleLater()
{
    // Asked from inside data(), where the row count must not move under the view.
    if (settlePending_)
        return;
    settlePending_ = true;
    QMetaObject::invokeMethod(this, &SqlQueryModel::settleCount, Qt::QueuedConnection);
}

void SqlQueryModel::settleCount()
{
    settlePending_ = false;
    if (total_ < 0)
        return;
    int target = total_;
    if (recounted_ >= 0) {
        target = recounted_;
        recounted_ = -1;
    }
    if (head_ > target)
        target = head_;
    else if (done_)
        target = head_;
    if (target > total_) {
        beginInsertRows(QModelIndex(), total_, target - 1);
        total_ = target;
        known_ = std::max(known_, target);
        endInsertRows();
    } else if (target < total_) {
        beginRemoveRows(QModelIndex(), target, total_ - 1);
        total_ = target;
        if (rows_.size() > static_cast<std::size_t>(target)) {
            windowRows_ -= static_cast<int>(rows_.unset(static_cast<std::size_t>(target), rows_.size()));
            rows_.resize(static_cast<std::size_t>(std::max(target, head_)));
        }
        endRemoveRows();
    }
}

int SqlQueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return total_ >= 0 ? total_ : known_;
}

int SqlQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

Value SqlQueryModel::value(int row, int column) const
{
    const int rows = rowStatement_ ? head_ : static_cast<int>(rows_.size());
    if (row < 0 || row >= rows || column < 0 || column >= static_cast<int>(names_.size()))
        return Value();
    std::uint64_t at = rows_[static_cast<std::size_t>(row)];
    // A keyed list reads a row's columns when they are first asked for; nothing else changes.
    if (at == kUnread && rowStatement_)
        at = const_cast<SqlQueryModel *>(this)->loadRow(row);
    if (at == kUnread)
        return Value();
    return packedValue(blocks_, at, column);
}

Value SqlQueryModel::packedValue(const std::vector<std::vector<char>> &blocks, std::uint64_t at, int column)
{
    const char *p = blocks[static_cast<std::size_t>(at >> 32)].data() + (at & 0xFFFFFFFFu);
    for (int c = 0;; ++c) {
        const char tag = *p++;
        std::uint32_t length = 0;
        std::uint32_t header = 0;
        switch (tag) {
        case TagInteger:
        case TagReal: length = 8; break;
        case TagSmallInt: length = 4; break;
        case TagText:
            header = 4;
            length = readRaw<std::uint32_t>(p);
            break;
        case TagShortText:
            header = 1;
            length = static_cast<unsigned char>(*p);
            break;
        default: break;
        }
        if (c == column) {
            switch (tag) {
            case TagInteger: return readRaw<std::int64_t>(p);
            case TagSmallInt: return std::int64_t(readRaw<std::int32_t>(p));
            case TagReal: return readRaw<double>(p);
            case TagText:
            case TagShortText: return std::string(p + header, length);
            default: return Value();
            }
        }
        p += header + length;
    }
}

QVariant SqlQueryModel::idOf(int row) const
{
    if (idColumn_ < 0)
        return row;
    const Value v = !rowStatement_ ? value(row, idColumn_)
                    : row >= 0 && row < head_ ? packedValue(keyBlocks_, keys_[static_cast<std::size_t>(row)], 1)
                                              : Value();
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return QVariant::fromValue<qlonglong>(*i);
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *s = std::get_if<std::string>(&v))
        return QString::fromStdString(*s);
    return QVariant();
}

QString SqlQueryModel::displayText(const Value &value, int column) const
{
    const ColumnFormat &format = formats_[static_cast<std::size_t>(column)];
    if (const auto *i = std::get_if<std::int64_t>(&value)) {
        if (format.decimals > 0)
            return QString::number(static_cast<double>(*i), 'f', format.decimals);
        return QString::number(*i);
    }
    if (const auto *d = std::get_if<double>(&value))
        return format.decimals >= 0 ? QString::number(*d, 'f', format.decimals)
                                    : QString::number(*d, 'g', 15);
    if (const auto *s = std::get_if<std::string>(&value)) {
        // Dates travel as ISO text; anything else in a date column is shown as it is.
        if (format.kind == QLatin1String("DATE") && s->size() == 10 && (*s)[4] == '-' && (*s)[7] == '-') {
            const QString iso = QString::fromLatin1(s->data(), 10);
            return iso.mid(8, 2) + QLatin1Char('.') + iso.mid(5, 2) + QLatin1Char('.') + iso.left(4);
        }
        return QString::fromStdString(*s);
    }
    return QString();
}

bool SqlQueryModel::rightAligned(int column) const
{
    const QString &kind = formats_[static_cast<std::size_t>(column)].kind;
    if (!kind.isEmpty())
        return kind == QLatin1String("INTEGER") || kind == QLatin1String("FLOAT");
    // An expression (a sum, a count): its first value tells.
    if (head_ == 0)
        return false;
    const Value v = value(0, column);
    return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}

int SqlQueryModel::displayWidth(int column) const
{
    const ColumnFormat &format = formats_[static_cast<std::size_t>(column)];
    if (format.kind == QLatin1String("DATE"))
        return 10; // "dd.MM.yyyy"
    // A dBASE number's width already holds its sign and decimal point.
    return format.width;
}

QVariant SqlQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role != kRowIdRole && role != Qt::DisplayRole && role != Qt::EditRole &&
        role != Qt::TextAlignmentRole)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (rightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // Rows are read on demand: a view asking for a row far down (Ctrl+End, the thumb at the bottom)
    // reads a window around it. The count stays, so views see nothing change.
    const_cast<SqlQueryModel *>(this)->fetchUpTo(index.row());
    if (role == kRowIdRole)
        return idOf(index.row());
    const Value v = value(index.row(), index.column());
    if (role == Qt::DisplayRole)
        return std::holds_alternative<std::monostate>(v) ? QVariant()
                                                         : QVariant(displayText(v, index.column()));
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return QVariant::fromValue<qlonglong>(*i);
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *s = std::get_if<std::string>(&v))
        return QString::fromStdString(*s);
    return QVariant();
}

QVariant SqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(names_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnFormat &format = formats_[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: return names_[static_cast<std::size_t>(section)];
    case kFieldKindRole: return format.kind.isEmpty() ? QVariant() : QVariant(format.kind);
    case kFieldSizeRole: return format.width > 0 ? QVariant(format.width) : QVariant();
    case kDisplayWidthRole: {
        const int width = displayWidth(section);
        return width > 0 ? QVariant(width) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((rightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default: return QVariant();
    }
}

int SqlQueryModel::rowOfId(const QVariant &id)
{
    if (!id.isValid())
        return -1;
    for (int r = 0;; ++r) {
        if (r >= head_) {
            fetchUpTo(r);
            if (r >= head_) {
                if (!canFetchMore(QModelIndex()))
                    return -1;
                fetchMore(QModelIndex());
                if (r >= head_)
                    return -1;
            }
        }
        const QVariant here = idOf(r);
        if (here == id || (here.canConvert<qlonglong>() && id.canConvert<qlonglong>() &&
                           here.typeId() != QMetaType::QString && here.toLongLong() == id.toLongLong())) {
            if (r >= rowCount())
                settleCount();
            return r < rowCount() ? r : -1;
        }
    }
}

QModelIndexList SqlQueryModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                     Qt::MatchFlags flags) const
{
    if (role != kRowIdRole)
        return QAbstractTableModel::match(start, role, value, hits, flags);
    const int row = const_cast<SqlQueryModel *>(this)->rowOfId(value);
    return row >= 0 ? QModelIndexList{index(row, std::max(start.column(), 0))} : QModelIndexList{};
}

} // namespace platform
