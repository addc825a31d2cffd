// The lookup guard: which thread is R's, and the first lookup made on any
// other.
#include <atomic>
#include <thread>

#include "lookup_guard.h"

// The real R_GetCCallable, for the guard itself.
#undef R_GetCCallable

namespace {

std::thread::id main_thread;
std::atomic<const char *> first_off_main{nullptr};

} // namespace

extern "C" {

void fixture_note_main_thread(void)
{
    main_thread = std::this_thread::get_id();
}

// The lookup still happens, as it would without the guard: the routine
// that started the workers reports it once they are done.
DL_FUNC fixture_get_ccallable(const char *package, const char *name)
{
    if (std::this_thread::get_id() != main_thread) {
        const char *none = nullptr;
        first_off_main.compare_exchange_strong(none, name);
    }
    return R_GetCCallable(package, name);
}

const char *fixture_lookup_off_main(void)
{
    return first_off_main.load();
}

} // extern "C"
