#include "backup/archive/ArchiveReader.h"

#include "backup/archive/ByteSource.h"
#include "backup/archive/MemberName.h"
#include "backup/archive/MemberSink.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace backup {

namespace {

constexpr qint64 kInputChunk = 256 * 1024;
constexpr qint64 kOutputChunk = 256 * 1024;

// The source read through one buffer, so a zlib stream may read ahead and the
// bytes it leaves unused are where the next header starts.
class Input
{
public:
    explicit Input(ByteSource &source) : m_source(source), m_buffer(kInputChunk, Qt::Uninitialized) {}

    // Refills when empty; false on a read error.
    bool fill()
    {
        if (m_avail > 0)
            return true;
        const qint64 got = m_source.read(m_buffer.data(), m_buffer.size());
        if (got < 0)
            return false;
        m_next = 0;
        m_avail = got;
        return true;
    }
    bool exact(char *out, qint64 n, bool *ioError)
    {
        while (n > 0) {
            if (!fill()) {
                *ioError = true;
                return false;
            }
            if (m_avail == 0)
                return false;
            const qint64 take = qMin(n, m_avail);
            std::memcpy(out, m_buffer.constData() + m_next, size_t(take));
            consume(take);
            out += take;
            n -= take;
        }
        return true;
    }
    const unsigned char *data() const
    {
        return reinterpret_cast<const unsigned char *>(m_buffer.constData()) + m_next;
    }
    qint64 avail() const { return m_avail; }
    void consume(qint64 n)
    {
        m_next += n;
        m_avail -= n;
        m_consumed += n;
    }
    qint64 consumed() const { return m_consumed; }
    qint64 remaining() const { return m_source.size() - m_consumed; }
    qint64 total() const { return m_source.size(); }

private:
    ByteSource &m_source;
    QByteArray m_buffer;
    qint64 m_next = 0;
    qint64 m_avail = 0;
    qint64 m_consumed = 0;
};

QString quoted(const QByteArray &name)
{
    return QLatin1Char('"') + memberFileName(name) + QLatin1Char('"');
}

QString at(int index)
{
    return QStringLiteral("membrul %1").arg(index + 1);
}

// Inflates one member of `size` bytes into the sink. The stream must end
// exactly there with a good Adler-32; a preset dictionary counts as damage.
bool inflateMember(Input &in, MemberSink &sink, qint64 size, const Progress &progress, QString *why)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *why = QStringLiteral("zlib nu porneste");
        return false;
    }
    QByteArray out(kOutputChunk, Qt::Uninitialized);
    qint64 produced = 0;
    bool ended = false;
    bool ok = true;
    while (!ended) {
        if (!in.fill()) {
            *why = QStringLiteral("eroare la citire");
            ok = false;
            break;
        }
        if (in.avail() == 0) {
            *why = QStringLiteral("arhiva se termina in mijlocul datelor");
            ok = false;
            break;
        }
        z.next_in = const_cast<Bytef *>(in.data());
        z.avail_in = uInt(qMin<qint64>(in.avail(), 1 << 30));
        const uInt offered = z.avail_in;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            const qint64 got = out.size() - qint64(z.avail_out);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                *why = rc == Z_NEED_DICT ? QStringLiteral("date comprimate cu dictionar")
                                         : QStringLiteral("date corupte");
                ok = false;
                break;
            }
            if (produced + got > size) {
                *why = QStringLiteral("mai multe date decat marimea declarata");
                ok = false;
                break;
            }
            if (got > 0 && !sink.write(out.constData(), got)) {
                *why = QStringLiteral("nu pot scrie fisierul");
                ok = false;
                break;
            }
            produced += got;
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (rc == Z_BUF_ERROR) {
                // No progress with input left over cannot happen on a sound stream.
                if (z.avail_in > 0) {
                    *why = QStringLiteral("date corupte");
                    ok = false;
                }
                break;
            }
        } while (z.avail_in > 0 || z.avail_out == 0);
        in.consume(offered - z.avail_in);
        if (!ok)
            break;
        if (progress)
            progress(in.consumed(), in.total());
    }
    inflateEnd(&z);
    if (ok && produced != size) {
        *why = QStringLiteral("mai putine date decat marimea declarata");
        ok = false;
    }
    return ok;
}

} // namespace

ReadResult readArchive(ByteSource &source, MemberSink &sink, const ReadOptions &options)
{
    ReadResult result;
    Input in(source);
    bool ioError = false;
    auto fail = [&](const QString &text) {
        result.ok = false;
        result.error = ioError ? text + QStringLiteral(": eroare la citire") : text;
        return result;
    };
    char word[4];
    if (!in.exact(word, 4, &ioError))
        return fail(QStringLiteral("numarul de membri lipseste"));
    const qint32 count = qFromLittleEndian<qint32>(word);
    if (count <= 0)
        return fail(QStringLiteral("arhiva nu are membri (%1)").arg(count));
    if (count > (source.size() - 4) / kMinMemberBytes)
        return fail(QStringLiteral("prea multi membri pentru marimea arhivei (%1)").arg(count));

    qint64 declared = 0;
    const qint64 room = sink.room();
    for (int i = 0; i < count; ++i) {
        if (!in.exact(word, 4, &ioError))
            return fail(at(i) + QStringLiteral(": antet trunchiat"));
        const qint32 length = qFromLittleEndian<qint32>(word);
        if (length < 1 || length > kMaxMemberNameBytes || length > in.remaining())
            return fail(at(i) + QStringLiteral(": lungime de nume gresita (%1)").arg(length));
        QByteArray name(length, Qt::Uninitialized);
        if (!in.exact(name.data(), length, &ioError))
            return fail(at(i) + QStringLiteral(": nume trunchiat"));
        if (!isBareMemberName(name))
            return fail(at(i) + QStringLiteral(": nume nepermis"));
        if (isReservedMemberName(name))
            return fail(at(i) + QLatin1Char(' ') + quoted(name) +
                        QStringLiteral(": nume rezervat bazei de date; o salvare facuta de program nu il "
                                       "contine, arhiva este refuzata"));
        for (const ArchiveMemberInfo &earlier : std::as_const(result.members)) {
            if (sameMemberName(earlier.name, name))
                return fail(at(i) + QLatin1Char(' ') + quoted(name) + QStringLiteral(": nume repetat"));
        }
        const QString label = at(i) + QLatin1Char(' ') + quoted(name);
        if (!in.exact(word, 4, &ioError))
            return fail(label + QStringLiteral(": marime trunchiata"));
        const qint32 size = qFromLittleEndian<qint32>(word);
        if (size < 0)
            return fail(label + QStringLiteral(": marime gresita (%1)").arg(size));
        declared += size;
        if (declared > options.cap)
            return fail(label + QStringLiteral(": depaseste limita de dezarhivare"));
        if (declared > room)
            return fail(label + QStringLiteral(": nu este loc pe disc"));
        if (!sink.begin(name, size))
            return fail(label + QStringLiteral(": nu pot crea fisierul"));
        QString why;
        if (!inflateMember(in, sink, size, options.progress, &why)) {
            sink.abandon();
            return fail(label + QStringLiteral(": ") + why);
        }
        if (!sink.finish())
            return fail(label + QStringLiteral(": nu pot scrie fisierul"));
        result.members.append({name, size});
    }
    result.trailingBytes = in.remaining();
    result.ok = true;
    return result;
}

} // namespace backup
