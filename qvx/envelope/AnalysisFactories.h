#pragma once

// Factories of the fundamental-frequency, LPC and true-envelope analysis
// modules, which the graph builder calls for "-Af0", "-Alpc"/"-Alpc_inv" and
// "-Atenv"/"-Atenv_inv". The F0 module's is defined with its method
// (analyseurf0.cpp); the LPC and true-envelope methods are not built yet:
// their factories refuse with an InternalError naming the stage.

class Module;
struct Globals;
struct ParametresAnalyseur;

Module* new_f0(ParametresAnalyseur* params, Globals* globals, int channel, int input);
Module* new_lpc(ParametresAnalyseur* params, Globals* globals, int channel, int input);
Module* new_tenv(ParametresAnalyseur* params, Globals* globals, int channel, int input);
