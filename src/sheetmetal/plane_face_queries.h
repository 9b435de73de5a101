// Small questions of edges, vertices and planar faces that the contour-flange steps ask: whether
// an entity holds an edge, whether a vertex lies on a plane, a point moved onto a face's plane,
// and a point of a face with the face's normal there.
#pragma once

// True when the edge is one of the entity's edges; false also when they cannot be listed.
[[nodiscard]] bool TWSMEntityContainsEdge(int entity, int edge);
// The same question under the name the close-corner and contour-flange steps ask it by.
[[nodiscard]] inline bool TWSMIsEdgeOfEntity(int entity, int edge) { return TWSMEntityContainsEdge(entity, edge); }
// True when the vertex lies on the plane through the point with the unit normal (within 1e-8);
// false when its position cannot be read.
[[nodiscard]] bool TWIsVertexOnPlane(int vertex, double px, double py, double pz, double nx, double ny, double nz);
// The point moved along the plane's normal onto the planar face's plane (out may be the point);
// 0, 0x80070057 when the face is not planar, 0x80004005 when its plane cannot be read.
[[nodiscard]] int TWSMGetOrientedPlaneNormal(int face, const double point[3], double out[3]);
// A point of the face (its first vertex, or the start of its first edge) and the outward normal
// there: 1, or 0 when no point or normal can be had.
[[nodiscard]] int TWSMGetFacePointAndNormal(int face, double point[3], double normal[3]);
