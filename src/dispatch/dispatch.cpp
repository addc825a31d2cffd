// The one process-wide backend choice and the pointer to the kernel set
// every count runs through. Counting reads the pointer with one relaxed
// atomic load (a plain load on x86-64 and AArch64); every write of the
// state happens under one lock, so two first counts that race make one
// selection, and a counter sees either the old set or the new one, never
// kernels of both.
#include <cstdio>
#include <cstring>
#include <mutex>

#include <R_ext/Error.h>

#include "dispatch/catalogue.h"
#include "dispatch/dispatch.h"
#include "vantrel.h"

std::atomic<const kernel_set *> installed_set{nullptr};

// Null but in the native tests, which hold a first selection open with it.
void (*first_selection_hook)(void) = nullptr;

namespace {

enum { NAME_BUFFER_SIZE = 32 };

std::mutex selection_lock;
char requested_backend_buf[NAME_BUFFER_SIZE] = "auto";
char selected_backend_buf[NAME_BUFFER_SIZE] = "uninitialized";

// The names are copied from the catalogue, never from the caller: a caller
// may pass the text of these very buffers. The release store publishes them
// with the kernel.
void install(const backend_entry &entry, const char *request)
{
    if (request != nullptr)
        std::snprintf(requested_backend_buf, sizeof requested_backend_buf, "%s", request);
    std::snprintf(selected_backend_buf, sizeof selected_backend_buf, "%s", entry.name);
    installed_set.store(entry.kernels, std::memory_order_release);
}

const backend_entry &best_backend(void)
{
    for (const char *name : backend_preference) {
        if (vtl_backend_compiled(name) && vtl_backend_cpu_supported(name))
            return *find_backend(name);
    }
    return *find_backend("scalar");
}

// Before the first selection the request already reads "auto", so the
// first use leaves it alone and a concurrent reader of it sees no write.
const kernel_set &select_on_first_use(void)
{
    const std::lock_guard<std::mutex> hold(selection_lock);
    const kernel_set *kernels = installed_set.load(std::memory_order_acquire);
    if (kernels == nullptr) {
        if (first_selection_hook != nullptr)
            first_selection_hook();
        install(best_backend(), nullptr);
        kernels = installed_set.load(std::memory_order_relaxed);
    }
    return *kernels;
}

} // namespace

const kernel_set &installed_kernels(void)
{
    const kernel_set *kernels = installed_set.load(std::memory_order_relaxed);
    return kernels != nullptr ? *kernels : select_on_first_use();
}

extern "C" {

size_t vtl_count_nonzero(const uint8_t *data, size_t n)
{
    return installed_kernels().count_nonzero(data, n);
}

// Every check comes before the lock and the first write, so a refusal
// (which leaves by longjmp) changes nothing and holds nothing.
void vtl_set_backend(const char *name)
{
    if (name == nullptr || name[0] == '\0')
        Rf_error("backend must be a non-empty string");
    if (std::strcmp(name, "auto") == 0) {
        const std::lock_guard<std::mutex> hold(selection_lock);
        install(best_backend(), "auto");
        return;
    }
    if (!vtl_backend_known(name))
        Rf_error("unknown SIMD backend '%s'", name);
    if (!vtl_backend_compiled(name))
        Rf_error("SIMD backend '%s' was not compiled into this build", name);
    if (!vtl_backend_cpu_supported(name))
        Rf_error("SIMD backend '%s' is not supported on this CPU/runtime", name);
    const backend_entry *entry = find_backend(name);
    if (entry == nullptr || entry->kernels == nullptr)
        Rf_error("internal error: no function pointer for backend '%s'", name);
    const std::lock_guard<std::mutex> hold(selection_lock);
    install(*entry, entry->name);
}

// Acquire, unlike the count's load: what follows reads the name buffers that
// the selection wrote.
void vtl_init_dispatch(void)
{
    if (installed_set.load(std::memory_order_acquire) == nullptr)
        select_on_first_use();
}

const char *vtl_requested_backend(void)
{
    return requested_backend_buf;
}

const char *vtl_selected_backend(void)
{
    vtl_init_dispatch();
    return selected_backend_buf;
}

const char *vtl_dispatch_mode(void)
{
    return "single-shlib-function-pointer";
}

} // extern "C"
