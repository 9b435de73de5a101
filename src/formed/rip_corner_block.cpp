/*
 * Works out how a rip ends at a corner where two walls meet the flat: two slot points in the flat
 * and, for walls of the expected thickness, a body for the corner piece. KrMBuildRipCornerBlock
 * reads the convexity of the three edges between the faces and from it chooses the layer to build
 * on, the kind of body and the source of the points. KrMAdjustRipCornerPoints works on a result
 * that has a body, sliding the points onto the slot's sides and offsetting the body's faces by the
 * same distance.
 */
#include "formed/rip_corner_block.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_block_body.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

constexpr int kConvex = 2;
constexpr int kConcave = 3;

int BodyOf(int face) {
  int body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

// An edge that cannot be read gives 0, which equals neither kConvex nor kConcave.
int Convexity(int edge) {
  int kind = 0;
  return TWFindEdgeConvexity(edge, &kind) ? 0 : kind;
}

// The common edge of the wall with the flat, on whichever side of the rip edge the wall touches.
int WallFlatEdge(int wall, int face, int across) {
  int edge = 0;
  if (!TWSMFindCommonEdgeOfFaces(wall, face, &edge) && edge) return edge;
  // Cleared because the first search may have written to it.
  edge = 0;
  if (across && !TWSMFindCommonEdgeOfFaces(across, wall, &edge) && edge) return edge;
  return 0;
}

// +1 or -1: the side of the plane through `at` with normal n on which the face lies (its vertex
// farthest from the plane decides); 0 when the face lies in the plane or cannot be read.
int SideOfPlane(int face, const TWPoint3 &at, const TWVector3 &n) {
  TAG_LIST vertices;
  if (!query_topology(face, TWVertexClass, &vertices)) return 0;
  double best = 0.0;
  for (int i = 0; i < vertices.count(); ++i) {
    double p[3];
    if (TWGetVertexPoint(vertices[i], p)) return 0;
    const double h = TWDot(TWPointFrom(p) - at, n);
    // The signed height is kept while sizes are compared: heights -1, 4 and -2 leave 4, so the
    // side is +1.
    if (std::fabs(h) > std::fabs(best)) best = h;
  }
  if (std::fabs(best) < tw::kLengthTolerance) return 0;
  return best > 0.0 ? 1 : -1;
}

// The direction of the line where faces i and j meet, from the corner towards where they run on.
bool LineDirection(int i, const TWVector3 &ni, const TWVector3 &nj, const TWVector3 &nk, const TWPoint3 &corner,
                   TWVector3 *e) {
  const TWVector3 v = TWCross(ni, nj);
  if (TWLength(v) < tw::kDotTolerance) return false;
  const int side = SideOfPlane(i, corner, nk);
  if (!side) return false;
  *e = TWUnitVector(v);
  // The cross product's sign depends on the order of the faces, so the direction is turned to the
  // side of the third face's plane where face i lies. With side -1 and a positive dot product it
  // is reversed.
  if (TWDot(*e, nk) * side < 0.0) *e = -*e;
  return true;
}

TWPoint3 OntoPlane(const TWPoint3 &p, const TWPoint3 &at, const TWVector3 &n) { return p - TWDot(p - at, n) * n; }

bool OtherLayer(int face, int *other) {
  double t = 0;
  return TWSMPickOtherLayerFaceNew(BodyOf(face), face, other, &t) && *other;
}

bool ParallelLines(int edgeA, int edgeB) {
  TWPoint3 a0, a1, b0, b1;
  if (!TWSMGetEdgeVertexPoints(edgeA, &a0, &a1) || !TWSMGetEdgeVertexPoints(edgeB, &b0, &b1)) return false;
  // The absolute value lets edges that run in opposite directions count as parallel.
  return std::fabs(std::fabs(TWDot(TWUnitVector(a1 - a0), TWUnitVector(b1 - b0))) - 1.0) < tw::kDotTolerance;
}

// Stops at the first face whose mark function returns non-zero; faces marked before it keep their
// marks.
int MarkFaces(int body, int (*mark)(int)) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int i = 0; i < faces.count(); ++i)
    if (mark(faces[i])) return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

// Two corners of a square slot end, a clearance beyond the end and a clearance to each side. With
// end at the origin, into (1,0,0), normal (0,0,1) and clearance 0.5, they are (-0.5,0.5,0) and
// (-0.5,-0.5,0). The vector into must be of unit length, since the clearance scales it directly.
void KrMGetPlanarEndSlotPoints(const TWPoint3 &end, const TWVector3 &into, const TWVector3 &normal, double clearance,
                               TWPoint3 out[2]) {
  const TWVector3 w = TWUnitVector(TWCross(normal, into));
  const TWPoint3 beyond = end - clearance * into;
  out[0] = beyond + clearance * w;
  out[1] = beyond - clearance * w;
}

// Returns 1 on success and 0 on failure, unlike the functions here that answer TW_OK. Point k lies
// on line k, so with the flat as faceC points 1 and 2 lie in the flat's plane.
int KrMGetThreeFaceCornerSlotPoints(int faceA, int faceB, int faceC, double clearance, TWPoint3 out[3]) {
  const int faces[3] = {faceA, faceB, faceC};
  TWVector3 n[3];
  for (int i = 0; i < 3; ++i) {
    int other = 0;
    if (!OtherLayer(faces[i], &other) || !TWGetFaceUnitNormal(faces[i], &n[i])) return 0;
  }
  TWPoint3 corner;
  if (!TWSMFindInnerCornerPoint(faceA, faceB, faceC, &corner)) return 0;
  // Lines A-B, B-C, C-A, each with the face it does not lie in.
  TWVector3 e[3];
  for (int k = 0; k < 3; ++k) {
    const int i = k, j = (k + 1) % 3, rest = (k + 2) % 3;
    if (!LineDirection(faces[i], n[i], n[j], n[rest], corner, &e[k])) return 0;
  }
  // The in-face distance from a line of the point the clearance off both its faces.
  double o[3];
  for (int k = 0; k < 3; ++k) {
    const double phi = TWSafeAcos(TWDot(n[k], n[(k + 1) % 3]));
    // This is the clearance times the tangent of half the angle between the normals: perpendicular
    // faces give the clearance itself, normals 60 degrees apart about 0.577 of it.
    o[k] = clearance / std::tan((tw::kPi - phi) / 2);
  }
  const double b12 = TWSafeAcos(TWDot(e[0], e[1])), b13 = TWSafeAcos(TWDot(e[0], e[2])),
               b23 = TWSafeAcos(TWDot(e[1], e[2]));
  // Two lines bound each face. The distance along one line is that of the in-face point which
  // keeps its offset from both: offsets of 0.5 at 60 degrees give (0.25 + 0.5) / 0.866, about
  // 0.866, and at a right angle just 0.5.
  const double s[3] = {(o[0] * std::cos(b13) + o[2]) / std::sin(b13), (o[1] * std::cos(b12) + o[0]) / std::sin(b12),
                       (o[2] * std::cos(b23) + o[1]) / std::sin(b23)};
  for (int k = 0; k < 3; ++k) {
    // Two lines with no angle between them divide by a zero sine. Earlier points may already be
    // written, so out counts only when 1 is returned.
    if (!std::isfinite(s[k])) return 0;
    out[k] = corner + s[k] * e[k];
  }
  return 1;
}

int KrMBuildRipCornerBlock(const KrMRipCornerArgs &a, KrMRipCorner *corner) {
  if (!corner) return TW_E_INVALIDARG;
  *corner = KrMRipCorner{};
  TWVector3 n;
  if (!TWGetFaceUnitNormal(a.face, &n)) return TW_E_FAIL;
  const TWVector3 w = TWUnitVector(TWCross(n, a.into));
  const int body = BodyOf(a.face);
  int oA = 0, oB = 0, oFlat = 0;
  double tA = 0, tB = 0, tFlat = 0;
  if (!TWSMPickOtherLayerFaceNew(body, a.wallA, &oA, &tA) || !TWSMPickOtherLayerFaceNew(body, a.wallB, &oB, &tB) ||
      !TWSMPickOtherLayerFaceNew(body, a.face, &oFlat, &tFlat))
    return TW_E_FAIL;
  // Walls of another thickness get the plain slot end and no body. The caller sees TW_OK with
  // corner->body 0, which KrMAdjustRipCornerPoints rejects.
  if (std::fabs(tA - a.thickness) > tw::kLengthTolerance || std::fabs(tB - a.thickness) > tw::kLengthTolerance) {
    KrMGetPlanarEndSlotPoints(a.end, a.into, n, a.clearance, corner->points);
    return TW_OK;
  }
  int walls = 0;
  const int wallEdgeA = WallFlatEdge(a.wallA, a.face, a.across), wallEdgeB = WallFlatEdge(a.wallB, a.face, a.across);
  if (TWSMFindCommonEdgeOfFaces(a.wallA, a.wallB, &walls) || !walls || !wallEdgeA || !wallEdgeB) return TW_E_FAIL;
  const bool wallsConcave = Convexity(walls) == kConcave;
  const int kindA = Convexity(wallEdgeA), kindB = Convexity(wallEdgeB);
  // The block builder walks the common edges of its faces: the flat piece touching both walls.
  int flat = a.face;
  // The flat's other piece is taken only when a.face misses a wall and a.across touches both.
  if (a.across && !(TWSMIsFaceOfEntity(a.face, a.wallA) && TWSMIsFaceOfEntity(a.face, a.wallB)) &&
      TWSMIsFaceOfEntity(a.across, a.wallA) && TWSMIsFaceOfEntity(a.across, a.wallB))
    flat = a.across;

  CTWScratchBody piece;
  TWPoint3 three[3];
  const unsigned version = a.computeVersion;
  bool fromOtherLayer = false;
  // All three edges concave: the patch is built on the given faces, and its points already lie in
  // the flat's plane, so they need no projection.
  if (wallsConcave && kindA == kConcave && kindB == kConcave) {
    int patch = 0, extra = 0;
    const int built = TWSMBuildCornerPatchBody(a.wallA, a.wallB, flat, a.clearance, a.featureType, version, &patch,
                                               &extra);
    // The bodies are taken over or deleted before built is tested, so a failed return leaves
    // neither without an owner.
    piece.Reset(patch);
    if (extra) TWDeleteScratch(extra);  // the plate belongs to the sharp rip's patches
    if (!built || !KrMGetThreeFaceCornerSlotPoints(a.wallA, a.wallB, flat, a.clearance, three)) return TW_E_FAIL;
    corner->points[0] = three[1];
    corner->points[1] = three[2];
  } else if (wallsConcave) {
    int block = 0;
    const int built = TWSMBuildCornerBlockBody(a.wallA, a.wallB, flat, a.clearance, &block);
    piece.Reset(block);
    // The block comes from the given faces but the points from their other layers, hence the
    // projection further down.
    if (!built || !block || !KrMGetThreeFaceCornerSlotPoints(oA, oB, oFlat, a.clearance, three)) return TW_E_FAIL;
    fromOtherLayer = true;
  } else if (kindA == kConvex && kindB == kConvex) {
    int patch = 0, extra = 0;
    const int built = TWSMBuildCornerPatchBody(oA, oB, oFlat, a.clearance, a.featureType, version, &patch, &extra);
    piece.Reset(patch);
    if (extra) TWDeleteScratch(extra);
    if (!built || !KrMGetThreeFaceCornerSlotPoints(oA, oB, oFlat, a.clearance, three)) return TW_E_FAIL;
    if (MarkFaces(piece.Get(), TWSMPutCloseCornerRole15) < 0) return TW_E_FAIL;
    fromOtherLayer = true;
    corner->followBody = true;
  } else {
    int block = 0;
    const int built = TWSMBuildCornerBlockBody(oA, oB, oFlat, a.clearance, &block);
    piece.Reset(block);
    if (!built || !block) return TW_E_FAIL;
    // The remaining combinations take a block from the other layers with the plain slot end, which
    // is in the flat's plane already.
    KrMGetPlanarEndSlotPoints(a.end, a.into, n, a.clearance, corner->points);
  }
  if (fromOtherLayer) {
    // The points of the other layer's lines B-C and C-A, dropped into the flat.
    corner->points[0] = OntoPlane(three[1], a.end, n);
    corner->points[1] = OntoPlane(three[2], a.end, n);
  }
  // Puts points[0] on the +w side, the order KrMGetPlanarEndSlotPoints gives: offsets of -0.5 and
  // 0.5 along w are swapped.
  if (TWDot(corner->points[0] - corner->points[1], w) < 0.0) std::swap(corner->points[0], corner->points[1]);
  // A rip along a wall's foot leaves the corner piece to the later corner steps.
  if (ParallelLines(a.edge, wallEdgeA) || ParallelLines(a.edge, wallEdgeB))
    if (MarkFaces(piece.Get(), TWSMPutCloseCornerRole13) < 0) return TW_E_FAIL;
  // The body is handed over only here, so a failure leaves corner->body 0, though points may
  // already be set.
  corner->body = piece.Release();
  return TW_OK;
}

int KrMAdjustRipCornerPoints(const TWVector3 &normal, const TWPoint3 &end, const TWVector3 &into, double clearance,
                             KrMRipCorner *corner) {
  if (!corner || !corner->body) return TW_E_INVALIDARG;
  const TWVector3 w = TWUnitVector(TWCross(normal, into));
  TAG_LIST edges;
  if (!query_topology(corner->body, TWEdgeClass, &edges)) return TW_E_FAIL;
  // Both edges are found before any face is offset, because the search needs the points still on
  // the body's edges.
  int through[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    TAG_LIST on;
    if (TWSMFindEdgesContainingPoint(&edges, corner->points[k], &on)) return TW_E_FAIL;
    for (int i = 0; i < on.count() && !through[k]; ++i) {
      TWPoint3 s, t;
      if (!TWSMGetEdgeVertexPoints(on[i], &s, &t)) return TW_E_FAIL;
      // An edge in the flat's plane: the body's edge the slot's end runs into.
      if (std::fabs(TWDot(s - end, normal)) < tw::kLengthTolerance &&
          std::fabs(TWDot(t - end, normal)) < tw::kLengthTolerance)
        through[k] = on[i];
    }
    if (!through[k]) return TW_E_FAIL;
  }
  // The edge's ends are read again for each point, as the offsets made for the first may have
  // moved the second's edge.
  for (int k = 0; k < 2; ++k) {
    TWPoint3 s, t;
    if (!TWSMGetEdgeVertexPoints(through[k], &s, &t)) return TW_E_FAIL;
    // The slot's side on this point's side runs along the edge at the clearance.
    const TWPoint3 side = end + (TWDot(corner->points[k] - end, w) >= 0.0 ? clearance : -clearance) * w;
    double meet[3];
    int failed = 1;
    // With end at the origin, into along x, clearance 0.5 and an edge along x = -0.7, a point at
    // (-0.7,0.7) moves to (-0.7,0.5), a distance of 0.2. failed starts at 1, so an unreported
    // result counts as failure.
    TWSMIntersectLines2D({.p0 = side, .q0 = side + into, .p1 = s, .q1 = t, .out = meet, .failed = &failed});
    if (failed) return TW_E_FAIL;
    const TWPoint3 moved = TWPointFrom(meet);
    const double distance = TWDistance(moved, corner->points[k]);
    corner->points[k] = moved;
    // A point already in place needs no offset.
    if (distance < tw::kLengthTolerance) continue;
    TAG_LIST faces;
    if (!query_topology(through[k], TWFaceClass, &faces)) return TW_E_FAIL;
    for (int i = 0; i < faces.count(); ++i) {
      TWVector3 m;
      if (!TWGetFaceUnitNormal(faces[i], &m)) return TW_E_FAIL;
      // Faces parallel to the flat stay put, so the piece keeps its thickness and only the faces
      // across the sheet move.
      if (std::fabs(std::fabs(TWDot(m, normal)) - 1.0) < tw::kDotTolerance) continue;
      int status = 0;
      // The point is already moved by now, so a failure here can leave points and body out of
      // step; the corner should then be discarded.
      if (TWSMOffsetFace(faces[i], distance, tw::kKernelFitTolerance, &status) ||
          (status != QZ_local_status_ok_c && status != QZ_local_status_nocheck_c))
        return TW_E_FAIL;
    }
  }
  return TW_OK;
}
