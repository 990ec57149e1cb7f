#pragma once

// The plain functions that work on the process-wide default configuration
// of the F0 estimator.

#include "envelope/F0Config.h"

namespace VelmoraF0 {

void initialisation_parametres();
void complete_initialisations();
void f0_alloc();
void f0_desalloc();
F0Config* get_param_p();
int* get_flag_p();
void test_init_param();
void f0_sur_un_spectre(double time, struct_fft* spectrum, ResultRow* res, ResultRow* res2);

char const* version_f0subroutine();
char const* version_f0heuris();
char const* version_f0histo();

} // namespace VelmoraF0
