// Quenta: water and sewerage billing. The executable only builds the
// application object and hands over to the frame.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ixo"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ixo"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
