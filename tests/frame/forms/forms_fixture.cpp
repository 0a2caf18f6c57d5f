// Helpers of the form tests: answering the modal window a handler opens.
#include "forms_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

QPointer<QTimer> whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(QCoreApplication::instance()); // goes with the application at the latest
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
    return timer;
}
