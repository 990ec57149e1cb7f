#pragma once

struct Globals;

// Checks a parsed run configuration before any module is built: refuses
// combinations that cannot run, completes settings that follow from others
// and warns where an option is overridden. A refusal is a ParameterError.
void checkpar(Globals* globals);
