// Runs the native tests inside an embedded R, so that refusals leave through
// the real Rf_error and can be caught as R conditions.
#include <csignal>
#include <cstdlib>

#include <Rembedded.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Death tests fork without re-executing this binary: the child stays on
    // the same emulated processor under qemu (which cannot follow an exec)
    // and needs no second start of R.
    GTEST_FLAG_SET(death_test_style, "fast");
    setenv("R_HOME", VTL_R_HOME, 0);
    char r_name[] = "R", vanilla[] = "--vanilla", silent[] = "--silent", no_echo[] = "--no-echo";
    char *r_argv[] = {r_name, vanilla, silent, no_echo};
    Rf_initEmbeddedR(4, r_argv);
    // R's own handlers would catch a kernel's fault on a guard page (or an
    // instruction an emulated processor lacks) and wait at a prompt; the
    // tests must die at once instead.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL})
        std::signal(sig, SIG_DFL);
    const int status = RUN_ALL_TESTS();
    Rf_endEmbeddedR(0);
    return status;
}
