#include "backup/forms/WorkerJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <thread>

namespace backup {

bool runOnWorker(const std::function<bool()> &job)
{
    QEventLoop loop;
    bool result = false;
    std::thread worker([&]() {
        try {
            result = job();
        } catch (...) {
            result = false;
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The form is disabled meanwhile, so the only input that gets through is
    // what the progress window and the window manager need.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

void onGuiThread(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        call();
    else
        QMetaObject::invokeMethod(app, call, Qt::QueuedConnection);
}

} // namespace backup
