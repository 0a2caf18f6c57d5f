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

void SqlQueryModel::setQuery(const std::string &sql)
{
    sql_ = sql;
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
    blocks_.clear();
    offsets_.clear();
    names_.clear();
    formats_.clear();
    total_ = -1;
    lastError_.clear();
    done_ = true;
    if (sql_.empty())
        return;
    statement_.emplace(db_.prepare(sql_));
    const int columns = statement_->columnCount();
    for (int c = 0; c < columns; ++c) {
        names_.push_back(QString::fromStdString(statement_->columnName(c)));
        formats_.push_back(formatOfDeclared(sqlite3_column_decltype(statement_->handle(), c)));
    }
    done_ = false;
    setIdColumn(idName_);
    total_ = countRows();
}

namespace {

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the keyword stands at i as a whole word, in any case.
bool keywordAt(const std::string &sql, std::size_t i, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (i + n > sql.size() || (i > 0 && isWordChar(sql[i - 1])) ||
        (i + n < sql.size() && isWordChar(sql[i + n])))
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(sql[i + k])) != word[k])
            return false;
    return true;
}

// The statement to count: without its closing semicolon, and without its outermost ORDER BY, which
// cannot change how many rows there are but would make the count sort the whole result first. A
// LIMIT after it stays. Quotes, brackets, comments and parentheses (window clauses, subqueries) are
// stepped over, so only the statement's own ORDER BY goes.
std::string countableStatement(std::string sql)
{
    while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';'))
        sql.pop_back();
    std::size_t orderBy = std::string::npos, limit = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const std::size_t end = sql.find(close, i + 1);
            if (end == std::string::npos)
                return sql; // unbalanced: leave it to the engine
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            if (end == std::string::npos)
                return sql;
            i = end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string::npos)
                return sql;
            i = end + 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && keywordAt(sql, i, "ORDER")) {
            std::size_t next = i + 5;
            while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next])))
                ++next;
            if (keywordAt(sql, next, "BY")) {
                orderBy = i;
                limit = std::string::npos;
            }
        } else if (depth == 0 && orderBy != std::string::npos && keywordAt(sql, i, "LIMIT")) {
            limit = i;
        }
    }
    if (orderBy == std::string::npos)
        return sql;
    return sql.substr(0, orderBy) + (limit == std::string::npos ? std::string() : sql.substr(limit));
}

} // namespace

int SqlQueryModel::countRows() const
{
    const std::string inner = countableStatement(sql_);
    try {
        Statement count = db_.prepare("SELECT COUNT(*) FROM (" + inner + "\n)");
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
        readRows(kFetchChunk);
        commitPending();
        if (total_ >= 0 && (done_ || fetchedRows() > total_))
            total_ = fetchedRows();
    } catch (...) {
        statement_.reset();
        done_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void SqlQueryModel::appendValue(int column)
{
    sqlite3_stmt *stmt = statement_->handle();
    std::vector<char> &block = blocks_.back();
    auto put = [&block](const void *data, std::size_t size) {
        const auto *bytes = static_cast<const char *>(data);
        block.insert(block.end(), bytes, bytes + size);
    };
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

int SqlQueryModel::readRows(int limit)
{
    // New rows go to the end of the buffer, but their offsets wait in pending_ so that the row
    // count the views see changes only inside the insert bracket.
    pending_.clear();
    if (!done_ && !statement_->resume()) {
        // Another commit came in since the last chunk: the statement starts again and passes
        // over the rows the list already holds.
        for (std::size_t skip = offsets_.size(); skip > 0; --skip) {
            if (!statement_->step()) {
                done_ = true;
                statement_.reset();
                break;
            }
        }
    }
    while (!done_ && static_cast<int>(pending_.size()) < limit) {
        if (!statement_->step()) {
            done_ = true;
            // The statement is finished; let go of its read cursor and of the spare room.
            statement_.reset();
            if (!blocks_.empty())
                blocks_.back().shrink_to_fit();
            break;
        }
        if (blocks_.empty() || blocks_.back().size() >= kBlockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockSize + 4096);
        }
        pending_.push_back((static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | blocks_.back().size());
        for (std::size_t c = 0; c < names_.size(); ++c)
            appendValue(static_cast<int>(c));
    }
    // No lock on the folder between two chunks: the other workstations commit meanwhile.
    if (!done_)
        statement_->suspend();
    return static_cast<int>(pending_.size());
}

void SqlQueryModel::commitPending()
{
    offsets_.insert(offsets_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (done_)
        offsets_.shrink_to_fit();
}

bool SqlQueryModel::canFetchMore(const QModelIndex &parent) const
{
    // Counted rows are read when they are asked for; the view's own fetching only matters for rows
    // the count did not know of.
    return !parent.isValid() && !done_ && (total_ < 0 || fetchedRows() >= total_);
}

void SqlQueryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || done_)
        return;
    const int before = rowCount();
    try {
        readRows(kFetchChunk);
    } catch (const SqlError &error) {
        // Called from inside the view's event handling, so the failure is reported, not thrown;
        // the rows read before it stay.
        statement_.reset();
        done_ = true;
        lastError_ = QString::fromStdString(error.what());
        emit fetchFailed(lastError_);
    }
    const int after = fetchedRows() + static_cast<int>(pending_.size());
    if (after <= before) {
        commitPending();
        return;
    }
    beginInsertRows(QModelIndex(), before, after - 1);
    commitPending();
    if (total_ >= 0)
        total_ = after;
    endInsertRows();
}

void SqlQueryModel::fetchAll()
{
    if (total_ >= 0)
        fetchUpTo(total_ - 1);
    settleCount();
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

void SqlQueryModel::fetchUpTo(int row)
{
    if (row < fetchedRows() || done_)
        return;
    try {
        readRows(row - fetchedRows() + 1 + kFetchChunk);
        commitPending();
    } catch (const SqlError &error) {
        commitPending();
        statement_.reset();
        done_ = true;
        lastError_ = QString::fromStdString(error.what());
        QMetaObject::invokeMethod(
            this, [this, message = lastError_] { emit fetchFailed(message); }, Qt::QueuedConnection);
    }
    if (total_ >= 0 && ((done_ && fetchedRows() != total_) || fetchedRows() > total_))
        settleLater();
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
    const int fetched = fetchedRows();
    if (total_ < 0)
        return;
    if (fetched > total_) {
        beginInsertRows(QModelIndex(), total_, fetched - 1);
        total_ = fetched;
        endInsertRows();
    } else if (done_ && fetched < total_) {
        beginRemoveRows(QModelIndex(), fetched, total_ - 1);
        total_ = fetched;
        endRemoveRows();
    }
}

int SqlQueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return total_ >= 0 ? total_ : fetchedRows();
}

int SqlQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

Value SqlQueryModel::value(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(offsets_.size()) || column < 0 ||
        column >= static_cast<int>(names_.size()))
        return Value();
    const std::uint64_t at = offsets_[static_cast<std::size_t>(row)];
    const char *p = blocks_[static_cast<std::size_t>(at >> 32)].data() + (at & 0xFFFFFFFFu);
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
    const Value v = value(row, idColumn_);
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
    if (fetchedRows() == 0)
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
    // reads up to it at once. The count stays, so views see nothing change.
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
        fetchUpTo(r);
        if (r >= fetchedRows()) {
            if (!canFetchMore(QModelIndex()))
                return -1;
            fetchMore(QModelIndex());
            if (r >= fetchedRows())
                return -1;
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
