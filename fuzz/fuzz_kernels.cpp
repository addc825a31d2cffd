// Differential fuzzing: every kernel of the catalogue that this processor
// runs must agree with a plain byte loop on a buffer, length and start offset
// drawn from the input, with the buffer ending flush against a PROT_NONE page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dispatch/catalogue.h"
#include "guarded_buffer.h"

namespace {

constexpr size_t BUFFER_PAGES = 2;

// The oracle is the harness's own loop, not a kernel of the library.
size_t reference_count(const uint8_t *data, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i++)
        count += data[i] != 0;
    return count;
}

// The compiled entries this processor runs, probed once: CPUID is slow in a
// virtual machine and would dominate every run.
struct runnable_kernels {
    const backend_entry *entries[BACKEND_COUNT];
    int count;
};

runnable_kernels find_runnable_kernels(void)
{
    runnable_kernels found = {};
    for (const backend_entry &entry : backend_catalogue)
        if (entry.kernel != nullptr && entry.cpu_supported())
            found.entries[found.count++] = &entry;
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    static guarded_buffer buf = guarded_buffer_make(BUFFER_PAGES);
    static const runnable_kernels runnable = find_runnable_kernels();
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
    const size_t expected = reference_count(data, n);
    for (int i = 0; i < runnable.count; i++) {
        const backend_entry &entry = *runnable.entries[i];
        const size_t got = entry.kernel(data, n);
        if (got != expected) {
            std::fprintf(stderr, "%s counted %zu, expected %zu, n %zu, offset %zu\n", entry.name,
                         got, expected, n, offset);
            std::abort();
        }
    }
    return 0;
}
