// The session's end signals reach the GUI thread through its event loop, once.
#include "platform/system/EndRequests.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Pumps events until `done` or a minute has passed (it returns as soon as `done`).
template <typename Done> bool pumpUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

extern "C" void countSignal(int) {}

} // namespace

TEST(EndRequests, EachSignalIsHeardOnceThroughTheEventLoop)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        platform::EndRequests requests;
        std::vector<int> heard;
        QObject::connect(&requests, &platform::EndRequests::endRequested,
                         [&heard](int s) { heard.push_back(s); });
        ASSERT_EQ(::raise(signal), 0);
        // The handler only wrote to the pipe: nothing happens before the loop runs.
        EXPECT_TRUE(heard.empty());
        ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));
        // A second signal while the program ends asks for nothing new.
        ASSERT_EQ(::raise(SIGTERM), 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(heard, std::vector<int>{signal});
        EXPECT_EQ(requests.received(), signal);
    }
}

TEST(EndRequests, GivesTheSignalsBackWhenItEnds)
{
    struct sigaction mine = {}, seen = {};
    mine.sa_handler = countSignal;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGHUP, &mine, nullptr), 0);
    {
        platform::EndRequests requests;
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &seen), 0);
        EXPECT_NE(seen.sa_handler, &countSignal);
    }
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &seen), 0);
    EXPECT_EQ(seen.sa_handler, &countSignal);
    mine.sa_handler = SIG_DFL;
    ::sigaction(SIGHUP, &mine, nullptr);
}
