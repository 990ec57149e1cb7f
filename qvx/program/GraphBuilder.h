#pragma once

// Builds the module patch of every channel of a parsed and checked run,
// from its input module to its output module, with thread connectors where
// the run's thread limit allows them; the patches end up in the run's list.

struct Globals;

void buildGraph(Globals* globals);
