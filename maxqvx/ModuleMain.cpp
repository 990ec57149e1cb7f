#include "QuavixPlay.h"

// The host calls this once, on its main thread, when it loads the module.
extern "C" C74_EXPORT int main(void)
{
    common_symbols_init();
    quavix_play_register();
    return 0;
}
