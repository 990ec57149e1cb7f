// Which of the host's threads the caller is on.
#pragma once

#include "ext_prefix.h"

BEGIN_USING_C_LINKAGE

short systhread_ismainthread(void);
short systhread_istimerthread(void);
short systhread_isaudiothread(void);

END_USING_C_LINKAGE
