// Rows are decoded from the packed buffer only when a cell is painted, so 600,000 rows cost their
// bytes and one offset each, not a QVariant per cell.
#include "platform/sql/SqlQueryModel.h"

#include "platform/sql/Database.h"

#include <sqlite3.h>

#include <cstring>

namespace platform {

namespace {

enum Tag : char { TagNull = 0, TagInteger = 1, TagReal = 2, TagText = 3 };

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
    buffer_.clear();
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
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        buffer_.push_back(TagNull);
        break;
    case SQLITE_INTEGER: {
        const std::int64_t v = sqlite3_column_int64(stmt, column);
        buffer_.push_back(TagInteger);
        buffer_.insert(buffer_.end(), reinterpret_cast<const char *>(&v),
                       reinterpret_cast<const char *>(&v) + 8);
        break;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, column);
        buffer_.push_back(TagReal);
        buffer_.insert(buffer_.end(), reinterpret_cast<const char *>(&v),
                       reinterpret_cast<const char *>(&v) + 8);
        break;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const std::uint32_t length = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, column));
        buffer_.push_back(TagText);
        buffer_.insert(buffer_.end(), reinterpret_cast<const char *>(&length),
                       reinterpret_cast<const char *>(&length) + 4);
        if (length > 0)
            buffer_.insert(buffer_.end(), text, text + length);
        break;
    }
    }
}

int SqlQueryModel::readRows(int limit)
{
    // New rows go to the end of the buffer, but their offsets wait in pending_ so that the row
    // count the views see changes only inside the insert bracket.
    pending_.clear();
    while (!done_ && static_cast<int>(pending_.size()) < limit) {
        if (!statement_->step()) {
            done_ = true;
            // The statement is finished; let go of its read cursor at once.
            statement_.reset();
            break;
        }
        pending_.push_back(buffer_.size());
        for (std::size_t c = 0; c < names_.size(); ++c)
            appendValue(static_cast<int>(c));
    }
    return static_cast<int>(pending_.size());
}

void SqlQueryModel::commitPending()
{
    offsets_.insert(offsets_.end(), pending_.begin(), pending_.end());
    pending_.clear();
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
    const char *p = buffer_.data() + offsets_[static_cast<std::size_t>(row)];
    for (int c = 0;; ++c) {
        const char tag = *p++;
        std::uint32_t length = 0;
        switch (tag) {
        case TagInteger:
        case TagReal:
            length = 8;
            break;
        case TagText:
            length = readRaw<std::uint32_t>(p) + 4;
            break;
        default:
            break;
        }
        if (c == column) {
            switch (tag) {
            case TagInteger:
                return readRaw<std::int64_t>(p);
            case TagReal:
                return readRaw<double>(p);
            case TagText:
                return std::string(p + 4, length - 4);
            default:
                return Value();
            }
        }
        p += length;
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
