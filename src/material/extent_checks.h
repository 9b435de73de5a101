// Small services of the extents: whether the faces of an extent cut a swept tool between its
// caps, and the outward normal of a face at a point.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Status of an extent that does not separate the caps (or of a missing identifier definition).
inline constexpr int KrMExtentMissesTool = 3;

// 0 when the extent faces, united into one sheet, cut the tool so that its start cap and end cap
// lie in different pieces; 3 when they do not; a kernel code when a step fails. The tool keeps
// its geometry; the two cap identifiers posted for the check are taken off it again.
[[nodiscard]] int TWCheckWhetherExtentIntersectsTool(const TAG_LIST *extentFaces, int tool, int startCap, int endCap);

// The unit normal of the face's surface at the point, reversed where the face runs against its
// surface; the zero direction when an enquiry fails. Written to *out and returned.
TWDirection3 KrMGetFaceNormal(TWDirection3 *out, int face, const double point[3]);
