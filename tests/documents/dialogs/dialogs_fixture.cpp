// The application of the dialog tests: it lives for the whole run and goes before the
// program's exit handlers, which would otherwise find Qt's input devices already torn down.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class Application : public ::testing::Environment
{
public:
    void SetUp() override { app = std::make_unique<QApplication>(argc, argv); }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[16] = "dialogs_test";
    char *argv[1] = {name};
    std::unique_ptr<QApplication> app;
};

const ::testing::Environment *const application = ::testing::AddGlobalTestEnvironment(new Application);

} // namespace
