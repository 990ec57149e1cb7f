#pragma once

// An identity object: serves only by its address, as the key of
// Module::matchesType, a checked downcast that needs no run-time type data.
class ModuleID {};
