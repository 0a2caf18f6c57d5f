// Fetching and reading the address file.
#include "backup/remote/AddressFile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace backup::remote {

namespace {

// An empty text gives an empty list: split() returns one empty string, which the last-line rule
// below drops.
QStringList textLines(const QString &text)
{
    // The alternatives are tried from left to right, so CR LF counts as one break; with "\r"
    // first, "a\r\nb" would give an empty line in the middle.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back(); // a final line break ends the last line, it starts none
    return lines;
}

// The last line gets its CR LF too, so "ab" and "c" come to 2 + 2 + 1 + 2 = 7 characters.
QString joinedWithCrLf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Trimming as the file's readers always have: every character up to the blank.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

} // namespace

// The bounds count the CR LF of each line: a single line may have 5 to 18 characters. An empty
// body gives length 0 and is refused, so front() is reached only with at least one line.
QString addressFromText(const QByteArray &body)
{
    const QStringList lines = textLines(trimControls(joinedWithCrLf(textLines(QString::fromLatin1(body)))));
    const qsizetype length = joinedWithCrLf(lines).size();
    if (length < 7 || length > 20)
        return {};
    return lines.front();
}

// Blocks the caller in a local event loop until the reply finishes, by itself or through abort().
// A failure returns a fresh result, so a partial body never gets out.
HttpGetResult HttpGet(const QString &url, const RemoteSettings &settings)
{
    QNetworkAccessManager manager;
    // A proxy set explicitly wins over the system's; the factory, once handed over, belongs to the
    // manager.
    if (settings.proxy)
        manager.setProxy(*settings.proxy);
    else
        manager.setProxyFactory(new SystemProxyFactory);
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Roruvizu"));
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect is not followed: it ends with its own 3xx status and fails the test for 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(settings.waitMs);

    HttpGetResult result;
    bool tooLong = false;
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Reads at most one byte past the cap: with 4000 bytes held it asks for 97, and reaching
        // 4097 proves the body too long.
        result.body += reply->read(kMaxAddressFileBytes + 1 - result.body.size());
        if (result.body.size() > kMaxAddressFileBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    // The transfer timeout starts anew whenever bytes move; this timer bounds the whole exchange,
    // so a slow trickle ends as well.
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(settings.waitMs);
    if (!reply->isFinished())
        loop.exec();
    // Picks up what came after the last readyRead, still within the same cap.
    if (!tooLong)
        result.body += reply->read(kMaxAddressFileBytes + 1 - result.body.size());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !tooLong && result.body.size() <= kMaxAddressFileBytes &&
                    reply->error() == QNetworkReply::NoError && status == 200;
    reply->deleteLater();
    if (!ok)
        return {};
    result.result = 0;
    return result;
}

} // namespace backup::remote
