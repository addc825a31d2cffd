/* Compiles the public header as C in every build, so that C callers are
 * never the first to find it broken; the library's own C++ sources compile
 * it as C++. */
#include "vantrel.h"
