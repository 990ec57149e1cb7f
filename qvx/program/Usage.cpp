#include "program/Usage.h"

#include "framework/ShowVersion.h"
#include "grelm/LangMessages.h"

void usage(char const*, char const*)
{
    show_version();
    ComplexMessage("\n%s\n", LookupMessage("leccmd:usagehelp"));
}
