// Forcing backends, every refusal with its exact message and no change of
// state, the return to "auto", and the ring of list buffers.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "test_backends.h"
#include "r_error.h"

namespace {

// `name` may be null, which is a case of its own. `message` holds the whole text, before R's cut.
struct refusal_case {
    const char *name;
    std::string message;
};

// Longer than the 32-byte name buffers many times over.
const std::string long_name(4000, 'x');

// R cuts error messages at its default warning.length of 1000 bytes, NUL included.
constexpr size_t R_MESSAGE_LIMIT = 999;

// Fixed bad names come first, then the catalogue's backends that this build or this processor
// can't run, so the number of cases differs between machines.
std::vector<refusal_case> refusal_cases()
{
    // Names must match exactly: case, a trailing or leading space and a longer word that starts
    // with "auto" all count. "100%s%n" would come out changed if the name were ever used as a
    // format string, and the last case holds bytes that are not valid UTF-8.
    std::vector<refusal_case> cases = {
        {nullptr, "backend must be a non-empty string"},
        {"", "backend must be a non-empty string"},
        {"AVX2", "unknown SIMD backend 'AVX2'"},
        {"Auto", "unknown SIMD backend 'Auto'"},
        {"auto ", "unknown SIMD backend 'auto '"},
        {"autox", "unknown SIMD backend 'autox'"},
        {"sse4.1", "unknown SIMD backend 'sse4.1'"},
        {" sse2", "unknown SIMD backend ' sse2'"},
        {"100%s%n", "unknown SIMD backend '100%s%n'"},
        {long_name.c_str(), "unknown SIMD backend '" + long_name + "'"},
        {"\xff\xfe\x80", "unknown SIMD backend '\xff\xfe\x80'"},
    };
    // The order of the tests matters: a backend that is neither compiled in nor supported by the
    // processor must be refused as not compiled. One that passes both adds no case.
    for (const backend_kernel &b : expected_catalogue)
        if (b.kernels == nullptr)
            cases.push_back({b.name, std::string("SIMD backend '") + b.name +
                                         "' was not compiled into this build"});
        else if (!vtl_backend_cpu_supported(b.name))
            cases.push_back({b.name, std::string("SIMD backend '") + b.name +
                                         "' is not supported on this CPU/runtime"});
    return cases;
}

TEST(SetBackend, RefusesWithExactMessageAndChangesNothing)
{
    const backend_kernel forced = forced_kernel();
    for (const refusal_case &c : refusal_cases()) {
        // Installed afresh for each case, so that one refusal that wrongly changes the state
        // doesn't fail the cases after it.
        vtl_set_backend(forced.name);
        // For the 4000-byte name the prefix takes 22 bytes, so 977 of its letters are left and the
        // closing quote is cut off.
        EXPECT_EQ(r_error_message(vtl_set_backend, c.name), c.message.substr(0, R_MESSAGE_LIMIT))
            << "name " << (c.name ? c.name : "(null)");
        EXPECT_STREQ(vtl_requested_backend(), forced.name);
        EXPECT_STREQ(vtl_selected_backend(), forced.name);
        EXPECT_EQ(installed_set.load(), forced.kernels);
    }
}

TEST(SetBackend, InstallsEachAvailableBackend)
{
    // Three bytes are nonzero: 9, 0x80 and 1. As a signed byte 0x80 is negative, so a kernel that
    // tested for greater than zero would count 2.
    const uint8_t bytes[] = {0, 9, 0, 0x80, 0, 0, 1};
    for (const backend_kernel &b : all_kernels) {
        if (!vtl_backend_available(b.name))
            continue;
        EXPECT_EQ(r_error_message(vtl_set_backend, b.name), "");
        EXPECT_STREQ(vtl_requested_backend(), b.name);
        EXPECT_STREQ(vtl_selected_backend(), b.name);
        EXPECT_EQ(installed_set.load(), b.kernels);
        EXPECT_EQ(vtl_count_nonzero(bytes, sizeof bytes), 3u);
    }
}

TEST(SetBackend, AutoChoosesAgainAfterAForcedBackend)
{
    // Forcing scalar first means that, where a faster backend is expected, "auto" has to replace
    // the installed set to pass.
    vtl_set_backend("scalar");
    EXPECT_EQ(installed_set.load(), &kernels_scalar);
    vtl_set_backend("auto");
    EXPECT_STREQ(vtl_requested_backend(), "auto");
    EXPECT_STREQ(vtl_selected_backend(), expected_auto_backend().name);
    EXPECT_EQ(installed_set.load(), expected_auto_backend().kernels);
}

// The fourth call must reuse the first call's buffer and leave the other two alone. Comparisons
// between two pointers here are of addresses, those with a string copy are of text.
TEST(BackendLists, RingKeepsTheLastThreeTexts)
{
    const char *first = vtl_compiled_backends_csv();
    const char *second = vtl_cpu_supported_backends_csv();
    // Copied before the later calls, so that an overwritten buffer shows as a difference.
    const std::string second_text = second;
    const char *third = vtl_available_backends_csv();
    const std::string third_text = third;
    const char *fourth = vtl_compiled_backends_csv();
    EXPECT_EQ(fourth, first);
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(second_text, second);
    EXPECT_EQ(third_text, third);
}

// Empty pieces are kept: "a,b" gives two names, and an empty list gives one empty name.
std::vector<std::string> split(const std::string &csv)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t comma; (comma = csv.find(',', start)) != std::string::npos; start = comma + 1)
        names.push_back(csv.substr(start, comma - start));
    names.push_back(csv.substr(start));
    return names;
}

TEST(BackendLists, AreConsistentAndInCatalogueOrder)
{
    std::string expected_compiled;
    for (const backend_kernel &b : all_kernels)
        expected_compiled += (expected_compiled.empty() ? "" : ",") + std::string(b.name);
    EXPECT_EQ(vtl_compiled_backends_csv(), expected_compiled);
    const std::vector<std::string> compiled = split(vtl_compiled_backends_csv());
    const std::vector<std::string> supported = split(vtl_cpu_supported_backends_csv());
    const std::vector<std::string> available = split(vtl_available_backends_csv());
    std::vector<std::string> expected_available;
    // Walking the catalogue builds the expected list in its order, so the vector comparison at the
    // end checks order as well as content.
    for (const backend_kernel &b : expected_catalogue) {
        const std::string name = b.name;
        const bool in_compiled = std::find(compiled.begin(), compiled.end(), name) != compiled.end();
        const bool in_supported = std::find(supported.begin(), supported.end(), name) != supported.end();
        EXPECT_EQ(in_compiled, vtl_backend_compiled(name.c_str()) == 1) << name;
        EXPECT_EQ(in_supported, vtl_backend_cpu_supported(name.c_str()) == 1) << name;
        if (in_compiled && in_supported)
            expected_available.push_back(name);
    }
    EXPECT_EQ(available, expected_available);
}

} // namespace
