// Every form the main menu opens, on a 1024x768 and a 1366x768 screen with window frames: the form
// and its frame stand on the screen and every button shows whole, none cut off by the form's edge.
#include "app/menu/TForm3.h"
#include "app/menu/TForm5.h"
#include "backup/forms/FrameBackupHost.h"
#include "backup/forms/TForm21.h"
#include "backup/forms/TNetF.h"
#include "billing/forms/TAddChit.h"
#include "billing/forms/TAddConsum.h"
#include "billing/forms/TAddConsumator.h"
#include "billing/forms/TAddFurniz.h"
#include "billing/forms/TAddPlata.h"
#include "billing/forms/TAlegeConsum.h"
#include "billing/forms/TEvidente.h"
#include "billing/forms/TFurniz.h"
#include "billing/forms/TRegCasa.h"
#include "documents/d394/forms/TD394.h"
#include "documents/dialogs/TSelLocalit.h"
#include "documents/dialogs/TSelectDataF.h"
#include "documents/dialogs/TSelectPer.h"
#include "forms_fixture.h"
#include "frame/Clock.h"
#include "frame/forms/DialogCentring.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TAddCont.h"
#include "frame/forms/TForm4.h"
#include "frame/forms/TLogView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

using namespace billing;

namespace {

QApplication *app = nullptr;

// The application goes once every test has run, before the program's statics.
class ApplicationEnd : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
};
const auto *const applicationEnd = ::testing::AddGlobalTestEnvironment(new ApplicationEnd);

// The offscreen platform with the two screens side by side and frames around the windows; made
// before anything else asks for the application.
QApplication &screens()
{
    static QTemporaryDir dir;
    if (!app) {
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"windowFrameMargins": true, "screens": [
            {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
            {"name": "wide", "x": 1024, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
        static int argc = 1;
        static char name[] = "ScreenFit_test";
        static char *argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        qApp->installEventFilter(new frame::DialogCentring(qApp));
    }
    return *app;
}

// The buttons of the page shown that cannot be reached: not wholly on the form and the screen, even
// after a page that scrolls has brought them into sight. Named by caption, else by hint.
void unreachableButtons(QWidget &form, const QRect &free, std::vector<std::string> &out)
{
    const QRect inside(form.mapToGlobal(QPoint(0, 0)), form.size());
    for (QAbstractButton *button : form.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&form) || button->window() != &form)
            continue;
        for (QWidget *w = button->parentWidget(); w && w != &form; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(button);
                QApplication::processEvents();
                break;
            }
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!inside.contains(at) || !free.contains(at) || button->visibleRegion() != QRegion(button->rect()))
            out.push_back((button->text().isEmpty() ? button->toolTip() : button->text()).toStdString());
    }
}

// What does not fit: the form's frame off the screen, or a button of any page that cannot be
// reached.
std::vector<std::string> offScreen(QWidget &form, QScreen *screen)
{
    std::vector<std::string> out;
    const QRect free = screen->availableGeometry();
    if (!free.contains(form.frameGeometry()))
        out.push_back("frame " + std::to_string(form.frameGeometry().width()) + "x" +
                      std::to_string(form.frameGeometry().height()));
    unreachableButtons(form, free, out);
    for (QTabWidget *tabs : form.findChildren<QTabWidget *>())
        for (int page = 1; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QApplication::processEvents();
            unreachableButtons(form, free, out);
        }
    return out;
}

} // namespace

TEST(ScreenFit, EveryButtonOfEveryFormOnTheScreen)
{
    screens();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    formstest::Scratch data;
    data.db().execute("INSERT INTO Oameni (IDOM, NUMEP, LOC, ROL, ADRESA, TIP, COTA, REST) VALUES (1, 'ION', "
                      "'SAT', '1', 'X', 0, 1, 0)");
    // The forms of the frame stand on a frame that has not started: they are only looked at.
    frame::Frame shell(data.path("Program"), data.path("Home"));
    backup::FrameBackupHost host(data.services(), shell.Erori(), shell.Contor());
    const frame::Clock clock = frame::Clock::Fixed(QDate(2026, 3, 15));
    for (QScreen *screen : QGuiApplication::screens()) {
        std::vector<std::pair<const char *, std::unique_ptr<QWidget>>> forms;
        forms.emplace_back("TForm3", std::make_unique<frame::TForm3>(shell));
        auto evidente = std::make_unique<TEvidente>(data.services(), data.ui());
        evidente->OpenLists();
        forms.emplace_back("TEvidente", std::move(evidente));
        auto furniz = std::make_unique<TFurniz>(data.services(), data.ui());
        furniz->OpenLists();
        forms.emplace_back("TFurniz", std::move(furniz));
        auto casa = std::make_unique<TRegCasa>(data.services(), data.ui());
        casa->OpenLists();
        forms.emplace_back("TRegCasa", std::move(casa));
        auto consum = std::make_unique<TAddConsum>(data.services(), data.ui());
        consum->InitLists();
        forms.emplace_back("TAddConsum", std::move(consum));
        forms.emplace_back("TAlegeConsum", std::make_unique<TAlegeConsum>(data.db(), data.ui()));
        forms.emplace_back("TAddConsumator", std::make_unique<TAddConsumator>(data.services(), data.ui()));
        forms.emplace_back("TAddFurniz", std::make_unique<TAddFurniz>(data.services(), data.ui()));
        forms.emplace_back("TAddPlata", std::make_unique<TAddPlata>(data.services(), data.ui()));
        forms.emplace_back("TAddChit", std::make_unique<TAddChit>(data.services().settings(), data.ui()));
        forms.emplace_back("TForm4", std::make_unique<frame::TForm4>(shell));
        forms.emplace_back("TAddCont", std::make_unique<frame::TAddCont>());
        forms.emplace_back("TLogView", std::make_unique<frame::TLogView>(data.db()));
        forms.emplace_back("TErori", std::make_unique<frame::TErori>());
        forms.emplace_back("TPreluare", std::make_unique<frame::TPreluare>());
        forms.emplace_back("TForm5", std::make_unique<frame::TForm5>());
        forms.emplace_back("TSelectPer", std::make_unique<documents::TSelectPer>(data.db(), clock));
        forms.emplace_back("TSelectDataF", std::make_unique<documents::TSelectDataF>(clock));
        forms.emplace_back("TSelLocalit", std::make_unique<documents::TSelLocalit>(data.db()));
        forms.emplace_back("TD394", std::make_unique<d394::TD394>(data.services().settings(), clock.today()));
        forms.emplace_back("TForm21", std::make_unique<backup::TForm21>(host));
        forms.emplace_back("TNetF", std::make_unique<backup::TNetF>(host, backup::remote::RemoteSettings{}));
        forms.emplace_back("TEditPassF",
                           std::make_unique<backup::TEditPassF>([](QWidget *, const QString &) {}));
        for (auto &[name, form] : forms) {
            form->setScreen(screen);
            form->move(screen->geometry().topLeft());
            form->show();
            QApplication::processEvents();
            EXPECT_EQ(offScreen(*form, screen), std::vector<std::string>())
                << name << " on " << screen->name().toStdString();
            form->hide();
        }
    }
}
