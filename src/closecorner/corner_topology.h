// Small topology and geometry questions that every corner file asks, on kernel tags.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

namespace twcc {

// The related entities of the class (query_topology); an empty list when the query fails.
TAG_LIST Related(int entity, int wanted);
// true with the list when the query works.
bool Related(int entity, int wanted, TAG_LIST *out);
// The two faces of an edge (false unless it has exactly two).
bool TwoFaces(int edge, int faces[2]);
// The edge's start and end vertex.
bool EdgeVertices(int edge, int vertices[2]);
bool VertexPoint(int vertex, TWPoint3 *p);
// The class of the face's surface (0 when it cannot be had).
int SurfaceClass(int face);
// A face with neither a sheet-metal face nor a bend attribute: a thickness (side) face.
bool IsNonSMFace(int face);
// G is F or adjacent to F.
bool Touches(int f, int g);
// The body that holds the topology; 0 when none.
int BodyOf(int topology);
// unit(v), v itself when it is too short to turn.
TWVector3 Unit(const TWVector3 &v);
TWVector3 Vec(const double v[3]);
// The face's twin on the other layer of the sheet: 0, the finder's negative status, or
// 0x80004005 when there is none.
int OtherLayer(int face, int *other);
// The projection of p onto the plane of the planar face: 0 or the projection's status.
int ProjectOnPlane(int face, const TWPoint3 &p, TWPoint3 *q);
TWPoint3 Pt(const double p[3]);

}  // namespace twcc
