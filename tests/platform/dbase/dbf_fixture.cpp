// Helpers of the dBASE tests.
#include "dbf_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace dbftest {

namespace {

// Reads every record in file order, deleted ones included, with dbfread's own value parsing.
const char *kDbfreadScript = R"PY(
import sys, json, datetime, decimal, dbfread
t = dbfread.DBF(sys.argv[1], load=False, char_decode_errors='strict')
out = {'encoding': t.encoding,
       'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
       'records': []}
def plain(v):
    if isinstance(v, datetime.datetime):
        return v.isoformat(sep=' ')
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, decimal.Decimal):
        return float(v)
    if isinstance(v, bytes):
        return v.hex()
    return v
# dbfread yields the live and the deleted records separately, each in file order, reading
# until the 0x1A mark; the flags read the same way merge them back into file order.
live = list(t.records)
deleted = list(t.deleted)
flags = []
with open(sys.argv[1], 'rb') as f:
    f.seek(t.header.headerlen)
    while True:
        b = f.read(t.header.recordlen)
        if not b or b[0:1] == b'\x1a':
            break
        flags.append(b[0:1])
li = di = 0
for flag in flags:
    if flag == b'*':
        out['records'].append([True, [plain(v) for v in deleted[di].values()]]); di += 1
    elif flag == b' ':
        out['records'].append([False, [plain(v) for v in live[li].values()]]); li += 1
print(json.dumps(out))
)PY";

// Shared by all folders made in one process, so two folders in the same test get different names;
// the process id does the same for test programs running side by side.
std::atomic<int> g_scratchCounter{0};

} // namespace

// Builds a path from test name, process id and counter: the first folder of test Suite.Name in
// process 4711 ends in Suite_Name_4711_0.
ScratchFolder::ScratchFolder()
{
    // Null when no test is running, for example for a folder made in static set-up, hence the
    // fixed fallback name.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "scratch";
    for (char &c : name) {
        // Parameterised tests carry slashes in their names, which would turn into subfolders. The
        // cast matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    m_path = std::string(QUENTA_BINARY_DIR) + "/test-scratch/dbase/" + name + "_" +
             std::to_string(::getpid()) + "_" + std::to_string(g_scratchCounter++);
    // Process ids come round again, so a killed run may have left this very folder behind.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    // The error_code overload does not throw on a file system error, which would end the process
    // if it left a destructor.
    std::filesystem::remove_all(m_path, error);
}

void copyWritable(const std::string &source, const std::string &target)
{
    // Without copy options this throws when the target exists, so each copy needs a name not yet
    // used in its folder.
    std::filesystem::copy_file(source, target);
    std::filesystem::permissions(target,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened and an empty one both come back as an empty string.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool dbfreadAvailable()
{
    // Status 0 needs both the interpreter and the module; this is the same interpreter that
    // readWithDbfread starts.
    return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

QJsonObject readWithDbfread(const std::string &path)
{
    // The script travels in the environment, so its own quotes and line breaks need no shell
    // escaping. Standard error joins the output to put a Python traceback into the failure
    // message.
    const std::string command = "/usr/bin/python3 -c \"$DBFREAD_SCRIPT\" '" + path + "' 2>&1";
    ::setenv("DBFREAD_SCRIPT", kDbfreadScript, 1);
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "python3 cannot run";
        return {};
    }
    std::string output;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    // An uncaught Python exception ends with status 1, so strict decoding errors land here too.
    if (status != 0) {
        ADD_FAILURE() << "dbfread failed on " << path << ":\n" << output;
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(output), &error);
    if (error.error != QJsonParseError::NoError) {
        ADD_FAILURE() << "dbfread output is not JSON: " << output.substr(0, 500);
        return {};
    }
    return document.object();
}

QJsonValue toJson(const platform::DbfValue &value)
{
    if (const auto *s = std::get_if<std::string>(&value))
        return QString::fromStdString(*s);
    // std::int64_t and qint64 can be different types of the same width; the cast picks the integer
    // constructor of QJsonValue without ambiguity.
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return static_cast<qint64>(*i);
    if (const auto *d = std::get_if<double>(&value))
        return *d;
    if (const auto *b = std::get_if<bool>(&value))
        return *b;
    if (const auto *date = std::get_if<platform::DbfDate>(&value)) {
        char text[16];
        // Zero padding matches Python's isoformat: year 2024, month 3, day 5 gives 2024-03-05.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
        return QString::fromLatin1(text);
    }
    return QJsonValue(QJsonValue::Null);
}

bool sameValue(const platform::DbfValue &ours, const QJsonValue &reference)
{
    const QJsonValue mine = toJson(ours);
    // Integers and doubles both answer isDouble, so 5 equals 5.0. There is no tolerance, and
    // integers beyond 2^53 that round to the same double count as equal.
    if (reference.isDouble() && mine.isDouble())
        return mine.toDouble() == reference.toDouble();
    return mine == reference;
}

std::string describe(const platform::DbfValue &value)
{
    const QJsonValue json = toJson(value);
    if (json.isNull())
        return "(blank)";
    if (json.isString())
        return "\"" + json.toString().toStdString() + "\"";
    if (json.isBool())
        return json.toBool() ? "true" : "false";
    // JSON has one number type, so the variant itself is asked: 5 prints as an int, 5.0 as a
    // double.
    if (std::holds_alternative<std::int64_t>(value))
        return std::to_string(std::get<std::int64_t>(value)) + " (int)";
    char text[64];
    // Seventeen significant digits tell any two doubles apart; 0.1 shows as 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g (double)", json.toDouble());
    return text;
}

} // namespace dbftest
