// A vertex put at a point of the caller's choosing; its edges and faces follow it.
#pragma once

#include "math/tw_math.h"

// Moves the vertex to the point. 0, or 0x80004005 when the tag is no vertex with a point or the
// kernel refuses the move; the vertex then stays where it was, its point attached.
[[nodiscard]] int TWSMMoveVertexTo(int vertex, const TWPoint3 &to);
