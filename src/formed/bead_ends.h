// The ends of open bead paths: where a path stops inside the sheet face it gets a formed end (half
// the section spun half a turn, a dome) or a punched end (a rectangular opening through the sheet
// beyond the path's end); where it runs into the sheet's edge, or into another path, it gets none.
// Paths that touch the face's boundary elsewhere than on thickness edges are refused.
#pragma once

#include <vector>

#include "formed/bead_sweep.h"
#include "taglist/tag_list.h"

// A path touches the face's boundary elsewhere than on a thickness edge, or ends on a mold edge.
inline constexpr int kKrMBeadPathOffFace = static_cast<int>(0x807b0069u);

// What every end of a feature is built from.
struct KrMBeadEndsArgs {
  const int *paths = nullptr;
  int pathCount = 0;
  int half1 = 0, half2 = 0;  // the section's halves
  int face = 0;              // the sheet face holding the paths
  KrMBeadSheetSide side;     // the direction as given, its code, the face normal, the thickness
  double footprintWidth = 0.0;
  int endType = 0;
  double punchLength = 0.0;
  int featureId = 0;
  int part = 0;
  int featureTag = 0;
  unsigned computeVersion = 0;
  TAG_LIST *punches = nullptr;  // receives the punch bodies
  TAG_LIST *formed = nullptr;   // receives the formed ends
};
// Checks every path against the face and makes the ends of each open path. 0 or the first failure.
[[nodiscard]] int KrMCreateBeadEnds(const KrMBeadEndsArgs &args);
// 0, or 0x807b0069 when the path touches the face at an edge that is not a thickness edge or at a
// vertex with fewer than two thickness edges.
[[nodiscard]] int KrMCheckBeadPathOnFace(int path, int face);
// The ends of one open path. 0 or a failure.
[[nodiscard]] int KrMCreateBeadPathEnds(int path, const KrMBeadEndsArgs &args);
// True when the body lies within 1e-8 of the vertex.
[[nodiscard]] bool KrMIsVertexNearBody(int body, int vertex);
// The part boundary edge at which a path end meets it: the entity itself when it is an edge, else
// the first mold edge, else the first thickness edge, of the vertex's edges; 0 when none.
[[nodiscard]] int KrMFindEndThicknessEdge(int entity);
// 0 when both edges are straight and square to each other within 1e-8, else 1.
[[nodiscard]] int KrMAreEdgesPerpendicular(int edgeA, int edgeB);
// Moves the path's end vertex along its end edge to the face's extreme point in the direction the
// path leaves. 0 or 0x80004005.
[[nodiscard]] int KrMExtendBeadPathEnd(int endEdge, int endVertex, int face);

// One end of a path: its vertex, its edge, which end it is (0 first, 1 second).
struct KrMBeadEnd {
  int vertex = 0;
  int edge = 0;
  int which = 0;
};
// The dome: the end's half section spun half a turn about the forming direction at the point set
// back into the path by half the footprint width, to which the path's end vertex moves. 0,
// 0x807b0068 (the set-back leaves the end edge) or 0x80004005.
[[nodiscard]] int KrMCreateFormedBeadEnd(const KrMBeadEnd &end, int half, const KrMBeadEndsArgs &args, int *body);
// The punch: a rectangle as wide as the footprint from the path's end, punchLength beyond it,
// swept one thickness through the sheet against the forming direction. 0 or 0x80004005.
[[nodiscard]] int KrMCreatePunchedBeadEnd(const KrMBeadEnd &end, double punchLength, const KrMBeadEndsArgs &args,
                                          int *body);
