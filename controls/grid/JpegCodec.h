// JPEG pictures of picture cells through libjpeg; other picture formats through Qt's readers.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace controls {

// True when the bytes open with the JPEG start-of-image marker.
bool isJpeg(const QByteArray &bytes);

// Decodes a JPEG; a damaged or truncated picture gives a null image and the decoder's message.
QImage decodeJpeg(const QByteArray &bytes, QString *error = nullptr);

// Encodes a picture as a baseline JPEG of the given quality (1-100); empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality = 90, QString *error = nullptr);

// A picture field's bytes as an image: JPEG through libjpeg, any other format through Qt.
QImage loadPicture(const QByteArray &bytes, QString *error = nullptr);

} // namespace controls
