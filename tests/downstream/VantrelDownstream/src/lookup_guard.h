/* Included before <vantrel.h> in every source file of this fixture: the
 * header's lookups then go through fixture_get_ccallable, which notes any
 * made off R's main thread. A worker thread must never need one, since
 * vtl_init_dispatch() looks up on R's thread all that a worker may call. */
#ifndef VD_LOOKUP_GUARD_H
#define VD_LOOKUP_GUARD_H

#include <R_ext/Rdynload.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called from the package's init, which R runs on its main thread. */
void fixture_note_main_thread(void);

/* R_GetCCallable, noting the name when the caller is not R's main thread. */
DL_FUNC fixture_get_ccallable(const char *package, const char *name);

/* The first name looked up off R's main thread, or NULL. */
const char *fixture_lookup_off_main(void);

#ifdef __cplusplus
}
#endif

#define R_GetCCallable fixture_get_ccallable

#endif
