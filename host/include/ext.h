// The host API an object includes first.
#pragma once

#include "ext_prefix.h"
#include "ext_mess.h"
#include "ext_proto.h"
#include "ext_sysmem.h"
#include "ext_systhread.h"
#include "ext_path.h"
#include "ext_sysfile.h"
#include "ext_sndfile.h"
#include "ext_obex.h"
#include "commonsyms.h"
