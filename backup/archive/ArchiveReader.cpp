#include "backup/archive/ArchiveReader.h"

#include "backup/archive/ByteSource.h"
#include "backup/archive/MemberName.h"
#include "backup/archive/MemberSink.h"

#include <QStringList>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace backup {

namespace {

constexpr qint64 kInputChunk = 256 * 1024;
constexpr qint64 kOutputChunk = 256 * 1024;
// A header is at most the length, a 255-byte name, the size and the zlib
// header: what a search for the next member looks at in one place.
constexpr qint64 kLongestHeader = 4 + kMaxMemberNameBytes + 4 + 2;
// What the search after a damaged member may inflate in all, as a multiple
// of the archive's size: a forged archive full of near-members cannot keep
// it busy for long.
constexpr qint64 kSearchBudgetFactor = 4;

// The source read through one buffer, at a position that may also move back:
// a zlib stream may read ahead, and the bytes it leaves unused are where the
// next header starts; the search after a damaged member goes byte by byte.
class Input
{
public:
    explicit Input(ByteSource &source) : m_source(source), m_buffer(kInputChunk, Qt::Uninitialized) {}

    qint64 position() const { return m_position; }
    void seek(qint64 position) { m_position = position; }
    qint64 total() const { return m_source.size(); }
    qint64 remaining() const { return total() - m_position; }

    // At least one byte at the position in the buffer; false at the end, or
    // on a read error (*ioError set).
    bool fill(bool *ioError)
    {
        if (avail() > 0)
            return true;
        if (m_position >= total())
            return false;
        return load(m_position, ioError) && avail() > 0;
    }
    const unsigned char *data() const
    {
        return reinterpret_cast<const unsigned char *>(m_buffer.constData()) + (m_position - m_start);
    }
    qint64 avail() const
    {
        return m_position >= m_start && m_position < m_start + m_length ? m_start + m_length - m_position : 0;
    }
    void consume(qint64 n) { m_position += n; }

    bool exact(char *out, qint64 n, bool *ioError)
    {
        while (n > 0) {
            if (!fill(ioError))
                return false;
            const qint64 take = qMin(n, avail());
            std::memcpy(out, data(), size_t(take));
            consume(take);
            out += take;
            n -= take;
        }
        return true;
    }
    // n bytes (at most kLongestHeader) at a position, the position unmoved:
    // false when they are not all there.
    bool peek(qint64 at, char *out, qint64 n, bool *ioError)
    {
        if (at < 0 || n > total() - at)
            return false;
        if (at < m_start || at + n > m_start + m_length) {
            if (!load(at, ioError) || m_length < n)
                return false;
        }
        std::memcpy(out, m_buffer.constData() + (at - m_start), size_t(n));
        return true;
    }

private:
    bool load(qint64 at, bool *ioError)
    {
        m_start = at;
        m_length = 0;
        if (!m_source.seek(at)) {
            *ioError = true;
            return false;
        }
        const qint64 got = m_source.read(m_buffer.data(), m_buffer.size());
        if (got < 0) {
            *ioError = true;
            return false;
        }
        m_length = got;
        return true;
    }

    ByteSource &m_source;
    QByteArray m_buffer;
    qint64 m_start = 0;  // where the buffer's bytes come from
    qint64 m_length = 0; // how many it holds
    qint64 m_position = 0;
};

QString quoted(const QByteArray &name)
{
    return QLatin1Char('"') + memberFileName(name) + QLatin1Char('"');
}

QString at(int index)
{
    return QStringLiteral("membrul %1").arg(index + 1);
}

// How a member's data ended.
enum class Inflated {
    Whole,   // exactly `size` bytes and a sound stream
    Damaged, // the data are not what the header says: the member is lost
    Failed,  // the archive could not be read, or the sink written: reading stops
};

// Inflates one member of `size` bytes into the sink. The stream must end
// exactly there with a good Adler-32; a preset dictionary counts as damage.
Inflated inflateMember(Input &in, MemberSink &sink, qint64 size, const Progress &progress, QString *why)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *why = QStringLiteral("zlib nu porneste");
        return Inflated::Failed;
    }
    QByteArray out(kOutputChunk, Qt::Uninitialized);
    qint64 produced = 0;
    bool ended = false;
    Inflated outcome = Inflated::Whole;
    const auto stop = [&](Inflated how, const QString &text) {
        outcome = how;
        *why = text;
    };
    while (!ended && outcome == Inflated::Whole) {
        bool ioError = false;
        if (!in.fill(&ioError)) {
            if (ioError)
                stop(Inflated::Failed, QStringLiteral("eroare la citire"));
            else
                stop(Inflated::Damaged, QStringLiteral("arhiva se termina in mijlocul datelor"));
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
                stop(Inflated::Damaged, rc == Z_NEED_DICT ? QStringLiteral("date comprimate cu dictionar")
                                                          : QStringLiteral("date corupte"));
                break;
            }
            if (produced + got > size) {
                stop(Inflated::Damaged, QStringLiteral("mai multe date decat marimea declarata"));
                break;
            }
            if (got > 0 && !sink.write(out.constData(), got)) {
                stop(Inflated::Failed, QStringLiteral("nu pot scrie fisierul"));
                break;
            }
            produced += got;
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (rc == Z_BUF_ERROR) {
                // No progress with input left over cannot happen on a sound stream.
                if (z.avail_in > 0)
                    stop(Inflated::Damaged, QStringLiteral("date corupte"));
                break;
            }
        } while (z.avail_in > 0 || z.avail_out == 0);
        in.consume(offered - z.avail_in);
        if (progress)
            progress(in.position(), in.total());
    }
    inflateEnd(&z);
    if (outcome == Inflated::Whole && produced != size)
        stop(Inflated::Damaged, QStringLiteral("mai putine date decat marimea declarata"));
    return outcome;
}

// The two bytes that open a zlib stream of our kind: deflate, a window of at
// most 32 KiB, no preset dictionary, the check bits right.
bool zlibHeader(unsigned char cmf, unsigned char flg)
{
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && !(flg & 0x20) && (cmf * 256 + flg) % 31 == 0;
}

class Reader
{
public:
    Reader(ByteSource &source, MemberSink &sink, const ReadOptions &options)
        : m_in(source), m_sink(sink), m_options(options), m_room(sink.room()),
          m_budget(qMax<qint64>(kSearchBudgetFactor * source.size(), kInputChunk))
    {
    }

    ReadResult run()
    {
        char word[4];
        if (!m_in.exact(word, 4, &m_ioError))
            return fail(QStringLiteral("numarul de membri lipseste"));
        const qint32 count = qFromLittleEndian<qint32>(word);
        if (count <= 0)
            return fail(QStringLiteral("arhiva nu are membri (%1)").arg(count));
        if (count > (m_in.total() - 4) / kMinMemberBytes)
            return fail(QStringLiteral("prea multi membri pentru marimea arhivei (%1)").arg(count));

        // A damaged member costs its own bytes only: the members after it are
        // looked for from where its header or its data began, each taken only
        // when its header is plausible and its whole stream inflates to its
        // size. The count still bounds how many members there are.
        qint64 searchFrom = -1;
        int accounted = 0;
        while (accounted < count) {
            const bool searching = searchFrom >= 0;
            if (searching) {
                const qint64 found = nextCandidate(searchFrom);
                if (m_ioError)
                    return fail(QStringLiteral("cautarea membrului urmator"));
                if (found < 0)
                    break;
                m_in.seek(found);
            }
            const qint64 start = m_in.position();
            const QString label =
                searching ? QStringLiteral("membrul de la octetul %1").arg(start) : at(accounted);
            QByteArray name;
            qint32 size = 0;
            QString why;
            if (!readHeader(&name, &size, &why)) {
                if (m_fatal)
                    return fail(label + why);
                damaged(label + why);
                ++accounted;
                searchFrom = start + 1;
                continue;
            }
            const QString named = label + QLatin1Char(' ') + quoted(name);
            if (m_declared + size > m_options.cap)
                return fail(named + QStringLiteral(": depaseste limita de dezarhivare"));
            if (m_declared + size > m_room)
                return fail(named + QStringLiteral(": nu este loc pe disc"));
            if (!m_sink.begin(name, size))
                return fail(named + QStringLiteral(": nu pot crea fisierul"));
            const qint64 dataStart = m_in.position();
            const Inflated inflated = inflateMember(m_in, m_sink, size, m_options.progress, &why);
            if (inflated == Inflated::Whole) {
                if (!m_sink.finish())
                    return fail(named + QStringLiteral(": nu pot scrie fisierul"));
                m_declared += size;
                m_result.members.append({name, size});
                ++accounted;
                searchFrom = -1;
                continue;
            }
            m_sink.abandon();
            if (inflated == Inflated::Failed)
                return fail(named + QStringLiteral(": ") + why);
            if (searching) {
                // Not a member after all: the search goes on past its first byte.
                m_spent += m_in.position() - dataStart;
                if (m_spent > m_budget) {
                    damaged(QStringLiteral("cautarea membrilor urmatori s-a oprit la octetul %1").arg(start));
                    break;
                }
                searchFrom = start + 1;
                continue;
            }
            damaged(named + QStringLiteral(": ") + why);
            ++accounted;
            searchFrom = dataStart;
        }
        m_result.trailingBytes = searchFrom >= 0 ? 0 : m_in.remaining();
        m_result.ok = m_damage.isEmpty();
        m_result.error = m_damage.join(QStringLiteral("; "));
        return m_result;
    }

private:
    ReadResult fail(const QString &text)
    {
        m_damage.append(m_ioError ? text + QStringLiteral(": eroare la citire") : text);
        m_result.ok = false;
        m_result.error = m_damage.join(QStringLiteral("; "));
        return m_result;
    }

    void damaged(const QString &text) { m_damage.append(text); }

    // A name no member may take here: bare, not the data layer's, not one
    // already read. A reserved name refuses the whole archive.
    bool nameAllowed(const QByteArray &name, QString *why)
    {
        if (!isBareMemberName(name)) {
            *why = QStringLiteral(": nume nepermis");
            return false;
        }
        if (isReservedMemberName(name)) {
            *why = QLatin1Char(' ') + quoted(name) +
                   QStringLiteral(": nume rezervat bazei de date; o salvare facuta de program nu il "
                                  "contine, arhiva este refuzata");
            m_fatal = true;
            return false;
        }
        for (const ArchiveMemberInfo &earlier : std::as_const(m_result.members)) {
            if (sameMemberName(earlier.name, name)) {
                *why = QLatin1Char(' ') + quoted(name) + QStringLiteral(": nume repetat");
                m_fatal = true;
                return false;
            }
        }
        return true;
    }

    // The header at the position. False with the reason when it is damaged,
    // or, with m_fatal set, when the archive is refused whole.
    bool readHeader(QByteArray *name, qint32 *size, QString *why)
    {
        char word[4];
        if (!m_in.exact(word, 4, &m_ioError)) {
            m_fatal = m_ioError;
            *why = QStringLiteral(": antet trunchiat");
            return false;
        }
        const qint32 length = qFromLittleEndian<qint32>(word);
        if (length < 1 || length > kMaxMemberNameBytes || length > m_in.remaining()) {
            *why = QStringLiteral(": lungime de nume gresita (%1)").arg(length);
            return false;
        }
        name->resize(length);
        if (!m_in.exact(name->data(), length, &m_ioError)) {
            m_fatal = m_ioError;
            *why = QStringLiteral(": nume trunchiat");
            return false;
        }
        if (!nameAllowed(*name, why))
            return false;
        if (!m_in.exact(word, 4, &m_ioError)) {
            m_fatal = m_ioError;
            *why = QLatin1Char(' ') + quoted(*name) + QStringLiteral(": marime trunchiata");
            return false;
        }
        *size = qFromLittleEndian<qint32>(word);
        if (*size < 0) {
            *why = QLatin1Char(' ') + quoted(*name) + QStringLiteral(": marime gresita (%1)").arg(*size);
            return false;
        }
        return true;
    }

    // The first position from `from` on where a member may begin: a header
    // that reads whole and sound, a size the limits allow, and the opening of
    // a zlib stream. -1 when there is none.
    qint64 nextCandidate(qint64 from)
    {
        char bytes[kLongestHeader];
        for (qint64 p = from; p + kMinMemberBytes <= m_in.total(); ++p) {
            if (!m_in.peek(p, bytes, 4, &m_ioError))
                return -1;
            const qint32 length = qFromLittleEndian<qint32>(bytes);
            if (length < 1 || length > kMaxMemberNameBytes)
                continue;
            const qint64 whole = 4 + qint64(length) + 4 + 2;
            if (!m_in.peek(p, bytes, whole, &m_ioError)) {
                if (m_ioError)
                    return -1;
                continue;
            }
            const QByteArray name(bytes + 4, length);
            const qint32 size = qFromLittleEndian<qint32>(bytes + 4 + length);
            const auto cmf = static_cast<unsigned char>(bytes[whole - 2]);
            const auto flg = static_cast<unsigned char>(bytes[whole - 1]);
            if (size < 0 || m_declared + size > m_options.cap || m_declared + size > m_room ||
                !zlibHeader(cmf, flg))
                continue;
            QString why;
            const bool fatal = m_fatal;
            const bool allowed = nameAllowed(name, &why);
            m_fatal = fatal; // here a refused name only rules the place out
            if (allowed)
                return p;
        }
        return -1;
    }

    Input m_in;
    MemberSink &m_sink;
    const ReadOptions &m_options;
    const qint64 m_room;
    const qint64 m_budget;
    qint64 m_spent = 0;
    qint64 m_declared = 0;
    bool m_ioError = false;
    bool m_fatal = false;
    QStringList m_damage;
    ReadResult m_result;
};

} // namespace

ReadResult readArchive(ByteSource &source, MemberSink &sink, const ReadOptions &options)
{
    return Reader(source, sink, options).run();
}

} // namespace backup
