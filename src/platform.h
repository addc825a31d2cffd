// The one place that decides whether this build targets x86-64.
#ifndef VANTREL_PLATFORM_H
#define VANTREL_PLATFORM_H

#if defined(__x86_64__) || defined(_M_X64)
#define VTL_X86_64 1
#endif

#endif
