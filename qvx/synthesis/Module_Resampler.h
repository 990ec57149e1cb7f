#pragma once

// The temporal resampler of a channel, after its synthesis module. Not built
// yet: its factory refuses with an InternalError naming the stage.

class Module;
struct Globals;

Module* new_resampler(Globals* globals, int channel);
