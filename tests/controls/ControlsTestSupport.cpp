// One QApplication for every test of the executable; widgets render offscreen.
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Owns the application only if SetUp created it; otherwise m_app stays null and TearDown deletes
// nothing.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "controls_test";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            m_app = new QApplication(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("QuentaTests"));
        QFont font(QString::fromLatin1(controls_test::kTestFontFamily));
        font.setPointSize(9);
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication *m_app = nullptr;
};

// Registration happens during static initialisation, ahead of the test run, and GoogleTest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

namespace controls_test {

void saveRendered(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(QUENTA_BINARY_DIR "/rendered");
    // QImage::save does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QImage renderAndSave(QWidget &widget, const QString &name)
{
    // RGB32 drops transparency, so pixels read later are plain opaque colours.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveRendered(image, name);
    return image;
}

// QRgb keeps red in the high colour byte, so red and blue swap places: red 0x40, green 0x80, blue
// 0xFF gives 0x00FF8040. The point must lie inside the image.
unsigned pixelColor(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return unsigned(qRed(p)) | (unsigned(qGreen(p)) << 8) | (unsigned(qBlue(p)) << 16);
}

} // namespace controls_test
