// The body a piece of topology belongs to, for features that take faces, edges or vertices from
// the host and must work on their body.
#pragma once

// The body of a face, edge, vertex, loop, fin, shell or region; any other entity (a body) is
// given back itself; 0 when the kernel cannot say.
[[nodiscard]] int KrMGetBodyFromEntity(int entity);
