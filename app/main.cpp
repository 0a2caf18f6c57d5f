// Quenta: water and sewerage billing. The executable only builds the
// application object and hands over to the frame.
#include "frame/forms/Frame.h"
#include "platform/system/Machine.h"
#include "platform/system/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QToolTip>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ixo"));

    // A second start brings the running window forward and ends.
    platform::SingleInstance instance;
    if (!instance.claim())
        return 0;

    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(hints);

    frame::Frame frame(platform::programFolder(), QDir::homePath());
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested,
                     [&frame] { frame.RaiseMainWindow(); });
    frame.Start();
    return app.exec();
}
