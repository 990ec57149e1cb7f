#pragma once

// Making and printing the frames that connect modules.

#include "framework/DataFrame.h"

// A new frame of size values and representation code; an allocation failure is fatal.
DataFrame* new_connexion(int size, int code, bool hasExt, DataFrame::Allocator const& alloc);
void print_connexion(DataFrame* frame);
char const* version_connexion();
