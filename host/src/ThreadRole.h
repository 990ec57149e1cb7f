#pragma once

#include "maxhost/Events.h"

namespace maxhost {

// Which of the host's threads the calling thread is; set once by each thread.
ThreadRole currentThreadRole();
void setCurrentThreadRole(ThreadRole role);

} // namespace maxhost
