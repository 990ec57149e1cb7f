// Writes quavix.play~'s reference page, from the rows the object registers,
// to the file given as the only argument.

#include "QuavixPlay.h"

#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ofstream out(argv[1]);
    maxqvx::writeReferencePage(out, maxqvx::playPage());
    out.close();
    return out ? 0 : 1;
}
