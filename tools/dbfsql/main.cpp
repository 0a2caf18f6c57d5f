// dbfsql: runs SQL over the dBASE tables of a data folder through the program's own data layer.
//
//   dbfsql FOLDER SQL [VALUE...]   one statement, VALUEs bound to its ? in order
//   dbfsql FOLDER                  statements from standard input, separated by ";", one transaction
//   dbfsql --create FOLDER TABLE "IDOM N(10,0), NUMEP C(40), DATAF D"
//   --timeout S before FOLDER: how long to wait for another workstation (10 s by default)
//
// A query prints CSV (RFC 4180, UTF-8, header line, NULL as an empty field); a change prints
// "N rows changed". Any error is one line on standard error and exit status 1; what the open of
// the folder found amiss (a truncated table, say) is a warning line on standard error.
#include "platform/dbase/DbfTypes.h"
#include "platform/dbase/FolderLock.h"
#include "platform/sql/Database.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string oneLine(std::string text);

const char *usage =
    "usage: dbfsql [--timeout S] FOLDER [SQL [VALUE...]] | dbfsql [--timeout S] --create FOLDER TABLE "
    "\"NAME TYPE(LEN[,DEC]), ...\"";

std::chrono::milliseconds timeout = platform::FolderLock::kDefaultTimeout;

// Opens the folder with the chosen timeout and tells what the open found amiss.
std::unique_ptr<platform::Database> openFolder(const std::string &folder)
{
    auto db = std::make_unique<platform::Database>(folder, timeout);
    for (const std::string &warning : db->warnings())
        std::fprintf(stderr, "dbfsql: avertisment: %s\n", oneLine(warning).c_str());
    return db;
}

std::string oneLine(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

// A whole number binds as INTEGER, a decimal number as REAL, anything else (or "s:..") as TEXT.
platform::Value parameter(const std::string &text)
{
    static const std::regex whole("[+-]?[0-9]+");
    static const std::regex decimal(
        "[+-]?([0-9]+\\.[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?|[+-]?[0-9]+[eE][+-]?[0-9]+");
    if (text.compare(0, 2, "s:") == 0)
        return text.substr(2);
    try {
        if (std::regex_match(text, whole))
            return static_cast<std::int64_t>(std::stoll(text));
        if (std::regex_match(text, decimal))
            return std::stod(text);
    } catch (const std::out_of_range &) {
        // Too large for a number: it stays the text it is.
    }
    return text;
}

std::string csvField(const platform::Statement &statement, int column)
{
    if (statement.isNull(column))
        return {};
    std::string text = statement.toText(column);
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void run(platform::Statement &statement)
{
    const int columns = statement.columnCount();
    if (columns == 0) {
        int changed = statement.execute();
        std::cout << changed << " rows changed\r\n";
        return;
    }
    std::string line;
    for (int c = 0; c < columns; ++c) {
        if (c)
            line += ',';
        std::string name = statement.columnName(c);
        line += name.find_first_of(",\"\r\n") == std::string::npos ? name : "\"" + name + "\"";
    }
    std::cout << line << "\r\n";
    while (statement.step()) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c)
                line += ',';
            line += csvField(statement, c);
        }
        std::cout << line << "\r\n";
    }
}

// Cuts the script at each ";" that ends a complete statement by SQLite's own reading, so a
// ";" inside quotes or comments stays put. Pieces holding no statement are left out.
std::vector<std::string> splitStatements(sqlite3 *db, const std::string &script)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= script.size(); ++i) {
        bool end = i == script.size();
        if (!end && script[i] != ';')
            continue;
        std::string piece = script.substr(start, i - start + (end ? 0 : 1));
        if (!end && !sqlite3_complete(piece.c_str()))
            continue;
        start = i + 1;
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, piece.c_str(), -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK && !stmt)
            continue; // blanks or comments only
        pieces.push_back(piece);
    }
    return pieces;
}

bool parseField(const std::string &text, platform::DbfField *field)
{
    static const std::regex shape(
        "\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+([CNDLcndl])\\s*(\\(\\s*([0-9]+)\\s*(,\\s*([0-9]+)\\s*)?\\))?\\s*");
    std::smatch m;
    if (!std::regex_match(text, m, shape))
        return false;
    field->name = m[1].str();
    for (char &c : field->name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    field->type = static_cast<char>(std::toupper(static_cast<unsigned char>(m[2].str()[0])));
    field->decimals = m[6].matched ? std::stoi(m[6].str()) : 0;
    if (m[4].matched)
        field->length = std::stoi(m[4].str());
    else if (field->type == 'D')
        field->length = 8;
    else if (field->type == 'L')
        field->length = 1;
    else
        return false;
    return true;
}

int create(const std::vector<std::string> &args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "%s\n", usage);
        return 1;
    }
    std::vector<platform::DbfField> fields;
    std::string list = args[2];
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        // A comma inside N(10,2) belongs to the field.
        size_t open = list.find('(', start);
        if (comma != std::string::npos && open != std::string::npos && open < comma) {
            size_t close = list.find(')', open);
            comma = close == std::string::npos ? std::string::npos : list.find(',', close);
        }
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        platform::DbfField field;
        if (!parseField(item, &field)) {
            std::fprintf(stderr, "dbfsql: bad column \"%s\" (expected NAME C(n), N(n[,d]), D or L)\n",
                         oneLine(item).c_str());
            return 1;
        }
        fields.push_back(field);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    openFolder(args[0])->createTable(args[1], fields);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--timeout") {
        static const std::regex seconds("[0-9]+(\\.[0-9]+)?");
        if (!std::regex_match(args[1], seconds) || std::stod(args[1]) > 86400) {
            std::fprintf(stderr, "%s\n", usage);
            return 1;
        }
        timeout = std::chrono::milliseconds(static_cast<long long>(std::stod(args[1]) * 1000));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || (args[0].compare(0, 1, "-") == 0 && args[0] != "--create")) {
        std::fprintf(stderr, "%s\n", usage);
        return 1;
    }
    try {
        if (args[0] == "--create")
            return create(std::vector<std::string>(args.begin() + 1, args.end()));

        std::unique_ptr<platform::Database> opened = openFolder(args[0]);
        platform::Database &db = *opened;
        if (args.size() >= 2) {
            platform::Statement statement = db.prepare(args[1]);
            if (static_cast<size_t>(statement.parameterCount()) != args.size() - 2) {
                std::fprintf(stderr, "dbfsql: the statement has %d parameters, %zu values given: %s\n",
                             statement.parameterCount(), args.size() - 2, oneLine(args[1]).c_str());
                return 1;
            }
            for (size_t i = 2; i < args.size(); ++i)
                statement.bind(static_cast<int>(i - 1), parameter(args[i]));
            run(statement);
            return 0;
        }

        std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        platform::Transaction transaction = db.transaction();
        for (const std::string &text : splitStatements(db.handle(), script)) {
            platform::Statement statement = db.prepare(text);
            run(statement);
        }
        transaction.commit();
        std::cout.flush();
        return 0;
    } catch (const platform::SqlError &e) {
        // A developer's tool: the statement that failed is named after the message.
        std::cout.flush();
        std::fprintf(stderr, "dbfsql: %s\n", oneLine(e.withStatement()).c_str());
        return 1;
    } catch (const std::exception &e) {
        std::cout.flush();
        std::fprintf(stderr, "dbfsql: %s\n", oneLine(e.what()).c_str());
        return 1;
    }
}
