// Differential fuzzing: every kernel this processor runs must agree with the
// scalar kernel on a buffer, length and start offset drawn from the input,
// with the buffer ending flush against a PROT_NONE page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/native/guarded_buffer.h"
#include "dispatch/x86_features.h"
#include "kernels/kernels.h"

namespace {

struct fuzzed_kernel {
    const char *name;
    count_kernel kernel;
    int (*rule)(const x86_registers *);
};

const fuzzed_kernel kernels[] = {
    {"sse2", count_nonzero_sse2, sse2_rule},
    {"sse41", count_nonzero_sse41, sse41_rule},
    {"avx2", count_nonzero_avx2, avx2_rule},
    {"avx512", count_nonzero_avx512, avx512_rule},
};

constexpr size_t BUFFER_PAGES = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    static guarded_buffer buf = guarded_buffer_make(BUFFER_PAGES);
    static x86_registers regs;
    static bool probed = false;
    if (!probed) {
        read_x86_registers(native_cpuid, native_xgetbv, &regs);
        probed = true;
    }
    if (size < 1)
        return 0;
    // First byte: where counting starts in the buffer drawn from the rest;
    // the buffer lies flush against the guard page, so the counted range does too.
    const size_t length = size - 1;
    if (length > static_cast<size_t>(buf.end - buf.begin))
        return 0;
    uint8_t *buffer = buf.end - length;
    std::memcpy(buffer, input + 1, length);
    const size_t offset = length == 0 ? 0 : input[0] % (length + 1);
    const uint8_t *data = buffer + offset;
    const size_t n = length - offset;
    const size_t expected = count_nonzero_scalar(data, n);
    for (const fuzzed_kernel &k : kernels) {
        if (!k.rule(&regs))
            continue;
        const size_t got = k.kernel(data, n);
        if (got != expected) {
            std::fprintf(stderr, "%s counted %zu, scalar %zu, n %zu, offset %zu\n", k.name, got,
                         expected, n, offset);
            std::abort();
        }
    }
    return 0;
}
