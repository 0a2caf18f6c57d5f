// Two instances in one process under a name of their own: the second start
// asks the first to raise its window and is told not to run.
#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "SingleInstance_test";
        static char *argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

    // Runs the event loop until the count reaches `wanted` or two seconds pass.
    static bool waitFor(const int &count, int wanted)
    {
        QDeadlineTimer deadline(2000);
        while (count < wanted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return count >= wanted;
    }

    QString name = QStringLiteral("quenta-test-") + QUuid::createUuid().toString(QUuid::Id128);
    static QCoreApplication *app;
};

QCoreApplication *SingleInstanceTest::app = nullptr;

TEST_F(SingleInstanceTest, ASecondStartRaisesTheFirst)
{
    SingleInstance first(name);
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&raised] { ++raised; });
    ASSERT_TRUE(first.claim());

    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitFor(raised, 1));

    SingleInstance third(name);
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(waitFor(raised, 2));
}

TEST_F(SingleInstanceTest, TheNextStartAfterTheFirstEndedRunsAgain)
{
    {
        auto first = std::make_unique<SingleInstance>(name);
        ASSERT_TRUE(first->claim());
    }
    SingleInstance next(name);
    int raised = 0;
    QObject::connect(&next, &SingleInstance::raiseRequested, [&raised] { ++raised; });
    EXPECT_TRUE(next.claim());
    SingleInstance later(name);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(waitFor(raised, 1)) << "the new first instance listens";
}

// A first instance that died without cleaning up leaves its lock file and its
// socket behind; the next start must take over rather than refuse to run.
TEST_F(SingleInstanceTest, ACrashedFirstInstanceDoesNotBlockTheNextStart)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance crashing(name);
        ::_exit(crashing.claim() ? 0 : 1); // no destructors: lock file and socket stay
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SingleInstance next(name);
    int raised = 0;
    QObject::connect(&next, &SingleInstance::raiseRequested, [&raised] { ++raised; });
    EXPECT_TRUE(next.claim());
    SingleInstance later(name);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(waitFor(raised, 1));
}

TEST_F(SingleInstanceTest, NamesAreSeparate)
{
    SingleInstance one(name);
    SingleInstance other(name + QStringLiteral("-alt"));
    EXPECT_TRUE(one.claim());
    EXPECT_TRUE(other.claim());
    EXPECT_TRUE(SingleInstance::defaultServerName().startsWith(QStringLiteral("quenta-ixo-")));
}

} // namespace
