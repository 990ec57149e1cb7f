#pragma once

// Prints the catalogue text of key, formatted with the further arguments,
// between two line feeds; a quiet library prints nothing.
void MESSAGE_with_args(char const* key, ...);
