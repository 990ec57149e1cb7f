#pragma once

// Compile-time options of the containers. They are the same for every
// instance in the system and change nothing in behaviour.

namespace grelm {

struct grelm_tag {};
struct options_vec_on {};
// Select the portable (false_tag) or the vector-unit (true_tag) form of a routine.
struct false_tag {};
struct true_tag {};
template <class Flag>
struct ContainerOptions {};

} // namespace grelm

namespace grelm::Container {
// Marker of plain assignment in op_expression_vec.
struct assign_op {};
} // namespace grelm::Container
