/*
 * Finds the part edge on which a loft's sections start, the side of the profile the material takes
 * there, and the sheet-metal layer the flange continues. TWSMValidateLoftedProfilesAndGetThkEdge
 * looks for the edge from section 0's ends and plane, and with exactly two sections falls back to
 * a straight edge between part vertices at both of them. The sections are then checked against
 * that edge's line, and the check also yields the vertex and section edge from which the material
 * side is derived. GetBaseMatAndLayerInfoFromBase is a separate query on a connect edge already
 * found. Nothing is kept between calls.
 */
#include "loft/lofted_flange_base.h"

#include "loft/lofted_flange_steps.h"

#include <vector>

#include "base/kernel_array.h"
#include "contourflange/connect_edge.h"
#include "contourflange/contour_geometry.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// False stands for a failed query as well as for a closed wire, so a caller that accepts closed
// sections has to test for openness first.
bool WireEnds(int wire, int *a, int *b, TWPoint3 *pa, TWPoint3 *pb) {
  int open = 0;
  if (TWisOpenWire(wire, &open, a, b) || !open || !*a || !*b) return false;
  double xa[3], xb[3];
  if (TWGetVertexPoint(*a, xa) || TWGetVertexPoint(*b, xb)) return false;
  *pa = TWPointFrom(xa);
  *pb = TWPointFrom(xb);
  return true;
}

// The edges at the first vertex of the part that lies at either point.
bool EdgesAtPartVertex(const std::vector<int> &vertices, const TWPoint3 &a, const TWPoint3 &b, std::vector<int> *edges,
                       bool *found) {
  *found = false;
  // The search ends at the first matching vertex, so the edges at a second vertex, lying at the
  // other point, are not added.
  for (int v : vertices) {
    double x[3];
    if (TWGetVertexPoint(v, x)) return false;
    const TWPoint3 p = TWPointFrom(x);
    if (!TWSMArePointsCoincident(p, a) && !TWSMArePointsCoincident(p, b)) continue;
    TWKernelArray<QZ_tag_t> at;
    TWKernelArray<QZ_logical_t> senses;
    if (QZ_VERTEX_ask_oriented_edges(v, at.count_out(), at.out(), senses.out()) != QZ_ERROR_no_errors) return false;
    *edges = at.take();
    *found = true;
    return true;
  }
  // No match still counts as success: only *found tells it, and *edges keeps what it had.
  return true;
}

}  // namespace

int KrMCheckSectionsAgainstConnectEdge(int count, const KrMLoftedFlangeSection *sections, int edge, int *vertex,
                                       int *sectionEdge, int *ok) {
  double e0[3], e1[3];
  if (!TW_EDGE_ask_end_points(edge, e0, e1)) return 0;
  const TWPoint3 p0 = TWPointFrom(e0), p1 = TWPointFrom(e1);
  *ok = 1;
  for (int i = 0; i < count; ++i) {
    int a = 0, b = 0;
    TWPoint3 pa, pb;
    if (!WireEnds(sections[i].wire, &a, &b, &pa, &pb)) return 0;
    const bool aOn = TWSMArePointsCollinear(pa, p0, p1), bOn = TWSMArePointsCollinear(pb, p0, p1);
    if (!aOn && !bOn) {
      *ok = 0;
      // A section off the line is an ordinary answer, hence 1 with *ok 0. The vertex and section
      // edge may already be set from section 0 by then.
      return 1;
    }
    // Only section 0 supplies the vertex, and its end a wins when both ends are on the line. The
    // end of an open wire has one edge, so any other count is treated as a failure.
    if (i == 0) {
      *vertex = aOn ? a : b;
      TWKernelArray<QZ_tag_t> at;
      TWKernelArray<QZ_logical_t> senses;
      if (QZ_VERTEX_ask_oriented_edges(*vertex, at.count_out(), at.out(), senses.out()) != QZ_ERROR_no_errors ||
          at.count() != 1)
        return 0;
      *sectionEdge = at[0];
    }
  }
  return 1;
}

int KrMFindConnectEdgeBetweenSections(int base, int count, const KrMLoftedFlangeSection *sections, int *edge) {
  if (count != 2) return 0;
  std::vector<int> vertices;
  if (TWAskKernelList(QZ_BODY_ask_vertices, base, &vertices) != QZ_ERROR_no_errors) return 0;
  std::vector<int> lists[2];
  for (int k = 0; k < 2; ++k) {
    int open = 0, a = 0, b = 0;
    if (TWisOpenWire(sections[k].wire, &open, &a, &b)) return 0;
    // A closed section has no ends to match: this is success with *edge left as the caller set it.
    if (!open) return 1;
    TWPoint3 pa, pb;
    if (!WireEnds(sections[k].wire, &a, &b, &pa, &pb)) return 0;
    bool found = false;
    if (!EdgesAtPartVertex(vertices, pa, pb, &lists[k], &found)) return 0;
  }
  // An edge from a part vertex at section 0 to one at section 1 is listed at both, so the first
  // straight edge common to the two lists is the answer.
  for (int e : lists[0])
    for (int f : lists[1])
      if (e == f && TWVYIsLinearEdge(e)) {
        *edge = e;
        return 1;
      }
  return 1;
}

int TWSMValidateLoftedProfilesAndGetThkEdge(int base, int count, const KrMLoftedFlangeSection *sections,
                                            int *connectEdge, int *materialSide, int *errorCode) {
  // Always returns 0, so a caller can leave in one statement; the error cell is written only if it
  // was given and the code is not zero.
  auto fail = [&](int code) {
    if (errorCode && code) *errorCode = code;
    return 0;
  };
  *connectEdge = 0;
  int a = 0, b = 0;
  TWPoint3 pa, pb;
  if (!WireEnds(sections[0].wire, &a, &b, &pa, &pb)) return fail(TW_E_FAIL);
  TWSMProfilePlaneRecord plane{};
  plane.point[0] = sections[0].planeOrigin.x;
  plane.point[1] = sections[0].planeOrigin.y;
  plane.point[2] = sections[0].planeOrigin.z;
  plane.direction[0] = sections[0].direction.x;
  plane.direction[1] = sections[0].direction.y;
  plane.direction[2] = sections[0].direction.z;
  int edge = 0;
  // A negative status is a failure, while edge 0 with a good status only means that none was found
  // and lets the two-section search run.
  if (TWSMGetValidContourFlangeConnectEdge(TAG_LIST(), &plane, base, pa, pb, &edge) < 0) return fail(TW_E_FAIL);
  if (!edge && count == 2 && !KrMFindConnectEdgeBetweenSections(base, count, sections, &edge)) return fail(TW_E_FAIL);
  // No connect edge is a valid result: *connectEdge is 0 and *materialSide keeps the caller's
  // value.
  if (!edge) return 1;
  int vertex = 0, sectionEdge = 0, ok = 0;
  if (!KrMCheckSectionsAgainstConnectEdge(count, sections, edge, &vertex, &sectionEdge, &ok)) return 0;
  if (!ok) return fail(kKrMLoftedFlangeNoConnectEdge);
  int first = 0, second = 0;
  if (TWSMFindThicknessFaces(edge, &first, &second)) return 0;
  const int face = first ? first : second;
  if (!face) return 0;
  TWVector3 side;
  int radiusSide = 0;
  if (TWSMGetProfileSideDirection(face, edge, vertex, sectionEdge, sections[0].direction, &side, &radiusSide)) return 0;
  // The side the material goes to from the connect edge, told in the flange's own terms: side 2
  // is where its thickness direction points for side 2.
  TWVector3 direction, sideTwo;
  TWPoint3 reference;
  // The outputs are written only after this last query. With side (0,0,1) and sideTwo (0,0,-1) the
  // dot product is -1 and the material side becomes 1; a product of exactly 0 gives 1 too.
  if (!KrMGetAbsoluteThicknessDirection(sections[0], 2, &direction, &reference, &sideTwo)) return 0;
  *materialSide = TWDot(side, sideTwo) > 0 ? 2 : 1;
  *connectEdge = edge;
  return 1;
}

int GetBaseMatAndLayerInfoFromBase(int *firstLayer, int connectEdge, TWTmat *tmat) {
  const int face = TWSMFindSheetMetalFace(connectEdge);
  if (!face) return 0;
  int layer = 0;
  if (TWSMGetSMLayer(face, &layer) < 0) return 0;
  *firstLayer = layer;
  // The transform is read from the face itself only on layer 1. For a face on layer 2, *firstLayer
  // stays 2 and the transform comes from the first of the other layers' faces.
  if (layer == 1) return TWSMGetSMTmat(face, tmat) < 0 ? 0 : 1;
  TAG_LIST others;
  const PartOutcome outcome = TWSMGetOtherLayerFaces(face, &others);
  if (!outcome.Success() || others.count() == 0) return 0;
  return TWSMGetSMTmat(others[0], tmat) < 0 ? 0 : 1;
}
