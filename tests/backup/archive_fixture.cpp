/*
 * Forges archives, fills data folders and plays the host for the backup tests, then reports what
 * an operation left behind. An archive is a little-endian member count followed by the members,
 * each made of a name length, the name, the unpacked size and one zlib stream. The damaged
 * archives are cut or altered from the same building blocks that make good ones. Two listings in
 * one text format, from Python and from our reader, can be compared directly. The scripted host
 * creates its folders when constructed, then records messages and counts calls for the tests to
 * inspect.
 */
#include "archive_fixture.h"

#include "platform/sql/FolderLock.h"

#include "platform/dbase/DbfTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace backuptest {

// The bytes depend only on size and seed, and changing a constant or the alphabet would break the
// match with the golden archives. Seed 1 gives x = 1103527590, then x >> 16 = 16838 and 16838 % 36
// = 26, so the first byte is '4'.
QByteArray pattern(int size, quint32 seed)
{
    static const char alphabet[] = "ABCDEFGHIJ abcdefghij 0123456789;.\r\n";
    // Subtracting one leaves out the terminating NUL, so 36 characters can be picked.
    const int letters = int(sizeof(alphabet)) - 1;
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = seed;
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 and the mask keeps 31 bits. The character is taken
        // from the upper bits because the low bits of such a generator repeat after short periods.
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        out[i] = alphabet[(x >> 16) % letters];
    }
    return out;
}

QString goldenPath(const QString &name)
{
    return QStringLiteral(QUENTA_SOURCE_DIR "/tests/backup/golden/") + name;
}

// A file that cannot be opened gives the same empty result as a file of 0 bytes, so a test that
// cares about the difference must check existence itself.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failed ASSERT returns from this helper only. The test is marked as failed, but its caller
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray int32le(qint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray zlibStream(const QByteArray &data, int level)
{
    // compressBound gives the worst-case size for the buffer. compress2 then overwrites length
    // with the bytes really written, and the resize cuts the rest off.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &length,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), level);
    out.resize(qsizetype(length));
    return out;
}

// The size is not checked against the stream, which lets damagedArchives state a false one. Only
// the name length is derived here, so entries with a bad length are put together by hand.
QByteArray rawMember(const QByteArray &name, qint32 size, const QByteArray &stream)
{
    return int32le(qint32(name.size())) + name + int32le(size) + stream;
}

QByteArray member(const QByteArray &name, const QByteArray &data, int level)
{
    return rawMember(name, qint32(data.size()), zlibStream(data, level));
}

QByteArray archive(const QList<QByteArray> &members)
{
    QByteArray out = int32le(qint32(members.size()));
    for (const QByteArray &m : members)
        out += m;
    return out;
}

QList<DamagedArchive> damagedArchives()
{
    // The header of A.dbf takes 4 + 5 + 4 = 13 bytes, and in the whole archive it starts after the
    // 4-byte count. The cuts below are computed from these offsets.
    const QByteArray good = archive({member("A.dbf", pattern(3000, 3)), member("B.dbf", pattern(4000, 4))});
    const QByteArray first = member("A.dbf", pattern(3000, 3));
    const QByteArray stream = zlibStream(pattern(3000, 3));
    QByteArray flipped = good;
    // Half of the first member's length lies well past its header, so the change hits compressed
    // data and leaves the name and size intact.
    flipped[first.size() / 2] = char(flipped[first.size() / 2] ^ 0x55);
    QByteArray badAdler = archive({first});
    // A zlib stream ends with its Adler-32, and with a single member that is also the end of the
    // archive. The data still inflates to the right bytes, and only the checksum disagrees.
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);

    // A stream made with a preset dictionary: valid zlib, but not ours.
    QByteArray withDictionary;
    {
        z_stream z{};
        deflateInit(&z, 9);
        const QByteArray dictionary = "ABCDEFGH";
        // zlib accepts a dictionary here only after deflateInit and before the first deflate call.
        deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                             uInt(dictionary.size()));
        QByteArray input = "ABCDEFGHABCDEFGH";
        withDictionary.resize(256);
        z.next_in = reinterpret_cast<Bytef *>(input.data());
        z.avail_in = uInt(input.size());
        z.next_out = reinterpret_cast<Bytef *>(withDictionary.data());
        z.avail_out = uInt(withDictionary.size());
        // The 256-byte buffer is ample for 16 bytes of input, so one call with Z_FINISH completes
        // the stream and total_out is its full length.
        deflate(&z, Z_FINISH);
        withDictionary.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        withDictionary = archive({rawMember("D.dbf", 16, withDictionary)});
    }
    const QByteArray abc = zlibStream("abc");
    const QByteArray x = "x.dbf";
    // The size and stream are correct for "abc", so a refusal can only come from the name.
    auto named = [&](const QByteArray &name) { return archive({rawMember(name, 3, abc)}); };

    // Each cut ends inside the field it is named after: 6 bytes stop two bytes into the first
    // length, 10 two bytes into the name, and 15 two bytes into the size. The explicit length 3
    // keeps the NUL inside "a\0b". The cp1250 pair, 0xBA and 0xAA, is the small and capital S with
    // cedilla, which a comparison folding only ASCII letters would take for two names.
    return {
        {"empty file", {}},
        {"count cut", good.left(3)},
        {"length cut", good.left(6)},
        {"name cut", good.left(10)},
        {"size cut", good.left(4 + 4 + 5 + 2)},
        {"stream cut", good.left(first.size() - 10)},
        {"between members", good.left(4 + first.size())},
        {"second length cut", good.left(4 + first.size() + 2)},
        {"last byte missing", good.chopped(1)},
        {"flipped byte", flipped},
        {"bad adler", badAdler},
        {"size too big", archive({rawMember("A.dbf", 3001, stream)})},
        {"size too small", archive({rawMember("A.dbf", 2999, stream)})},
        {"size negative", archive({rawMember("A.dbf", -1, stream)})},
        {"preset dictionary", withDictionary},
        {"not zlib", archive({rawMember("A.dbf", 3, "abcdefghijkl")})},
        {"count 0", int32le(0)},
        {"count -1", int32le(-1) + first},
        {"count too big", int32le(0x7FFFFFFF) + first},
        {"count 2 with 1 member", int32le(2) + first},
        {"L = -1", int32le(1) + int32le(-1) + x + int32le(3) + abc},
        {"L = 0", int32le(1) + int32le(0) + int32le(3) + abc},
        {"L = 2^31-1", int32le(1) + int32le(0x7FFFFFFF) + x + int32le(3) + abc},
        {"L past the end", int32le(1) + int32le(40) + x + int32le(3) + abc},
        {"..\\x", named("..\\x")},
        {"../x", named("../x")},
        {"/abs", named("/abs")},
        {"C:\\x", named("C:\\x")},
        {"C:x", named("C:x")},
        {"a\\b", named("a\\b")},
        {".", named(".")},
        {"..", named("..")},
        {"NUL", named(QByteArray("a\0b", 3))},
        {"control character", named("a\x01z")},
        {"256 bytes", named(QByteArray(256, 'a'))},
        {"duplicate", archive({rawMember(x, 3, abc), rawMember(x, 3, abc)})},
        {"duplicate by case", archive({rawMember(x, 3, abc), rawMember("X.DBF", 3, abc)})},
        {"duplicate by case, cp1250",
         archive({rawMember("\xBA.dbf", 3, abc), rawMember("\xAA.DBF", 3, abc)})},
        // The data layer's own files: the next reader of the folder would act on them.
        {"member quenta.journal", named("quenta.journal")},
        {"member QUENTA.Lock after a good one",
         archive({rawMember(x, 3, abc), rawMember("QUENTA.Lock", 3, abc)})},
        {"member Quenta.Index", named("Quenta.Index")},
    };
}

// The independent reader: each member's name (hex), size and MD5, one line each.
namespace {

// The format stores no compressed length, so the next member is found from unused_data, the bytes
// left after the stream's end. A truncated stream or a wrong size trips the assert and gives a
// nonzero exit code.
const char *kPythonReader = R"(
import hashlib, struct, sys, zlib
data = open(sys.argv[1], "rb").read()
count, = struct.unpack_from("<i", data, 0)
pos = 4
for _ in range(count):
    length, = struct.unpack_from("<i", data, pos); pos += 4
    name = data[pos:pos + length]; pos += length
    size, = struct.unpack_from("<i", data, pos); pos += 4
    d = zlib.decompressobj()
    body = d.decompress(data[pos:])
    assert d.eof and len(body) == size
    pos = len(data) - len(d.unused_data)
    print(name.hex(), size, hashlib.md5(body).hexdigest())
print("rest", len(data) - pos)
)";

} // namespace

QString pythonListing(const QString &archivePath)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPythonReader), archivePath});
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromLatin1(python.readAllStandardOutput());
}

// For a member x.dbf holding "abc" the line is "782e646266 3 900150983cd24fb0d6963f7d28e17f72".
// The closing "rest 0" is fixed, so a match with pythonListing also proves that no bytes follow
// the last member.
QString listingOf(const QList<backup::MemorySink::Member> &members)
{
    QString out;
    for (const backup::MemorySink::Member &m : members)
        out += QString::fromLatin1(m.name.toHex()) + QLatin1Char(' ') + QString::number(m.data.size()) +
               QLatin1Char(' ') +
               QString::fromLatin1(QCryptographicHash::hash(m.data, QCryptographicHash::Md5).toHex()) +
               QLatin1Char('\n');
    return out + QStringLiteral("rest 0\n");
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir base(folder);
    // Hidden and system entries are included so that a leftover of either kind shows up as a
    // difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = base.relativeFilePath(it.filePath());
        // The data layer's lock file appears wherever a folder was locked; it holds no data.
        if (it.fileName() == QLatin1String(platform::FolderLock::fileName))
            continue;
        files.insert(relative, it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(it.filePath()));
    }
    return files;
}

QStringList openFilesUnder(const QString &folder)
{
    QStringList open;
    // The folder must exist, since an empty canonical path would leave "/" as the prefix and match
    // every open file. The links in /proc hold resolved paths, hence the canonical form, and the
    // trailing slash keeps a folder "a" from matching "ab".
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    // QDir::System also lists links whose target is gone, such as a file deleted while still open.
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &fd : fds) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(prefix) || target == prefix.chopped(1))
            open.append(target);
    }
    return open;
}

ScriptedHost::ScriptedHost()
{
    // The paths are set in the body because m_root is declared after them and is therefore
    // constructed later than they are.
    program = m_root.filePath(QStringLiteral("Prog"));
    data = program + QStringLiteral("/Data");
    local = data;
    temp = program + QStringLiteral("/Temp");
    cale = m_root.filePath(QStringLiteral("Salvari"));
    for (const QString &folder : {data, temp, cale})
        QDir().mkpath(folder);
    writeFile(sentinel(), "sentinel");
}

QString ScriptedHost::sentinel() const
{
    return m_root.filePath(QStringLiteral("sentinel.txt"));
}

// An existing file with a candidate name is deleted and its name reused, so numbers advance only
// past entries that cannot be removed, such as folders. The file is not created, and after 100
// failures the result is empty.
QString ScriptedHost::freeTempName(const QString &prefix, const QString &ext)
{
    for (int n = 1; n <= 100; ++n) {
        const QString name = QDir(temp).filePath(prefix + QString::number(n) + ext);
        if (!QFileInfo::exists(name) || QFile::remove(name))
            return name;
    }
    return {};
}

int ScriptedHost::mesaj(const QString &title, const QString &text, int, int buttons)
{
    messages.append(title + QStringLiteral(" / ") + text);
    // Every message takes an answer, even one that only informs, so a scripted list must count
    // those too.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return (buttons & backup::ButtonDa) ? backup::kResultDa : 1;
}

void ScriptedHost::progressStart(const QString &descr)
{
    progressCaptions.append(descr);
    progressShown = true;
}

void ScriptedHost::progressPosition(qint64 done, qint64 total)
{
    EXPECT_TRUE(progressShown);
    EXPECT_LE(done, total);
}

void ScriptedHost::progressStop()
{
    progressShown = false;
}

namespace {

void setIndexFlag(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Byte 28 of a dBASE header is the production-index flag. Opening with ReadWrite keeps the
    // rest of the table as it was.
    ASSERT_TRUE(file.seek(28));
    ASSERT_EQ(file.write("\x01", 1), 1);
}

} // namespace

void fillDataFolder(const QString &folder)
{
    const char *tables[] = {"Oameni.dbf", "Facturi.dbf", "Distrib.dbf", "Chitante.dbf",
                            "Plati.dbf",  "Furniz.dbf",  "Conturi.DBF", "Log.dbf"};
    int seed = 1;
    for (const char *table : tables) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(table));
        const std::vector<platform::DbfField> fields = {
            {"ID", 'N', 10, 0, 0}, {"NUME", 'C', 40, 0, 0}, {"SUMA", 'N', 12, 2, 0}};
        platform::DbfTable::create(path.toStdString(), fields);
        {
            // The inner block destroys the table object before setIndexFlag patches the same file
            // through its own handle. Row counts grow from 50 in Oameni.dbf to 400 in Log.dbf, so
            // no two tables are alike.
            auto t = platform::DbfTable::open(path.toStdString());
            for (int i = 0; i < 50 * seed; ++i)
                t->append({std::int64_t(i), std::string("Popescu Ion ") + std::to_string(i), 12.5 * i});
        }
        setIndexFlag(path);
        ++seed;
    }
    // The index differs in case from its table, so on a case-sensitive file system only a
    // comparison that ignores case pairs them.
    writeFile(QDir(folder).filePath(QStringLiteral("OAMENI.MDX")), pattern(2048, 7));
    writeFile(QDir(folder).filePath(QStringLiteral("Facturi.mdx")), pattern(4096, 8));
    writeFile(QDir(folder).filePath(QStringLiteral("Oameni.dbt")), pattern(1500, 9));
    writeFile(QDir(folder).filePath(QStringLiteral("Ixo.i")), "[CONST]\r\nUPGRADEV=12\r\n");
    writeFile(QDir(folder).filePath(QStringLiteral("Gol.txt")), {});
    QDir(folder).mkpath(QStringLiteral("Arhiva"));
    writeFile(QDir(folder).filePath(QStringLiteral("Arhiva/vechi.dbf")), pattern(100, 10));
    // The literal is split because a \x escape swallows every hex digit that follows, and the "c"
    // of "coal" is one.
    writeFile(QDir(folder).filePath(QString::fromUtf8("\xC5\x9E"
                                                      "coal\xC4\x83.txt")),
              pattern(64, 11));
}

// Only folders are listed, hidden ones included, so loose files in Temp do not count as leftovers
// here.
QStringList scratchFolders(const QString &temp)
{
    return QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace backuptest
