// Where a section sits on its sweep path: the start vertex, found (or imprinted) by one of several
// rules a sweep picks by feature type and version, the vertex a ring path gets first, and the
// path's orientation from the start vertex.
//
// imprinted: a byte the rule sets to 1 when the vertex it returns was imprinted for it.
#pragma once

#include <map>

#include "base/tw_vectors.h"

class TAG_LIST;

struct KrMSectionPlane;

// A search that found no vertex (the driver then falls back), and a path edge without a curve.
inline constexpr int KrMSweepNoStartVertex = 9999;
inline constexpr int KrMSweepEdgeWithoutCurve = 986;

// The path vertex nearest the section body (ties: the first). 0, 3 when the path has no vertices,
// or the code of a failing distance enquiry (the best vertex so far is left in *vertex).
[[nodiscard]] int KrMGetNearestVertex(int path, int section, int *vertex);

struct KrMStartVertexSwitches {
  bool nearestToPlanePoint = true;  // the crossing nearest the plane's point (else the section)
  bool proximityFirst = false;      // first, where the section touches the path
  bool ignoreSharedOnPlane = false; // two or more path vertices on the plane: take none of them
};
// With the section plane: an end vertex on the plane (nearest its point), else a crossing of the
// path with the plane, imprinted. 0, 9999 when no vertex results, or the kernel's code.
[[nodiscard]] int KrMGetSweepStartVertexWithPlane(int path, int edgeCount, int section, const int *edges,
                                                  const KrMSectionPlane &plane, const KrMStartVertexSwitches &switches,
                                                  unsigned char *imprinted, int *vertex);
// Without a plane: the one point where the path crosses the section's faces, imprinted. 0, 3
// without path edges, 986 for an edge without a curve, 9999 when not exactly one point is
// found, or the kernel's code.
[[nodiscard]] int KrMGetSweepStartVertex(int path, int section, int *vertex, int version, int type,
                                         unsigned char *imprinted);

struct KrMCommonPointResult {
  int vertex = 0;
  unsigned char imprinted = 0;
  unsigned char byPlaneDistance = 0;  // taken as the path vertex nearest the plane
};
// A path vertex the section shares, else one the section's vertex touches, else (proximity first)
// where they touch, else the plane's crossing (the given plane, or one fitted to the section's
// edges), else (nearestPathVertex) the vertex nearest the section, else the vertex nearest the
// plane. 0 or the failing step's code.
[[nodiscard]] int KrMGetSweepPathSectionCommonPoint(int path, int section, const KrMSectionPlane *plane,
                                                    bool proximityFirst, bool nearestPathVertex,
                                                    KrMCommonPointResult *result);
// The crossing of the path with the plane nearest the section, as a path vertex (imprinted when
// no vertex is there); *planeTag the kernel plane made, the caller's to delete. 0 or the code.
[[nodiscard]] int GetStartVertexByFindingIntersections(int path, int section, const KrMSectionPlane &plane, int *vertex,
                                                       unsigned char *imprinted, int *planeTag);
// A path of one vertexless closed edge gets a vertex: at the start-vertex search's answer, else
// at the start of the edge's curve. 0, 3 when that imprint split the ring, or the kernel's code.
[[nodiscard]] int TW_SWEEP_check_for_ring_edge_and_imprint_vertex(int path, int edgeCount, const int *edges,
                                                                  int section, const KrMSectionPlane *plane);
// The first end position of the section's first edge. 0, 3 without edges, or the kernel's code.
[[nodiscard]] int GetPointOnSection(TWPoint3 *point, int section);

// Path vertices at arc lengths along the path (the way its first edge in chain order runs), each
// found or imprinted at the point that far along: a vertex made by an imprint joins *vertices;
// *vertexAtParameter gets each vertex against the parameter of the path's edges joined into one
// curve, *valueAtVertex each length's value against its vertex. 0, 3 for a path without edges or
// not one chain, or the code of the failing step (vertices imprinted before it stay).
[[nodiscard]] int GetVerticesAtGivenDistances(int path, const std::map<double, double> &valueAtLength,
                                              TAG_LIST *vertices, std::map<double, int> *vertexAtParameter,
                                              std::map<int, double> *valueAtVertex);

// Turns the path to leave the start vertex: the first edge there (or, on a smooth path through
// the vertex, the edge running more along the section's normal, or the one crossing the section)
// is made to leave it and the rest of the wire follows. 0, 3 for no edge or more than two at the
// vertex (or a section of several faces when choosing), or the kernel's code.
struct KrMPathOrientation {
  int section = 0;                         // for the choice on a smooth path; 0: no choice
  const KrMSectionPlane *plane = nullptr;  // the section plane, when there is one
  const int *pathEdges = nullptr;          // the path's edges, for the smoothness test
  int pathEdgeCount = 0;
};
[[nodiscard]] int OrientTracePath(int startVertex, const KrMPathOrientation &choice = {});
