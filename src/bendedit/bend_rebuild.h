// Re-creation of a bend that history-free editing removed: the outline of its outer face between
// the flanges' far edges, the solid bend body on it, the old bend faces' attributes and names
// carried over, copies of the faces beside the far edges, and the move of the cached body itself
// into place when nothing changed.
#pragma once

#include <vector>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

// The corner points of a bend's outer face. Four: A0, B0, B1, A1 (end k's points on the first and
// the second flange), [4] a point of the arc's middle set by the caller. Six: A0, C0, B0, B1, C1,
// A1, where Ck is the point where end k turns.
struct TWSMBendSectionPoints {
  TWPoint3 P[6];
};

// The outline of the bend's outer face between the far edges E1 (first flange) and E2 (second),
// about the unit axis a with outer radius R; the flags are only ever set (the caller clears
// them); dirs (two directions) is written only for contour-flange ends. 0, or 0x80004005 when an
// enquiry fails, the second flange cannot be developed into the first one's plane, or an extra
// point cannot be made.
[[nodiscard]] int TWSMBuildBendSectionGeometry(int E1, int E2, int bendFace, TWDirection3 a, double T, double R,
                                               double NF, TWSMBendSectionPoints *points, int *sixPoints,
                                               int *trim, double dirs[6]);
// The angle through which a bend of outer radius R turns between its far edges: P1 on the first
// flange's edge (running along d1; nF1 the flange's outward normal, nT1 the cut face's, the way
// the bend leaves the flange), P2 on the second's, h half the edges' distance. 2 asin(h / R), or
// 2 pi less that for a bend of more than half a turn.
[[nodiscard]] double TWSMBendSectionAngle(const TWPoint3 &P1, const TWPoint3 &P2, const TWVector3 &d1,
                                          const TWVector3 &nF1, const TWVector3 &nT1, double h, double R);
// 1 when the bend's end at the two flange vertices keeps the flanges' edge ends as they are (a
// contour-flange bend with its flag word, a corner neighbour of role 10, or a curved
// contour-flange end shorter than 2.01 R); else 0.
[[nodiscard]] int TWSMIsPlainBendEnd(int vertexA, int vertexB, int bendFace, double R);
// C: X's foot on the line through A square to the bend, turned about the axis (O, a) by the
// fraction f of the bend angle theta towards B. 1, or 0 when the kernel cannot make the rotation.
[[nodiscard]] int TWSMRotateSectionPoint(const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &O,
                                         const TWDirection3 &a, const TWPoint3 &X, double theta, double f,
                                         TWPoint3 *C);

// The solid bend body on the section: the cylinder bounded by the outline, facing away from its
// axis and thickened inward by T. Point count 4 or 6. 0 with *body, or 0x80004005 (a wrong count,
// a swept angle below 1e-5 on a slanted end, a failed kernel step).
[[nodiscard]] int TWSMBuildBendBody(int cylinder, int pointCount, const TWSMBendSectionPoints *points, double T,
                                    int trim, const double dirs[6], int *body);

// Copies the old bend faces' sheet-metal attributes, names and style onto the new body's outer
// and inner faces (I to the one of its own layer, L to the other), then the names around the old
// bend's ends onto the faces around the new one. 0 or a non-negative naming result; 0x80004005.
[[nodiscard]] int TWSMTransferBendAttributesToNewBend(int I, int L, int newBody, const int farEdges[2],
                                                      const int cachedEdges[2]);
// The names of the faces around the old bend face's ends onto those around the new outer face N.
// 0; 1 when a loop step after the first fails; 0x80004005; a negative naming result.
[[nodiscard]] int TWSMTransferNamesToBendSideFaces(int I, int N, const int farEdges[2], const int cachedEdges[2]);
// Gives a curved end face of the new bend the old end face's shape, moved along the bend axis to
// where the new face lies. *face may be replaced. 0, or 0x80004005.
[[nodiscard]] int TWSMReplaceFaceWithShiftedCopy(int newOuterFace, int *face, int oldFace);

// Copies (one-face sheets, at most two) of the planar faces beside the cut face of the far edge.
// 0, or 0x80004005.
[[nodiscard]] int TWSMCacheFacesBesideBendEdge(int edge, int sheets[2]);
// Gives the side faces of the new outer bend faces that lie where a cached copy lies the copy's
// attributes (named copies only). 0 or a negative result.
[[nodiscard]] int TWSMRestoreFaceAttributesFromCache(TAG_LIST *newBendFaces, const int sheets[4]);

// The faces of the bend's body that carry the history-free relief attribute recorded for the bend
// face, appended to *entities (flag as the attribute services take it). 0, 0x80070057 without a
// list, or 0x80004005 when the body or an attribute cannot be read.
[[nodiscard]] int KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(int bendFace, TAG_LIST *entities, int flag);
// The thickness faces beside the relief entities: their neighbours that are neither layer faces,
// reliefs nor bends, each once, appended to *faces. 0, or 0x80070057 without a list.
[[nodiscard]] int TWSMFindAdjacentThicknessFaceFromBendRelief(const TAG_LIST &reliefs, std::vector<int> *faces);

// The edge of the face whose two end vertices carry the same temporary indices as the edge's.
// 0, *found written only when one matches; a kernel error of a failed enquiry.
[[nodiscard]] int FindCorrespondingEdgeOnCachedSheetBody(int edge, int face, int *found);
// The pieces of the flat face's plane split off beside the far edge: faces of the body marked with
// the flat face's tag, coplanar with it, with an edge towards a sheet-metal face of the cut face's
// id. 0, the id read's failure, or 0x80004005.
[[nodiscard]] int TWSMCollectCoplanarFaceFragments(int edge, int body, int flatFace, TAG_LIST *faces,
                                                   TAG_LIST *edges);
// The cached sheet closed into a solid, moved onto the far edges and united with the part, when
// nothing around the bend changed. 0 with *done 1 (the placed faces appended to newFaces); 1 or 0
// with *done clear when it does not apply; 0x80004005.
[[nodiscard]] int TWSTSMReuseCachedBendBody(int body, const int adj[2], const int farEdges[2], int bendFace,
                                            int *done, TAG_LIST *newFaces);
// Rebuilds the bends of the cached sheet in the body; the new bend faces and their non-layer
// neighbours are appended to newFaces. 0 or positive; the first negative result of a step.
[[nodiscard]] int TWSTSMRebuildBendsFromCachedSheet(int body, int cachedSheet, int ignored, TAG_LIST *newFaces);

// 1 only while a host's re-create request rebuilds its bends.
extern int TWSTSMRecreateBendInProgress;
