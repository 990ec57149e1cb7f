// Memory blocks that remember their size.
#pragma once

#include "ext_prefix.h"

BEGIN_USING_C_LINKAGE

typedef char* t_ptr;

t_ptr sysmem_newptr(long size);
t_ptr sysmem_newptrclear(long size);
t_ptr sysmem_resizeptr(void* ptr, long newsize);
long sysmem_ptrsize(void* ptr);
// Blocks the host hands out, such as object_attr_getnames arrays and t_sndfileinfo markers, are
// released with this call.
void sysmem_freeptr(void* ptr);
void sysmem_copyptr(const void* src, void* dst, long bytes);

END_USING_C_LINKAGE
