// Termination signals end the application through its message loop; a second one gets the default
// action. Each case runs in a child process, since it installs process-wide handlers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "vcl/Application.h"
#include "vcl/Signals.h"

TEST(TerminationSignals, FirstSignalEndsTheMessageLoop) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                TerminateOnSignals();
                raise(sig);
                Application->Run();  // returns once the loop has read the signal
                std::fprintf(stderr, "loop ended\n");
                std::exit(3);
            },
            ::testing::ExitedWithCode(3), "loop ended")
            << sig;
    }
}

TEST(TerminationSignals, SecondSignalGetsTheDefaultAction) {
    EXPECT_EXIT(
        {
            TerminateOnSignals();
            raise(SIGTERM);
            std::fprintf(stderr, "first signal only asked\n");
            raise(SIGINT);  // as during a stalled shutdown: nobody waits for the loop any more
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "first signal only asked");
}
