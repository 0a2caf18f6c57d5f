// Rows are decoded from the packed buffer only when a cell is painted, so 600,000 rows cost their
// bytes and one offset each, not a QVariant per cell.
#include "platform/sql/SqlQueryModel.h"

#include "platform/sql/Database.h"

#include <sqlite3.h>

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

QString kindOfDeclared(const char *declared)
{
    if (!declared)
        return QString();
    const QString d = QString::fromLatin1(declared).toUpper();
    if (d.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
        d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUM")) ||
        d.contains(QLatin1String("DEC")))
        return QStringLiteral("FLOAT");
    if (d.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    return QStringLiteral("STRING");
}

template <typename T> T readRaw(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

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
    kinds_.clear();
    lastError_.clear();
    done_ = true;
    if (sql_.empty())
        return;
    statement_.emplace(db_.prepare(sql_));
    const int columns = statement_->columnCount();
    for (int c = 0; c < columns; ++c) {
        names_.push_back(QString::fromStdString(statement_->columnName(c)));
        kinds_.push_back(kindOfDeclared(sqlite3_column_decltype(statement_->handle(), c)));
    }
    done_ = false;
    setIdColumn(idName_);
}

void SqlQueryModel::refresh()
{
    beginResetModel();
    try {
        open();
        readRows(kFetchChunk);
        commitPending();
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
    return !parent.isValid() && !done_;
}

void SqlQueryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || done_)
        return;
    const int first = static_cast<int>(offsets_.size());
    int read = 0;
    try {
        read = readRows(kFetchChunk);
    } catch (const SqlError &error) {
        // Called from inside the view's event handling, so the failure is reported, not thrown;
        // the rows read before it stay.
        read = static_cast<int>(pending_.size());
        statement_.reset();
        done_ = true;
        lastError_ = QString::fromStdString(error.what());
        emit fetchFailed(lastError_);
    }
    if (read == 0)
        return;
    beginInsertRows(QModelIndex(), first, first + read - 1);
    commitPending();
    endInsertRows();
}

void SqlQueryModel::fetchAll()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

int SqlQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(offsets_.size());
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

QVariant SqlQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == kRowIdRole)
        return idOf(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const Value v = value(index.row(), index.column());
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return role == Qt::DisplayRole ? QVariant(QString::number(*i)) : QVariant::fromValue<qlonglong>(*i);
    if (const auto *d = std::get_if<double>(&v))
        return role == Qt::DisplayRole ? QVariant(QString::number(*d, 'g', 15)) : QVariant(*d);
    if (const auto *s = std::get_if<std::string>(&v))
        return QString::fromStdString(*s);
    return QVariant();
}

QVariant SqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(names_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return names_[static_cast<std::size_t>(section)];
    if (role == kFieldKindRole && !kinds_[static_cast<std::size_t>(section)].isEmpty())
        return kinds_[static_cast<std::size_t>(section)];
    return QVariant();
}

int SqlQueryModel::rowOfId(const QVariant &id)
{
    if (!id.isValid())
        return -1;
    for (int r = 0;; ++r) {
        if (r >= rowCount()) {
            if (!canFetchMore(QModelIndex()))
                return -1;
            fetchMore(QModelIndex());
            if (r >= rowCount())
                return -1;
        }
        const QVariant here = idOf(r);
        if (here == id || (here.canConvert<qlonglong>() && id.canConvert<qlonglong>() &&
                           here.typeId() != QMetaType::QString && here.toLongLong() == id.toLongLong()))
            return r;
    }
}

} // namespace platform
