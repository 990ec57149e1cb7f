#pragma once

// Factories of the fundamental-frequency, LPC and true-envelope analysis
// modules, which the graph builder calls for "-Af0", "-Alpc"/"-Alpc_inv" and
// "-Atenv"/"-Atenv_inv". The F0 and LPC modules' are defined with their
// methods (analyseurf0.cpp, Lpc.cpp); the true-envelope method is not built
// yet: its factory refuses with an InternalError naming the stage.

class Module;
struct Globals;
struct ParametresAnalyseur;

Module* new_f0(ParametresAnalyseur* params, Globals* globals, int channel, int input);
Module* new_lpc(ParametresAnalyseur* params, Globals* globals, int channel, int input);
Module* new_tenv(ParametresAnalyseur* params, Globals* globals, int channel, int input);
