#pragma once

// Factories of the fundamental-frequency, LPC and true-envelope analysis
// modules, which the graph builder calls for "-Af0", "-Alpc"/"-Alpc_inv" and
// "-Atenv"/"-Atenv_inv", each defined with its method (analyseurf0.cpp,
// Lpc.cpp, TEnv.cpp).

class Module;
struct Globals;
struct ParametresAnalyseur;

Module* new_f0(ParametresAnalyseur* params, Globals* globals, int channel, int input);
Module* new_lpc(ParametresAnalyseur* params, Globals* globals, int channel, int input);
Module* new_tenv(ParametresAnalyseur* params, Globals* globals, int channel, int input);
