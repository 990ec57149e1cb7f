#include "envelope/F0Defaults.h"

namespace VelmoraF0 {

namespace {

// Made at its first use rather than at start-up, so that no other static
// record's construction order matters.
F0Config& gF0Config()
{
    static F0Config config;
    return config;
}

} // namespace

void initialisation_parametres() { gF0Config().resetParams(); }
void complete_initialisations() { gF0Config().complete_initialisations(); }
void f0_alloc() { gF0Config().f0_alloc(); }
void f0_desalloc() { gF0Config().f0_desalloc(); }
F0Config* get_param_p() { return gF0Config().get_param_p(); }
int* get_flag_p() { return gF0Config().get_flag_p(); }
void test_init_param() { gF0Config().test_init_param(); }

void f0_sur_un_spectre(double time, struct_fft* spectrum, ResultRow* res, ResultRow* res2)
{
    gF0Config().f0_sur_un_spectre(time, spectrum, res, res2);
}

char const* version_f0subroutine() { return "f0subroutine 2.3"; }
char const* version_f0heuris() { return "f0heuris 2.3"; }
char const* version_f0histo() { return "f0histo 2.3"; }

} // namespace VelmoraF0
