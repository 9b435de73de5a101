// A loft built column by column without the kernel's loft: for every edge position along
// compatible sections the corresponding section edges become matched B-curves, and one B-surface
// through them (ruled between two sections, piecewise cubic in the loft direction through more)
// gives that column's sheet. A chain of face records says which section entities made each face;
// the caller sews the sheets (KrMGetLoftedBodyFromLoftResult).
//
// Results: 0, the kernel's code, 3 for an entity of an unusable class or curves the surface
// cannot take.
#pragma once

#include <deque>
#include <vector>

#include "loft/loft_profile.h"
#include "loft/track_record.h"

struct KrMLoftResult {
  int columnCount = 0;     // 0 when the result is a single closed sheet
  std::vector<int> sheets;  // one sheet per column, in column order
  // One record per face of every sheet, in column order: origins {1, section, stored index}.
  const KrMLoftFaceRecord *faces = nullptr;
  int singleSheet = 0;
  std::vector<int> faceSheets;  // the sheet of each face record, in chain order
  // Storage of the records and their origins (addresses stay put as records are added).
  std::deque<KrMLoftFaceRecord> records;
  std::deque<std::vector<KrMLoftFaceOrigin>> origins;
};
// Empties the result; the sheets are the caller's and stay.
void KrMClearLoftResult(KrMLoftResult *result);

// Lofts n compatible sections (closed: back to the first); prepare: the section edges were just
// made compatible and get their exact B-curves first. On failure the sheets made are deleted and
// the result cleared.
[[nodiscard]] int KrMCreateLoftBody(int n, KrMLoftProfile *profiles, bool closed, KrMLoftResult *result, bool prepare);
// The mean distance between the sections' corresponding curves.
[[nodiscard]] int KrMGetSectionDistance(const KrMLoftProfile *a, const KrMLoftProfile *b, double *distance);
// The mean distance between the curves at seven evenly spaced parameters of [0, 1].
[[nodiscard]] int KrMGetMeanCurveDistance(int a, int b, double *distance);

// The surface through n >= 2 matched B-curves at the loft parameters v (ascending 0 .. 1).
[[nodiscard]] int KrMMakeBSurfFromBCurves(int n, const int *curves, const double *v, bool closed, int *surface);
// Fills the two inner points of every segment of a column whose data points sit every stride
// entries (piecewise cubic, C1 by Bessel tangents); 3 for fewer than three data points, or a
// closed column of fewer than four.
[[nodiscard]] int KrMInterpolateBezierColumn(int count, TWPoint3 *points, double *weights, const double *t, int stride,
                                             bool closed);

// Section edges before a column loft: each edge's curve replaced by its exact B-curve, and for two
// sections the speeds of consecutive edges made equal at the joints where both sections turn
// smoothly. The last step's status (the builder goes on whatever it is).
[[nodiscard]] int KrMPrepareSectionEdgeCurves(int n, const KrMLoftProfile *profiles);
// The joint walks from an edge (and the corresponding edge of the other section, 0 when not
// followed) once round the section: at each joint the walk enters an edge at, the curved walk
// reparametrises a curved B-curve edge, the straight walk moves an end-span knot of a straight
// one. 3 at the open end of an open section.
[[nodiscard]] int KrMMatchJointSpeedsCurved(int edge, int otherEdge, int stopEdge, bool forward, bool otherForward,
                                            const KrMLoftProfile *profile, const KrMLoftProfile *otherProfile);
[[nodiscard]] int KrMMatchJointSpeedsStraight(int edge, int otherEdge, int stopEdge, bool forward, bool otherForward,
                                              const KrMLoftProfile *profile, const KrMLoftProfile *otherProfile);
// The first edge in walking order, not the excluded one, with the vertex as its first (*firstVertex
// 1) or second vertex: 1, or 0.
[[nodiscard]] int KrMFindAdjacentProfileEdge(const KrMLoftProfile *profile, int vertex, int excluded, int *edge,
                                             int *firstVertex);
[[nodiscard]] int KrMIsBCurve(int entity);
// 1 when the edge's curve is none of line, circle, ellipse, B-curve.
[[nodiscard]] int KrMIsEdgeCurveOfOtherClass(int edge);

// One lofted face and the section edge it came from in each section (0 for a point section).
struct KrMLoftFaceEdges {
  int face = 0;
  std::vector<int> edges;
};
// The lofted faces of the result with their section edges (fins as their edges). 0, 3 without
// faces, profiles or two sections, or for an origin outside the profiles, or the kernel's code.
[[nodiscard]] int KrMCollectLoftFaceEdges(const KrMLoftResult *result, int n, const KrMLoftProfile *profiles,
                                          std::vector<KrMLoftFaceEdges> *faces);
// How two faces' section edges meet, section by section at the vertex they share: *kind 2 when all
// are tangent at equal speed, 1 when all are tangent, else 0. 0, or 3 for edge lists that differ or
// hold fewer than two, an edge pair without a shared vertex, or a tangent that cannot be had.
[[nodiscard]] int KrMClassifyFaceJoin(const std::vector<int> &a, const std::vector<int> &b, int *kind);
// Where the face's B-surface starts on the previous face's end (the vertices and weights of the
// columns there coincide and the legs across them are parallel), both faces are put on surfaces
// made afresh from their records and the old ones deleted. 0, 3 when the surfaces are not such
// B-surfaces or do not meet so, or the kernel's code.
[[nodiscard]] int KrMCheckBSurfTangency(int face, int previous);
// Checks every lofted face against the one before it (the last before the first) and, where the
// sections meet tangent and came from more than two sections, the surfaces' join. Always 0.
int KrMCheckLoftFaceTangency(const KrMLoftResult *result, int n, const KrMLoftProfile *profiles);
