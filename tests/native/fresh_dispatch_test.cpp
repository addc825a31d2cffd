// A freshly loaded library. Each test needs a process of its own: the Makefile
// runs them one at a time.
#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "test_backends.h"

namespace {

TEST(FreshDispatch, ListsAndRequestDoNotSelect)
{
    // The lists are called only for their side effects: any of them that installed a kernel set
    // would make the null check below fail.
    vtl_compiled_backends_csv();
    vtl_cpu_supported_backends_csv();
    vtl_available_backends_csv();
    EXPECT_STREQ(vtl_requested_backend(), "auto");
    EXPECT_EQ(installed_set.load(), nullptr) << "nothing is installed before the first selection";
}

TEST(FreshDispatch, SelectedNameSelectsFirst)
{
    const backend_kernel best = expected_auto_backend();
    // This call must come before the load, as asking for the name is what installs the set here.
    EXPECT_STREQ(vtl_selected_backend(), best.name);
    EXPECT_EQ(installed_set.load(), best.kernels);
    EXPECT_STREQ(vtl_requested_backend(), "auto");
}

TEST(FreshDispatch, FirstCountSelects)
{
    const uint8_t bytes[] = {0, 1, 2, 0, 3};
    EXPECT_EQ(vtl_count_nonzero(bytes, sizeof bytes), 3u);
    // Checked before the name is asked for, since that call selects too and would hide a count
    // that installed nothing.
    EXPECT_EQ(installed_set.load(), expected_auto_backend().kernels);
    EXPECT_STREQ(vtl_selected_backend(), expected_auto_backend().name);
}

TEST(FreshDispatch, InitSelects)
{
    vtl_init_dispatch();
    EXPECT_EQ(installed_set.load(), expected_auto_backend().kernels);
    EXPECT_STRNE(vtl_selected_backend(), "uninitialized");
}

} // namespace
