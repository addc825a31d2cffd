// The int32 and double kernels of every backend the processor runs against a
// plain loop: values drawn from a table of the cases that matter (zeros of
// both signs, R's NA and other NaNs, infinities, subnormals, the int32
// extremes next to NA), at every length around the block widths and the
// steps, each start a few values from a guard page. What touches guarded
// memory runs in a forked child, so a kernel that faults fails its own test.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_check.h"
#include "guarded_buffer.h"
#include "test_backends.h"

namespace {

// R's NA_real_: a NaN whose low word is 1954.
double r_na_real(void)
{
    const uint64_t bits = 0x7FF00000000007A2ULL;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const int32_t int32_values[] = {0, 1, -1, INT32_MIN, INT32_MAX, INT32_MIN + 1}; // TRUE is 1, FALSE 0
const double double_values[] = {0.0,
                                -0.0,
                                r_na_real(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                1.0,
                                -2.5};

// The reference, the harness's own: x is counted when it is neither zero
// nor NA.
bool is_na(int32_t x) { return x == INT32_MIN; }
bool is_na(double x) { return std::isnan(x); }
bool is_counted(int32_t x) { return x != 0 && !is_na(x); }
bool is_counted(double x) { return x != 0.0 && !is_na(x); }

template <typename T>
struct reference {
    std::vector<size_t> counted, na; // before each position
};

template <typename T>
reference<T> tally_before(const T *begin, size_t space)
{
    reference<T> r = {std::vector<size_t>(space + 1, 0), std::vector<size_t>(space + 1, 0)};
    for (size_t i = 0; i < space; i++) {
        r.counted[i + 1] = r.counted[i] + is_counted(begin[i]);
        r.na[i + 1] = r.na[i] + is_na(begin[i]);
    }
    return r;
}

// How the space is filled: values drawn at random from the table; runs of
// a single table value (all 0.0 and all -0.0 among them, which differ in
// their bits); and zeros with one other table value every 37, so that
// all-zero stretches sit next to counted ones.
enum fill_kind { RANDOM_VALUES, ONE_VALUE, SPARSE };

template <typename T, size_t N>
void fill(T *data, size_t n, fill_kind kind, const T (&values)[N], size_t which)
{
    std::mt19937 rng(20261216 + static_cast<unsigned>(which));
    for (size_t i = 0; i < n; i++) {
        switch (kind) {
        case RANDOM_VALUES: data[i] = values[rng() % N]; break;
        case ONE_VALUE: data[i] = values[which]; break;
        case SPARSE: data[i] = i % 37 == 5 ? values[1 + which % (N - 1)] : T(0); break;
        }
    }
}

// Every length up to DENSE_LENGTH values, then every LONG_STEP-th: past the
// widest step (512 bytes) several times over, ending at every lane.
constexpr size_t DENSE_LENGTH = 300, LONG_STEP = 7, MAX_BYTES = 9000, MAX_SHIFT = 17;

template <typename T>
using typed_kernel = size_t (*)(const T *, size_t, size_t *);

template <typename T>
std::string check_one(typed_kernel<T> kernel, const T *space, const reference<T> &r, const T *data, size_t n,
                      const char *where)
{
    const size_t start = static_cast<size_t>(data - space);
    const size_t counted = r.counted[start + n] - r.counted[start], na = r.na[start + n] - r.na[start];
    size_t got_na = ~size_t{0};
    const size_t got = kernel(data, n, &got_na);
    const size_t got_without_na = kernel(data, n, nullptr);
    if (got == counted && got_na == na && got_without_na == counted)
        return "";
    char text[160];
    std::snprintf(text, sizeof text, "%s, n %zu, start %zu: counted %zu (%zu without na), NA %zu; expected %zu, %zu",
                  where, n, start, got, got_without_na, got_na, counted, na);
    return text;
}

// The first disagreement with the reference, or "".
template <typename T, size_t N>
std::string first_mismatch(typed_kernel<T> kernel, const guarded_buffer &buf, const T (&values)[N])
{
    T *space = reinterpret_cast<T *>(buf.begin);
    const size_t room = static_cast<size_t>(buf.end - buf.begin) / sizeof(T);
    const size_t max_length = MAX_BYTES / sizeof(T);
    const struct {
        fill_kind kind;
        size_t variants;
    } fills[] = {{RANDOM_VALUES, 2}, {ONE_VALUE, N}, {SPARSE, N - 1}};
    for (const auto &f : fills) {
        for (size_t which = 0; which < f.variants; which++) {
            fill(space, room, f.kind, values, which);
            const reference<T> r = tally_before(space, room);
            for (size_t shift = 0; shift <= MAX_SHIFT; shift++) {
                for (size_t n = 0; n <= max_length; n = n < DENSE_LENGTH ? n + 1 : n + LONG_STEP) {
                    std::string finding = check_one(kernel, space, r, space + shift, n, "after the leading guard");
                    if (finding.empty())
                        finding = check_one(kernel, space, r, space + room - shift - n, n, "before the trailing guard");
                    if (!finding.empty())
                        return "fill " + std::to_string(f.kind) + "/" + std::to_string(which) + ", " + finding;
                }
            }
        }
    }
    return "";
}

class TypedKernel : public testing::TestWithParam<backend_kernel> {
protected:
    void SetUp() override
    {
        if (!vtl_backend_available(GetParam().name))
            GTEST_SKIP() << "this processor does not run " << GetParam().name;
        buf = guarded_buffer_make((MAX_BYTES + 8 * MAX_SHIFT) / 4096 + 1);
    }
    void TearDown() override
    {
        if (buf.begin)
            guarded_buffer_free(&buf);
    }
    guarded_buffer buf = {};
};

TEST_P(TypedKernel, Int32MatchesReference)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(first_mismatch(GetParam().kernels->count_nonzero_int32, buf, int32_values));
}

TEST_P(TypedKernel, DoubleMatchesReference)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(first_mismatch(GetParam().kernels->count_nonzero_double, buf, double_values));
}

TEST_P(TypedKernel, ReadNothingForZeroLength)
{
    const kernel_set &k = *GetParam().kernels;
    size_t na = 1;
    EXPECT_EQ(k.count_nonzero_int32(nullptr, 0, &na), 0u);
    EXPECT_EQ(na, 0u);
    na = 1;
    EXPECT_EQ(k.count_nonzero_double(nullptr, 0, &na), 0u);
    EXPECT_EQ(na, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllBackends, TypedKernel, testing::ValuesIn(all_kernels),
                         [](const testing::TestParamInfo<backend_kernel> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
