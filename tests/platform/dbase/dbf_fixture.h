// Shared helpers of the dBASE tests: scratch folders, the Python dbfread checker, values.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <string>
#include <vector>

namespace dbftest {

// A fresh folder under the build tree, removed with its content at the end of the test.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string &path);
// Copies a corpus file (read-only where the corpus is) to a writable scratch copy.
void copyWritable(const std::string &source, const std::string &target);
void writeFile(const std::string &path, const std::string &bytes);

// What python3-dbfread reads from a file: {"encoding", "fields": [[name, type, length, decimals]],
// "records": [[deleted, [values]]] in file order} (dates as ISO text). Fails the test when the
// checker cannot run or dbfread raises.
QJsonObject readWithDbfread(const std::string &path);
bool dbfreadAvailable();

// A DbfValue as the JSON value dbfread gives for it (dates ISO text, blank null).
QJsonValue toJson(const platform::DbfValue &value);
// Equality of one of our values and a reference JSON value, numbers compared as numbers.
bool sameValue(const platform::DbfValue &ours, const QJsonValue &reference);
std::string describe(const platform::DbfValue &value);

} // namespace dbftest
