// Shared helpers of the control tests: the offscreen application and the rendered-image folder.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

namespace controls_test {

// Renders the widget as it paints itself and saves it as rendered/<name>.png in the build folder.
QImage renderAndSave(QWidget &widget, const QString &name);
void saveRendered(const QImage &image, const QString &name);

// The RGB of a pixel as 0x00BBGGRR, the program's colour layout.
unsigned pixelColor(const QImage &image, int x, int y);

} // namespace controls_test
