// Quenta: water and sewerage billing. The executable only builds the
// application object and hands over to the frame.
#include "platform/system/SingleInstance.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ixo"));

    // A second start brings the running window forward and ends.
    platform::SingleInstance instance;
    if (!instance.claim())
        return 0;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ixo"));
    window.resize(800, 600);
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
