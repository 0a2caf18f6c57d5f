// The picture decoder: JPEG through libjpeg, other formats through Qt, damage reported not crashed on.
#include "controls/grid/JpegCodec.h"
#include "controls/grid/ListGridDelegate.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace controls;

TEST(JpegCodec, RoundTripKeepsSizeAndColour)
{
    QImage source(33, 17, QImage::Format_RGB32);
    source.fill(QColor(20, 120, 220));
    const QByteArray bytes = encodeJpeg(source, 95);
    ASSERT_TRUE(isJpeg(bytes));
    QString error;
    const QImage back = decodeJpeg(bytes, &error);
    ASSERT_FALSE(back.isNull()) << error.toStdString();
    EXPECT_EQ(back.size(), source.size());
    const QColor c = back.pixelColor(16, 8);
    EXPECT_NEAR(c.red(), 20, 6);
    EXPECT_NEAR(c.green(), 120, 6);
    EXPECT_NEAR(c.blue(), 220, 6);
}

TEST(JpegCodec, DamagedInputGivesAnErrorNotACrash)
{
    QImage source(64, 64, QImage::Format_RGB32);
    source.fill(Qt::green);
    const QByteArray bytes = encodeJpeg(source);
    const QByteArray cases[] = {QByteArray(), QByteArray("\xFF\xD8\xFF", 3), bytes.left(20),
                                QByteArray("\xFF\xD8\xFF\xE0garbage-garbage-garbage", 26)};
    for (const QByteArray &input : cases) {
        QString error;
        const QImage image = decodeJpeg(input, &error);
        // libjpeg may pad a truncated scan; either way there is no crash and no silent success on garbage.
        if (image.isNull()) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    QString error;
    EXPECT_TRUE(decodeJpeg(QByteArray("\xFF\xD8\xFF\xE0garbage-garbage-garbage", 26), &error).isNull());
    EXPECT_TRUE(decodeJpeg(QByteArray(), &error).isNull());
}

TEST(JpegCodec, OtherFormatsGoThroughQt)
{
    QImage source(10, 6, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    EXPECT_FALSE(isJpeg(png));
    EXPECT_EQ(loadPicture(png).size(), QSize(10, 6));
    QString error;
    EXPECT_TRUE(loadPicture(QByteArray("not a picture"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(JpegCodec, PictureRectKeepsTheProportions)
{
    struct Case
    {
        QSize picture;
        QRect cell;
        QRect expected;
    } cases[] = {
        {{40, 20}, {0, 0, 100, 17}, {33, 0, 34, 17}},  // wide cell: height rules
        {{200, 20}, {0, 0, 100, 17}, {0, 3, 100, 10}}, // too wide: narrowed to the cell width
        {{10, 40}, {10, 10, 50, 20}, {32, 10, 5, 20}}, // tall picture
        {{0, 20}, {0, 0, 100, 17}, {}},                // cannot be measured: not drawn
    };
    for (const Case &c : cases)
        EXPECT_EQ(pictureRect(c.picture, c.cell), c.expected)
            << c.picture.width() << "x" << c.picture.height();
}
