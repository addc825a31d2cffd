// A count drops the restart from R's SIGINT handler while it reads and puts
// back exactly what it found, handler and flags, whatever they were.
#include <signal.h>

#include <gtest/gtest.h>

#include "files/interrupt_restart.h"

namespace {

void on_interrupt(int) {}

struct sigaction installed(int flags)
{
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    action.sa_flags = flags;
    struct sigaction previous;
    sigaction(SIGINT, &action, &previous);
    return previous;
}

struct sigaction current(void)
{
    struct sigaction action;
    sigaction(SIGINT, nullptr, &action);
    return action;
}

TEST(InterruptRestart, DroppedWhileReadingThenPutBack)
{
    const struct sigaction before = installed(SA_RESTART | SA_NODEFER);
    interrupt_restart state = {};
    drop_interrupt_restart(&state);
    EXPECT_TRUE(state.dropped);
    EXPECT_EQ(current().sa_handler, on_interrupt);
    EXPECT_EQ(current().sa_flags & (SA_RESTART | SA_NODEFER), SA_NODEFER);
    restore_interrupt_restart(&state);
    restore_interrupt_restart(&state); // a second time changes nothing
    EXPECT_EQ(current().sa_flags & (SA_RESTART | SA_NODEFER), SA_RESTART | SA_NODEFER);
    sigaction(SIGINT, &before, nullptr);
}

TEST(InterruptRestart, NothingChangedWithoutARestart)
{
    const struct sigaction before = installed(0);
    interrupt_restart state = {};
    drop_interrupt_restart(&state);
    EXPECT_FALSE(state.dropped);
    installed(SA_RESTART); // set by someone else meanwhile: restoring must not undo it
    restore_interrupt_restart(&state);
    EXPECT_EQ(current().sa_flags & SA_RESTART, SA_RESTART);
    sigaction(SIGINT, &before, nullptr);
}

} // namespace
