/*
 * Answers questions about edges and faces at sheet-metal corners, such as whether an edge is free
 * or sharp or a point lies on a face, and edits the faces of corner pieces with tapers, deletions
 * and offsets. TWSMAdjustCornerFaceOffsets chains those edits and measures again between them;
 * TWSMBuildPatchBlocksAtBends walks the bends of a body and hands each site found to the block
 * builder. Return conventions differ: the queries and the taper give 1 for yes or success, while
 * the sliver removal and the offset adjustment give an error code, TW_OK for success.
 */
#include "sheetmetal/corner_face_queries.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/patch_block.h"
#include "sheetmetal/sm_queries.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"

namespace {

// The taper's tolerance and the small first turn that frees a face stuck at the square.
constexpr double kTaperTolerance = tw::kKernelFitTolerance;
constexpr double kPreTaperAngle = tw::kPointTolerance;

// Turns the face about the edge to the given angle from the direction. Angle 0 makes the face run
// along the direction, so it stands square to the face whose normal was passed.
int Taper(int face, int edge, const double normal[3], double angle) {
  const QZ_VECTOR_t direction{{normal[0], normal[1], normal[2]}};
  QZ_FACE_taper_o_t options{};
  options.o_t_version = 9;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_error_t err =
      QZ_FACE_taper(1, &face, &edge, &direction, angle, kTaperTolerance, &options, nullptr, results.Out());
  // The call can return without an error and still report a failed local operation in its status,
  // so both are tested. A result the kernel left unchecked is accepted.
  const bool ok = err == QZ_ERROR_no_errors &&
                  (results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c);
  // The result record's arrays are the kernel's; releasing them cannot change the answer.
  return ok ? 1 : 0;
}

// A face of more than this many edges may hold a sliver triangle beside it.
constexpr int kSliverNeighbourEdges = 6;
// An edge this short under a three-edged neighbour makes that neighbour a sliver.
constexpr double kSliverEdge = tw::kPointTolerance;
// A side face standing this close to square needs no offset.
constexpr double kSquareEnough = tw::kPointTolerance;
// Bit of the sheet-metal props that marks the inner face of a bend.
constexpr int kInnerBendProps = 0x02;

// No point is passed, so the answer describes the whole face only when that is planar;
// TWSMGetDihedralAngleAtEdge passes the edge's midpoint instead.
bool PlainNormal(int face, TWVector3 *n) {
  double v[3];
  if (!TWGetFaceNormalAtPoint(face, nullptr, v)) return false;
  *n = TWVectorFrom(v);
  return true;
}

// TWSMIsPointOnFace takes a point entity, so one is made for the question and deleted again
// whatever the answer.
bool PointOnFaceAt(int face, const TWPoint3 &p) {
  int point = 0;
  const QZ_POINT_sf_t sf{TWToKernel(p)};
  if (QZ_POINT_create(&sf, &point)) return false;
  const bool on = TWSMIsPointOnFace(face, point) != 0;
  TWDeleteScratch(point);
  return on;
}

bool IsSheetFace(int face) {
  int attribute = 0;
  return TWSMHasSMFaceAttribute(face, &attribute) != 0;
}
bool IsBendFace(int face) {
  int attribute = 0;
  return TWSMHasSMBendAttribute(face, &attribute) != 0;
}
bool IsRole15Only(int face) { return TWSMHasCloseCornerRole15(face) && !TWSMHasCloseCornerRole13(face); }

}  // namespace

// A wire edge has no face, a laminar one a face on one side only. A failed query gives false too,
// so callers then treat the edge as an ordinary one.
bool TWSMIsFreeEdge(int edge) {
  QZ_EDGE_type_t type{};
  return QZ_EDGE_ask_type(edge, &type) == QZ_ERROR_no_errors &&
         (type.fins == QZ_EDGE_wire_c || type.fins == QZ_EDGE_laminar_c);
}

int TWSMIsSharpEdge(int edge) {
  if (TWSMIsFreeEdge(edge)) return 0;
  TAG_LIST faces;
  TWVector3 a, b;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2 || !PlainNormal(faces[0], &a) ||
      !PlainNormal(faces[1], &b))
    return 0;
  // Faces that continue flat give a difference of 0 and are not sharp; a right angle gives 1 and a
  // fold straight back 2.
  return 1.0 - TWDot(a, b) > tw::kDotTolerance ? 1 : 0;
}

int TWSMIsPointOnFace(int face, int point) {
  QZ_POINT_sf_t sf{};
  int surf = 0;
  if (QZ_POINT_ask(point, &sf) || QZ_FACE_ask_surf(face, &surf)) return 0;
  TWKernelArray<int> where;
  // Two tests are needed: this one rejects positions outside the face's boundary, while the range
  // below measures the distance to the underlying surface, which knows nothing of that boundary.
  if (QZ_FACE_contains_vectors(face, nullptr, 1, &sf.position, where.out()) || !where.get() || !where[0]) return 0;
  QZ_range_r_t range{};
  if (QZ_GEOM_range(point, surf, nullptr, &range)) return 0;
  return range.result == QZ_range_result_found_c && range.distance < tw::kCoincidenceTolerance ? 1 : 0;
}

int TWSMFindPlanarFaceContainingEdgeEnds(int body, int edge, int *face) {
  if (!face || !TWSMIsFreeEdge(edge) || !TWVYIsLinearEdge(edge)) return 0;
  TWPoint3 s, e;
  if (!TWSMGetEdgeVertexPoints(edge, &s, &e)) return 0;
  TWKernelArray<int> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return 0;
  // The first pass wants both ends within the face's boundary, so a face that really holds the
  // edge wins over one that is merely coplanar.
  for (int f : faces)
    if (TWVYIsPlanar(f) && PointOnFaceAt(f, s) && PointOnFaceAt(f, e)) {
      *face = f;
      return 1;
    }
  // The second pass accepts a face whose plane holds the ends outside its boundary. Each end is
  // projected along the normal: for the plane z = 0, an end at z = 0 lands on itself and passes,
  // one at z = 1 lands 1 away and fails.
  for (int f : faces) {
    if (!TWVYIsPlanar(f)) continue;
    TWVector3 n;
    if (!PlainNormal(f, &n)) return 0;
    double ps[3], pe[3];
    // A projection that fails tells nothing of this face: it is passed over.
    if (TWSMIntersectLineWithFaceSurface({{s.x, s.y, s.z}, {n.x, n.y, n.z}, f, ps}) ||
        TWSMIntersectLineWithFaceSurface({{e.x, e.y, e.z}, {n.x, n.y, n.z}, f, pe}))
      continue;
    if (TWDistance(TWPointFrom(ps), s) < tw::kCoincidenceTolerance &&
        TWDistance(TWPointFrom(pe), e) < tw::kCoincidenceTolerance) {
      *face = f;
      return 1;
    }
  }
  return 0;
}

int TWSMGetDihedralAngleAtEdge(int edge, double *angle) {
  TAG_LIST faces;
  if (!angle || !query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return 0;
  double mid[3], a[3], b[3];
  if (TWSMGetEdgeMidPoint(edge, mid) != 0 || !TWGetFaceNormalAtPoint(faces[0], mid, a) ||
      !TWGetFaceNormalAtPoint(faces[1], mid, b))
    return 0;
  // Rounding can push the dot of two unit normals just past 1, where acos gives NaN, hence the
  // clamp. Flat faces give pi and the edge of a cube pi / 2; a concave right angle gives pi / 2 as
  // well, so the sign of the bend is not told.
  const double dot = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0);
  *angle = tw::kPi - std::acos(dot);
  return 1;
}

// Turns otherFace, not face, about their common edge until it stands square to face. The normal is
// read once, so the optional pre-turn and the final turn use the same direction. If the final turn
// fails, the pre-turn stays in the model.
int TWSMTaperFaceSquare(int face, int otherFace, int preTaper) {
  int edge = 0;
  double normal[3];
  if (TWSMFindCommonEdgeOfFaces(face, otherFace, &edge) != 0 || !TWGetFaceNormalAtPoint(face, nullptr, normal))
    return 0;
  if (preTaper && !Taper(otherFace, edge, normal, kPreTaperAngle)) return 0;
  return Taper(otherFace, edge, normal, 0.0);
}

int TWSMRemoveSliverTriangleNextToFace(int face) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  if (edges.count() <= kSliverNeighbourEdges) return TW_OK;
  for (int i = 0; i < edges.count(); ++i) {
    int across = 0;
    double length = 0;
    if (!TWSMFindOtherFaceAcrossEdge(face, edges[i], &across) || TWSMGetEdgeLength(edges[i], &length))
      return TW_E_FAIL;
    TAG_LIST acrossEdges;
    if (!query_topology(across, TWEdgeClass, &acrossEdges)) return TW_E_FAIL;
    // Both conditions must hold: a three-edged neighbour across a longer edge is a real face and
    // stays.
    if (acrossEdges.count() == 3 && length < kSliverEdge) {
      const QZ_tag_t gone[1] = {across};
      // Leaves after one deletion, because healing changes the topology and the edge list gathered
      // above no longer describes the face. The neighbours grow to close the gap.
      return QZ_FACE_delete(1, gone, QZ_FACE_heal_grow_c, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, nullptr)
                 ? TW_E_FAIL
                 : TW_OK;
    }
  }
  return TW_OK;
}

// S1 and S2 are two faces of the corner piece that may have to move inward so that their edges
// reach the width w derived from the gap. Many exits give TW_OK because the piece has no such pair
// or needs no move, so TW_OK does not mean that something was offset; those after the taper leave
// S2 turned.
int TWSMAdjustCornerFaceOffsets(int, int, int body, int face, int edge, int cornerPiece, double gap) {
  // A NaN gap would make both offsets NaN, fail both tests for a negative value and end in TW_OK
  // with nothing offset.
  if (!std::isfinite(gap)) return TW_E_FAIL;
  int other = 0;
  double t = 0;
  if (!TWSMPickOtherLayerFaceNew(body, face, &other, &t)) return TW_E_FAIL;
  TAG_LIST pieceFaces;
  if (!query_topology(cornerPiece, TWFaceClass, &pieceFaces)) return TW_E_FAIL;
  int S1 = 0;
  for (int i = 0; i < pieceFaces.count() && !S1; ++i)
    if (IsRole15Only(pieceFaces[i])) S1 = pieceFaces[i];
  if (!S1) return TW_OK;
  int G = 0;
  TWVector3 nF, nS1, nG;
  if (!TWSMFindOtherFaceAcrossEdge(face, edge, &G) || !PlainNormal(face, &nF) || !PlainNormal(S1, &nS1) ||
      !PlainNormal(G, &nG))
    return TW_E_FAIL;
  TAG_LIST around;
  if (!query_topology(S1, TWFaceClass, &around)) return TW_E_FAIL;
  int S2 = 0;
  for (int i = 0; i < around.count() && !S2; ++i) {
    TWVector3 n;
    // S2 has to touch S1 and G and stand square to G; a dot of the normals near 0 says so.
    if (IsRole15Only(around[i]) && TWSMIsFaceOfEntity(around[i], G) && PlainNormal(around[i], &n) &&
        std::fabs(TWDot(n, nG)) < tw::kDotTolerance)
      S2 = around[i];
  }
  if (!S2) return TW_OK;
  TAG_LIST aroundS2;
  if (!query_topology(S2, TWFaceClass, &aroundS2)) return TW_E_FAIL;
  // A third face of this kind beside S2 means more than a simple pair, and the piece is left as it
  // is.
  for (int i = 0; i < aroundS2.count(); ++i)
    if (aroundS2[i] != S1 && aroundS2[i] != S2 && IsRole15Only(aroundS2[i])) return TW_OK;
  const double th = TWSafeAcos(TWDot(nF, nG));
  if (!TWSMTaperFaceSquare(S1, S2, 0)) return TW_OK;

  int H = 0;
  for (int i = 0; i < around.count() && !H; ++i)
    if (around[i] != S2 && around[i] != G && TWSMIsFaceOfEntity(around[i], face)) H = around[i];
  if (!H) return TW_OK;
  int e1 = 0;
  double L1 = 0;
  TWVector3 nH;
  if (TWSMFindCommonEdgeOfFaces(face, S1, &e1) || TWSMGetEdgeLength(e1, &L1) || !PlainNormal(H, &nH)) return TW_E_FAIL;
  const double ph = TWSafeAcos(TWDot(nH, nS1));
  // Near a right angle tan(ph) grows without bound and the offset below would be meaningless. This
  // exit skips the move of S2 as well.
  if (std::fabs(std::fabs(ph) - 0.5 * tw::kPi) < kSquareEnough) return TW_OK;
  const double w = std::tan(th / 2) * gap;
  // With th = 90 degrees and gap = 1, w is 1; an edge L1 = 0.4 and ph = 45 degrees then give -0.6.
  // At ph = 135 degrees the tangent is -1 and the result +0.6, which is not applied.
  const double off1 = -(w - L1) * std::tan(ph);
  if (TWSMRemoveSliverTriangleNextToFace(S1) || TWSMRemoveSliverTriangleNextToFace(S2)) return TW_E_FAIL;
  auto offset = [](int f, double by) {
    int status = 0;
    if (TWSMOffsetFace(f, by, tw::kKernelFitTolerance, &status)) return TW_E_FAIL;
    return status == QZ_local_status_ok_c || status == QZ_local_status_nocheck_c ? TW_OK : TW_E_FAIL;
  };
  if (off1 < 0.0 && offset(S1, off1)) return TW_E_FAIL;
  int e2 = 0;
  double L2 = 0;
  // L2 is measured only now, because moving S1 can change the length of its edge with G. With w =
  // 1 and L2 = 0.7, S2 moves by -0.3; an edge already longer than w gives a positive value and no
  // move.
  if (TWSMFindCommonEdgeOfFaces(G, S1, &e2) || TWSMGetEdgeLength(e2, &L2)) return TW_E_FAIL;
  const double off2 = -(w - L2);
  if (off2 < 0.0 && offset(S2, off2)) return TW_E_FAIL;
  return TW_OK;
}

// Looks for a role 15 face F beside the neighbour and a sheet face G that touches both F and the
// bend.
int TWSMFindPatchBlockSite(int bend, int neighbour, int *sideFace, int *smFace) {
  TAG_LIST around;
  if (!sideFace || !smFace || !query_topology(neighbour, TWFaceClass, &around)) return 0;
  for (int i = 0; i < around.count(); ++i) {
    const int F = around[i];
    if (IsBendFace(F) || IsSheetFace(F) || !TWSMHasCloseCornerRole15(F)) continue;
    TAG_LIST aroundF;
    if (!query_topology(F, TWFaceClass, &aroundF)) return 0;
    for (int j = 0; j < aroundF.count(); ++j) {
      const int G = aroundF[j];
      if (!IsSheetFace(G) || !TWSMIsFaceOfEntity(G, bend)) continue;
      int common = 0, ends[2] = {0, 0};
      if (TWSMFindCommonEdgeOfFaces(G, bend, &common) || QZ_EDGE_ask_vertices(common, ends)) return 0;
      // Touching both is not enough: F must also reach an end of the edge between G and the bend,
      // which places the site at the end of the bend.
      if (TWSMEntityHasFace(ends[0], F) || TWSMEntityHasFace(ends[1], F)) {
        *sideFace = F;
        *smFace = G;
        return 1;
      }
    }
  }
  // Finding nothing is also 1, with the outputs untouched, so callers set them to 0 beforehand and
  // test them; 0 is kept for null outputs and failed queries.
  return 1;
}

int TWSMBuildPatchBlocksAtBends(int a, int b, int c, int d, int body, double x) {
  TWKernelArray<int> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
  int result = 0;
  for (int bend : faces) {
    if (!IsBendFace(bend)) continue;
    int props = 0;
    if (const int err = TWSMGetSMProps(bend, &props); err < 0) return err;
    // Only this bit decides: props of 0x03 skip the bend, 0x01 lets it through. Each bend is thus
    // handled from its other side.
    if (props & kInnerBendProps) continue;
    TAG_LIST around;
    if (!query_topology(bend, TWFaceClass, &around)) return TW_E_FAIL;
    for (int i = 0; i < around.count(); ++i) {
      const int n = around[i];
      if (IsBendFace(n) || IsSheetFace(n) || !TWSMHasCloseCornerRole15(n)) continue;
      int F = 0, G = 0;
      if (!TWSMFindPatchBlockSite(bend, n, &F, &G)) return TW_E_FAIL;
      if (F && G) result = TWSMCreatePatchBlock(a, b, c, static_cast<unsigned>(d), body, bend, G, n, F, x);
    }
  }
  // The answer of the last block built, or 0 when no bend offered a site.
  return result;
}
