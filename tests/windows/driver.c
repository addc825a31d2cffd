/* Drives Vantrel.dll through its C interface as a Windows program: the target
 * strings and the compiled list, the probes against this process's own CPUID,
 * every available kernel against a byte loop, the refusals with their exact
 * messages, and the package entry point. Exits 0 when every check passes. */
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf: %zu */
#include <cpuid.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "r_standin.h"
/* The declarations the library itself is built with: the driver links to
 * Vantrel.dll directly, not through the C-callable registry R packages use. */
#define VTL_BUILDING
#include "vantrel.h"

static int checks, failures;

static void check(int ok, const char *what)
{
    checks++;
    if (!ok) {
        failures++;
        printf("FAIL: %s\n", what);
    }
}

static void check_text(const char *got, const char *want, const char *what)
{
    char line[512];
    snprintf(line, sizeof line, "%s: got \"%s\", want \"%s\"", what, got ? got : "(null)", want);
    check(got != NULL && strcmp(got, want) == 0, line);
}

/* ---- the processor, as this process sees it ---------------------------- */

struct cpu {
    unsigned max_leaf, leaf1_ecx, leaf1_edx, leaf7_ebx;
    unsigned long long xcr0;
};

static struct cpu read_cpu(void)
{
    struct cpu c = {0, 0, 0, 0, 0};
    unsigned a, b, cx, d;
    __cpuid_count(0, 0, a, b, cx, d);
    c.max_leaf = a;
    if (c.max_leaf >= 1) {
        __cpuid_count(1, 0, a, b, cx, d);
        c.leaf1_ecx = cx;
        c.leaf1_edx = d;
    }
    if (c.max_leaf >= 7) {
        __cpuid_count(7, 0, a, b, cx, d);
        c.leaf7_ebx = b;
    }
    if (c.leaf1_ecx & (1u << 27)) { /* OSXSAVE: XGETBV may run */
        unsigned lo, hi;
        __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
        c.xcr0 = ((unsigned long long)hi << 32) | lo;
    }
    return c;
}

static int bits(unsigned long long value, unsigned long long mask)
{
    return (value & mask) == mask;
}

/* The library's rules: the wide kernels also need POPCNT, which they run. */
enum {
    XSAVE_OSXSAVE = (1u << 26) | (1u << 27),
    POPCNT = 1u << 23,
};

static int runs_always(const struct cpu *c)
{
    (void)c;
    return 1;
}

static int runs_never(const struct cpu *c)
{
    (void)c;
    return 0;
}

static int runs_sse2(const struct cpu *c)
{
    return c->max_leaf >= 1 && bits(c->leaf1_edx, 1u << 26);
}

static int runs_sse41(const struct cpu *c)
{
    return c->max_leaf >= 1 && bits(c->leaf1_ecx, 1u << 19);
}

static int runs_avx2(const struct cpu *c)
{
    return c->max_leaf >= 7 && bits(c->leaf1_ecx, XSAVE_OSXSAVE | (1u << 28) | POPCNT) &&
           bits(c->xcr0, 0x6) && bits(c->leaf7_ebx, 1u << 5);
}

static int runs_avx512(const struct cpu *c)
{
    return c->max_leaf >= 7 && bits(c->leaf1_ecx, XSAVE_OSXSAVE | POPCNT) && bits(c->xcr0, 0xe6) &&
           bits(c->leaf7_ebx, (1u << 16) | (1u << 30) | (1u << 31));
}

/* The one statement here of what the library must say about its backends:
 * the catalogue in order, what an x86-64 build compiles (every kernel but
 * NEON's), the library's probe and the rule it must follow. */
struct backend {
    const char *name;
    int compiled;
    int (*probe)(void); /* null: no probe of its own */
    int (*runs)(const struct cpu *);
};

static const struct backend catalogue[] = {
    {"scalar", 1, NULL, runs_always},
    {"sse2", 1, vtl_cpu_has_sse2, runs_sse2},
    {"sse41", 1, vtl_cpu_has_sse41, runs_sse41},
    {"avx2", 1, vtl_cpu_has_avx2, runs_avx2},
    {"avx512", 1, vtl_cpu_has_avx512, runs_avx512},
    {"neon", 0, vtl_cpu_has_neon, runs_never},
};
enum { CATALOGUE_SIZE = sizeof catalogue / sizeof catalogue[0] };

/* The automatic choice's order, widest first. */
static const char *const preference[CATALOGUE_SIZE] = {"avx512", "avx2", "sse41",
                                                       "sse2",   "neon", "scalar"};

static const struct backend *backend_named(const char *name)
{
    for (int i = 0; i < CATALOGUE_SIZE; i++)
        if (strcmp(catalogue[i].name, name) == 0)
            return &catalogue[i];
    return NULL;
}

static int available(const struct backend *b, const struct cpu *c)
{
    return b->compiled && b->runs(c);
}

/* The catalogue names passing keep(), comma-separated, "none" when empty. */
static void expected_list(char *out, size_t size,
                          int (*keep)(const struct backend *, const struct cpu *), const struct cpu *c)
{
    out[0] = '\0';
    for (int i = 0; i < CATALOGUE_SIZE; i++) {
        if (!keep(&catalogue[i], c))
            continue;
        if (out[0] != '\0')
            strncat(out, ",", size - strlen(out) - 1);
        strncat(out, catalogue[i].name, size - strlen(out) - 1);
    }
    if (out[0] == '\0')
        strncat(out, "none", size - 1);
}

static int compiled(const struct backend *b, const struct cpu *c)
{
    (void)c;
    return b->compiled;
}

static int cpu_runs(const struct backend *b, const struct cpu *c)
{
    return b->runs(c);
}

static void check_target_and_probes(const struct cpu *c)
{
    char want[128], what[128];
    check_text(vtl_target_arch(), "x86_64", "vtl_target_arch");
    check_text(vtl_target_os(), "windows", "vtl_target_os");
    expected_list(want, sizeof want, compiled, c);
    check_text(vtl_compiled_backends_csv(), want, "compiled list");
    expected_list(want, sizeof want, cpu_runs, c);
    check_text(vtl_cpu_supported_backends_csv(), want, "cpu-supported list");
    expected_list(want, sizeof want, available, c);
    check_text(vtl_available_backends_csv(), want, "available list");

    const char *separator = " ";
    printf("cpu:");
    for (int i = 0; i < CATALOGUE_SIZE; i++) {
        const struct backend *b = &catalogue[i];
        if (b->probe != NULL) {
            const int answer = b->probe();
            snprintf(what, sizeof what, "vtl_cpu_has_%s answers %d", b->name, answer);
            check(answer == b->runs(c), what);
            printf("%s%s %d", separator, b->name, answer);
            separator = ", ";
        }
        snprintf(what, sizeof what, "vtl_backend_cpu_supported(\"%s\")", b->name);
        check(vtl_backend_cpu_supported(b->name) == b->runs(c), what);
    }
    printf(" (XCR0 %#llx)\n", c->xcr0);
}

/* ---- the kernels against a byte loop ------------------------------------ */

enum { MAX_LENGTH = 4133, MAX_OFFSET = 63, GUARD = 64 };
static uint8_t buffer[MAX_OFFSET + MAX_LENGTH + GUARD];

static uint8_t pattern_byte(int pattern, size_t i, size_t n, uint32_t *state)
{
    switch (pattern) {
    case 0: return 0;                       /* all zero */
    case 1: return 0xff;                    /* all set */
    case 2: return (uint8_t)(i & 1);        /* alternating */
    case 3: return (i % 3) ? 0 : 0x80;      /* only the sign bit */
    case 4: return i + 1 == n;              /* one non-zero byte, last */
    case 5: return i + 1 != n;              /* one zero byte, last */
    default:                                /* random, about half zero */
        *state ^= *state << 13, *state ^= *state >> 17, *state ^= *state << 5;
        return (*state & 1) ? (uint8_t)(*state >> 8) : 0;
    }
}
enum { PATTERN_COUNT = 7 };

static const size_t lengths[] = {0,   1,   2,   15,  16,  17,  31,   32,   33,        63,
                                 64,  65,  127, 128, 129, 255, 256,  257,  511,       512,
                                 513, 777, 1024, 1031, 4096, 4097, MAX_LENGTH};
static const size_t offsets[] = {0, 1, 3, 7, 15, 16, 31, 32, 33, MAX_OFFSET};

/* Fills [offset, offset+n) with the pattern and every other byte with 1, so
 * a read past either end changes the count; returns the byte loop's count. */
static size_t fill(int pattern, size_t offset, size_t n)
{
    uint32_t state = 2463534242u + (uint32_t)(n * 31 + offset);
    size_t count = 0;
    memset(buffer, 1, sizeof buffer);
    for (size_t i = 0; i < n; i++) {
        buffer[offset + i] = pattern_byte(pattern, i, n, &state);
        count += buffer[offset + i] != 0;
    }
    return count;
}

static void check_kernel(const char *name)
{
    char what[160];
    int wrong = 0, cases = 0;
    snprintf(what, sizeof what, "vtl_set_backend(\"%s\") returns normally", name);
    check(standin_try(vtl_set_backend, name) == NULL, what);
    check_text(vtl_selected_backend(), name, "selected after a forced choice");
    check_text(vtl_requested_backend(), name, "requested after a forced choice");
    for (size_t l = 0; l < sizeof lengths / sizeof lengths[0]; l++)
        for (size_t o = 0; o < sizeof offsets / sizeof offsets[0]; o++)
            for (int p = 0; p < PATTERN_COUNT; p++) {
                const size_t want = fill(p, offsets[o], lengths[l]);
                const size_t got = vtl_count_nonzero(buffer + offsets[o], lengths[l]);
                /* The zeros, counted by the byte kernel of the same backend. */
                const size_t zeros = vtl_count_byte(buffer + offsets[o], lengths[l], 0);
                /* And by the same backend's histogram. */
                uint64_t histogram[256];
                vtl_count_bytes(buffer + offsets[o], lengths[l], histogram);
                cases++;
                if ((got != want || zeros != lengths[l] - want || histogram[0] != zeros) && wrong++ < 5)
                    printf("  %s: length %zu, offset %zu, pattern %d: %zu and %zu zeros, not %zu\n", name,
                           lengths[l], offsets[o], p, got, zeros, want);
            }
    snprintf(what, sizeof what, "%s agrees with the byte loop (%d of %d cases wrong)", name,
             wrong, cases);
    check(wrong == 0, what);
}

static void check_kernels(const struct cpu *c)
{
    int tested = 0;
    for (int i = 0; i < CATALOGUE_SIZE; i++)
        if (vtl_backend_available(catalogue[i].name)) {
            check_kernel(catalogue[i].name);
            tested++;
        }
    printf("kernels: %d checked against the byte loop\n", tested);

    const char *automatic = "(none)";
    for (int i = 0; i < CATALOGUE_SIZE; i++)
        if (available(backend_named(preference[i]), c)) {
            automatic = preference[i];
            break;
        }
    check(standin_try(vtl_set_backend, "auto") == NULL, "vtl_set_backend(\"auto\")");
    check_text(vtl_requested_backend(), "auto", "requested after auto");
    check_text(vtl_selected_backend(), automatic, "automatic choice");
}

/* ---- threads and blocks -------------------------------------------------- */

/* Large enough to be split into parts on two, three and four threads. */
#define THREADED_LENGTH ((size_t) 40 << 20)

/* Counts split over threads (mingw's std::thread) and the block map, against
 * the single-threaded count of the same buffer. */
static void check_threads_and_blocks(void)
{
    static size_t blocks[THREADED_LENGTH / 4096 + 1];
    uint8_t *big = (uint8_t *) malloc(THREADED_LENGTH);
    char what[160];
    check(big != NULL, "a 40 MiB buffer");
    if (big == NULL)
        return;
    for (size_t i = 0; i < THREADED_LENGTH; i++)
        big[i] = (uint8_t) (i % 7 == 0 ? 0 : i * 13);
    const size_t want = vtl_count_nonzero(big, THREADED_LENGTH);
    for (unsigned threads = 0; threads <= 4; threads++) {
        snprintf(what, sizeof what, "vtl_count_nonzero_threads on %u threads", threads);
        check(vtl_count_nonzero_threads(big, THREADED_LENGTH, threads) == want, what);
    }
    const size_t stored = vtl_count_nonzero_blocks(big, THREADED_LENGTH - 5, 4096, blocks);
    size_t total = 0;
    for (size_t i = 0; i < stored; i++)
        total += blocks[i];
    check(stored == (THREADED_LENGTH - 5 + 4095) / 4096, "number of 4 KiB blocks");
    check(total == vtl_count_nonzero(big, THREADED_LENGTH - 5), "block counts add up to the count");
    free(big);
    printf("threads: counted %zu bytes on 1 to 4 threads\n", (size_t) THREADED_LENGTH);
}

/* ---- refusals ------------------------------------------------------------ */

struct refusal {
    const char *name;
    const char *message;
};

static const struct refusal refusals[] = {
    {NULL, "backend must be a non-empty string"},
    {"", "backend must be a non-empty string"},
    {"AVX2", "unknown SIMD backend 'AVX2'"},
    {"Auto", "unknown SIMD backend 'Auto'"},
    {"sse4.1", "unknown SIMD backend 'sse4.1'"},
    {" sse2", "unknown SIMD backend ' sse2'"},
    {"100%s%n", "unknown SIMD backend '100%s%n'"},
    {"\xff\xfe\x80", "unknown SIMD backend '\xff\xfe\x80'"},
};

/* Each refusal leaves the forced "sse2" choice and its counts as they were. */
static void check_refusal(const char *name, const char *message)
{
    static const uint8_t bytes[] = {0, 9, 0, 0x80, 0, 0, 1};
    char what[160];
    check(standin_try(vtl_set_backend, "sse2") == NULL, "vtl_set_backend(\"sse2\")");
    snprintf(what, sizeof what, "refusal of %s", name ? name : "a null name");
    check_text(standin_try(vtl_set_backend, name), message, what);
    check_text(vtl_requested_backend(), "sse2", "requested after a refusal");
    check_text(vtl_selected_backend(), "sse2", "selected after a refusal");
    check(vtl_count_nonzero(bytes, sizeof bytes) == 3, "count after a refusal");
}

static void check_refusals(const struct cpu *c)
{
    char message[128];
    for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; i++)
        check_refusal(refusals[i].name, refusals[i].message);
    for (int i = 0; i < CATALOGUE_SIZE; i++) {
        const struct backend *b = &catalogue[i];
        if (available(b, c))
            continue;
        snprintf(message, sizeof message,
                 b->compiled ? "SIMD backend '%s' is not supported on this CPU/runtime"
                             : "SIMD backend '%s' was not compiled into this build",
                 b->name);
        check_refusal(b->name, message);
    }
}

/* ---- the entry point R looks up by name --------------------------------- */

static void check_entry_point(void)
{
    typedef void (*init_fn)(void *);
    HMODULE dll = GetModuleHandleA("Vantrel.dll");
    init_fn init = dll ? (init_fn)(void (*)(void))GetProcAddress(dll, "R_init_Vantrel") : NULL;
    check(init != NULL, "Vantrel.dll exports R_init_Vantrel");
    if (init == NULL)
        return;
    init(NULL);
    check(standin_call_routine_count() > 0, "R_init_Vantrel registers .Call routines");
    check(standin_dynamic_symbols() == 0, "R_init_Vantrel turns dynamic symbol lookup off");
    printf("entry point: %d .Call routines, %d C callables registered\n",
           standin_call_routine_count(), standin_c_callable_count());
}

int main(void)
{
    const struct cpu c = read_cpu();
    check_target_and_probes(&c);
    check_kernels(&c);
    check_threads_and_blocks();
    check_refusals(&c);
    check_entry_point();
    printf("%d of %d checks passed\n", checks - failures, checks);
    return failures != 0;
}
