// libjpeg reports fatal errors through a callback that must not return; we jump back out of the
// decoder with longjmp, so the frames between setjmp and the jump hold no C++ objects.
#include "controls/grid/JpegCodec.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace controls {

namespace {

// Converts between picture bytes and QImage, with libjpeg working on RGB888 rows in both
// directions. The public functions check for empty input and own the C++ objects; decodeInto and
// encodeFrom run libjpeg and hold only its plain structs. Each run has its own ErrorManager on the
// caller's stack, which carries the jump target and the message back out of a failed call.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr info)
{
    // The cast holds because pub is the first member of ErrorManager, so both have the same
    // address.
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    // setjmp then returns 1 in decodeInto or encodeFrom, whose branch frees the libjpeg struct and
    // returns false.
    std::longjmp(err->jump, 1);
}

extern "C" void onJpegMessage(j_common_ptr, int) {}

// Decodes into a preallocated image; returns false with the message on a libjpeg error.
bool decodeInto(const unsigned char *data, unsigned long size, QImage &out, ErrorManager &err)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.emit_message = onJpegMessage;
    err.message[0] = 0;
    // The jump target has to be set before the first libjpeg call that can fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Asking for RGB makes grey pictures come out with three components too, matching the RGB888
    // image below.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Either side may be up to 32768 pixels. This exit and the next do not pass through the jump,
    // so they free the decoder and write the message themselves.
    if (info.output_width == 0 || info.output_height == 0 || info.output_components != 3 ||
        info.output_width > 32768 || info.output_height > 32768) {
        jpeg_destroy_decompress(&info);
        std::snprintf(err.message, sizeof err.message, "unsupported picture size");
        return false;
    }
    out = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
    if (out.isNull()) {
        jpeg_destroy_decompress(&info);
        std::snprintf(err.message, sizeof err.message, "out of memory");
        return false;
    }
    // jpeg_read_scanlines advances output_scanline, which is both the row index and the loop's end
    // test. Rows go through scanLine because QImage pads them to four bytes: 5 pixels take 15
    // bytes in a row of 16.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool encodeFrom(const QImage &rgb, int quality, unsigned char **buffer, unsigned long *size,
                ErrorManager &err)
{
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.emit_message = onJpegMessage;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; the quality comes after because
    // the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool isJpeg(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

QImage decodeJpeg(const QByteArray &bytes, QString *error)
{
    QImage image;
    ErrorManager err;
    if (bytes.isEmpty() || !decodeInto(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       static_cast<unsigned long>(bytes.size()), image, err)) {
        if (error)
            *error = bytes.isEmpty() ? QStringLiteral("empty picture") : QString::fromLocal8Bit(err.message);
        // A decode that fails midway may have filled part of image, so a null image is returned in
        // its place.
        return QImage();
    }
    return image;
}

QByteArray encodeJpeg(const QImage &image, int quality, QString *error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("empty picture");
        return QByteArray();
    }
    // encodeFrom reads three bytes per pixel, so any other pixel format, with or without alpha, is
    // converted first.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    ErrorManager err;
    // Quality is limited here: 0 becomes 1 and 150 becomes 100.
    const bool ok = encodeFrom(rgb, std::clamp(quality, 1, 100), &buffer, &size, err);
    QByteArray out;
    if (ok)
        out = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    else if (error)
        *error = QString::fromLocal8Bit(err.message);
    // jpeg_mem_dest allocates with malloc and leaves the buffer to the caller; out already has its
    // own copy of the bytes.
    std::free(buffer);
    return out;
}

QImage loadPicture(const QByteArray &bytes, QString *error)
{
    // The leading bytes alone choose the decoder. A JPEG that libjpeg rejects is not tried again
    // with Qt's readers.
    if (isJpeg(bytes))
        return decodeJpeg(bytes, error);
    QImage image = QImage::fromData(bytes);
    if (image.isNull() && error)
        *error = QStringLiteral("unknown picture format");
    return image;
}

} // namespace controls
