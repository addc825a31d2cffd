/*
 * Swaps the SIGINT action for a copy without SA_RESTART and later reinstates the saved one;
 * `dropped` is true only between the two, and stays false on Windows.
 */
#include "files/interrupt_restart.h"

void drop_interrupt_restart(interrupt_restart *state)
{
    state->dropped = false;
#ifndef _WIN32
    if (sigaction(SIGINT, nullptr, &state->saved) != 0 || (state->saved.sa_flags & SA_RESTART) == 0)
        return;
    struct sigaction cut = state->saved;
    cut.sa_flags &= ~SA_RESTART;
    state->dropped = sigaction(SIGINT, &cut, nullptr) == 0;
#endif
}

void restore_interrupt_restart(interrupt_restart *state)
{
#ifndef _WIN32
    if (state->dropped)
        sigaction(SIGINT, &state->saved, nullptr);
#endif
    state->dropped = false;
}
