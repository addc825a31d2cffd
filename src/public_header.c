/* Compiles the public header in every build as the C code of a downstream
 * package sees it, so that C callers are never the first to find it broken;
 * the library's own C++ sources compile its declarations. */
#undef VTL_BUILDING
#include "vantrel.h"
