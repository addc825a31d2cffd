// What SIMDe the library was compiled against, read from its own version
// macros so the report cannot drift from the headers actually used.
#include "r/simde_build.h"

#include <simde/simde-common.h>

#define VTL_STR(x) #x
#define VTL_VERSION_TEXT(major, minor, micro) VTL_STR(major) "." VTL_STR(minor) "." VTL_STR(micro)

const char *simde_version_text(void)
{
    return VTL_VERSION_TEXT(SIMDE_VERSION_MAJOR, SIMDE_VERSION_MINOR, SIMDE_VERSION_MICRO);
}

// Only releases checked against upstream get a commit; Debian's 0.7.4~rc2
// headers are upstream tag v0.7.4-rc2.
const char *simde_commit_text(void)
{
#if SIMDE_VERSION == HEDLEY_VERSION_ENCODE(0, 7, 4)
    return "7e70d02dda84bdfb1e97777bdb9622f3f29682b4";
#else
    return "unknown";
#endif
}
