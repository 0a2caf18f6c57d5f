// Shared helpers of the control and grid tests: the offscreen application with a fixed font, and the
// rendered-image folder. Linked as objects, so the application is there in every test program.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

namespace controls_test {

// The face every test renders with: installed by tools/deps (fonts-dejavu-core), so a machine with
// no desktop draws the same sans-serif text as any other.
inline constexpr const char *kTestFontFamily = "DejaVu Sans";

// Renders the widget as it paints itself and saves it as rendered/<name>.png in the build folder.
QImage renderAndSave(QWidget &widget, const QString &name);
void saveRendered(const QImage &image, const QString &name);

// The RGB of a pixel as 0x00BBGGRR, the program's colour layout.
unsigned pixelColor(const QImage &image, int x, int y);

} // namespace controls_test
