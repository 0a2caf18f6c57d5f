// quenta-bench-records FOLDER [--show]: on a folder written by quenta-datagen, times opening the
// records screen, moving through 100 consumers (each move recomputes the balance panel) and the
// name search on a two-letter prefix. With --show the screen stays open afterwards.
#include "billing/forms/TEvidente.h"
#include "controls/grid/TListGrid.h"
#include "frame/core/Services.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quenta-bench-records FOLDER [--show]\n");
        return 1;
    }
    try {
        frame::Folders folders = frame::Folders::ForProgram(QString::fromLocal8Bit(argv[1]));
        folders.setDataFolder(QString::fromLocal8Bit(argv[1]));
        frame::Services services(folders, QStringLiteral("bench - bench"));
        services.reloadAdminSettings(QString());
        services.admin().Penal = true;
        billing::TEvidente screen(services, billing::FormUi{});

        auto start = Clock::now();
        screen.OpenLists();
        std::printf("open: %.1f ms (%s consumers)\n", msSince(start), qPrintable(screen.NrConsumatori()));

        controls::TListGrid *grid = screen.consumers();
        QAbstractItemModel *model = grid->model();
        // The best of three passes: the machine's other load only ever adds.
        double best = 1e9;
        for (int pass = 0; pass < 3; ++pass) {
            grid->setCurrentIndex(model->index(0, 1));
            start = Clock::now();
            for (int row = 1; row <= 100; ++row)
                grid->setCurrentIndex(model->index(row, 1));
            best = std::min(best, msSince(start));
        }
        std::printf("100 moves: %.1f ms, %.2f ms a move (best of 3)\n", best, best / 100);

        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("NameSearch"));
        start = Clock::now();
        search->setText(QStringLiteral("Po"));
        std::printf("name search \"Po\": %.1f ms (%s consumers)\n", msSince(start),
                    qPrintable(screen.NrConsumatori()));
        search->clear();
        if (argc > 2 && QLatin1String(argv[2]) == QLatin1String("--show")) {
            grid->setCurrentIndex(model->index(3, 1));
            screen.show();
            return app.exec();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
