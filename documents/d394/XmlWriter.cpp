/*
 * Builds the XML of a finished document in memory and hands the bytes over in one call, so the
 * file is not touched before the XML is complete.
 */
#include "documents/d394/XmlWriter.h"

#include "platform/file/ReplacingDevice.h"

#include <QDir>
#include <QXmlStreamWriter>

namespace d394 {

QByteArray D394Xml(const Document &doc)
{
    QByteArray bytes;
    // About 120 bytes an element.
    bytes.reserve(qsizetype(doc.children.size()) * 128 + 4096);
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("declaratie394"));
    // Written while the root's start tag is open and before its attributes, which puts xmlns
    // first.
    xml.writeDefaultNamespace(QString::fromLatin1(kNamespace));
    for (const auto &[name, value] : doc.root)
        xml.writeAttribute(name, value);
    for (const Element &child : doc.children) {
        // The tag stays open for the attributes that follow, until the next element closes it.
        xml.writeEmptyElement(child.name);
        for (const auto &[name, value] : child.attributes)
            xml.writeAttribute(name, value);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool WriteD394Xml(const Document &doc, const QString &folder, QString *error)
{
    return platform::replaceFile(QDir(folder).filePath(QString::fromLatin1(kXmlFileName)), D394Xml(doc),
                                 error);
}

} // namespace d394
