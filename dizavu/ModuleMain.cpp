#include "Dizavu.h"

// The host calls this once, on its main thread, when it loads the module.
extern "C" C74_EXPORT int main(void)
{
    kelt_dizavu_register();
    return 0;
}
