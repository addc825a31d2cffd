// The kernel pointer behind vtl_count_nonzero, visible to the native tests so
// they can tell which kernel is installed, not only which name is reported.
#ifndef VANTREL_DISPATCH_H
#define VANTREL_DISPATCH_H

#include "kernels/kernels.h"

extern count_kernel count_impl;

#endif
