// The one place that decides which processor family this build targets.
#ifndef VANTREL_PLATFORM_H
#define VANTREL_PLATFORM_H

#if defined(__x86_64__) || defined(_M_X64)
#define VTL_X86_64 1
#endif

#if defined(__aarch64__) || defined(_M_ARM64)
#define VTL_AARCH64 1
#endif

#endif
