/*
 * Answers three separate questions about side and layer faces from the body's topology and the
 * sheet-metal attributes on its faces. Two functions only read: one looks up an edge and its layer
 * face, the other compares two normals. The third changes the body, removing a side face whose
 * plane a neighbour continues. It has to read the old edge's points and the ring of faces before
 * the deletion, because the new edge is recognised from them afterwards. No state is kept between
 * calls.
 */
#include "contourflange/hem_face_services.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/face_normals.h"
#include "math/tolerances.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"

namespace {

bool HasSheetMetalAttribute(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr);
}

std::vector<int> EdgesOf(int face) { return TWTopologyOf(face, TWEdgeClass); }

// An ordered set, so a face meeting this one along several edges counts once.
std::set<int> FacesAround(int face) {
  std::set<int> around;
  for (int e : EdgesOf(face))
    for (int f : TWTopologyOf(e, TWFaceClass))
      if (f && f != face) around.insert(f);
  return around;
}

bool SharesAnEdge(int a, int b) {
  int edge = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &edge) == TW_OK && edge;
}

// The unit vector from the edge's first vertex to its second; false when it cannot be had.
bool EdgeRunDirection(int edge, TWVector3 *out) {
  TWPoint3 s, e;
  if (!TWSMGetEdgeVertexPoints(edge, &s, &e)) return false;
  const TWVector3 d = TWMathPointDifference(e, s);
  const double length = TWMathLength(d);
  // Written negated so that a length that is not a number is refused too, before the division.
  if (!(length > tw::kLinearTolerance)) return false;
  *out = {d.x / length, d.y / length, d.z / length};
  return true;
}

}  // namespace

int GetAssociatedEdgeAndLayerFace(TAG_LIST *faces, TAG_LIST *edges, int *edge, int *face) {
  if (!faces || !edges || !edge || !face) return TW_E_INVALIDARG;
  *edge = 0;
  *face = 0;
  const std::vector<int> listed = edges->to_vector();
  for (int f : faces->to_vector()) {
    if (!f) continue;
    for (int e : EdgesOf(f)) {
      if (std::find(listed.begin(), listed.end(), e) == listed.end()) continue;
      TWKernelArray<QZ_tag_t> edgeFaces;
      if (QZ_EDGE_ask_faces(e, edgeFaces.count_out(), edgeFaces.out()) != QZ_ERROR_no_errors) {
        TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "GetAssociatedEdgeAndLayerFace");
        return TW_E_FAIL;
      }
      *edge = e;
      // No break here: with two attributed faces the later one in the kernel's order wins.
      for (int i = 0; i < edgeFaces.count(); ++i)
        if (TWSMHasSMFaceAttribute(edgeFaces[i], nullptr)) *face = edgeFaces[i];
      // The search ends at the first listed edge, even when neither of its faces carried the
      // attribute.
      return TW_OK;
    }
  }
  return TW_OK;
}

int TWSMCompareFaceNormals(int faceA, int faceB) {
  TWPlane a, b;
  if (!TWGetOrientedFacePlane(faceA, &a) || !TWGetOrientedFacePlane(faceB, &b)) return 0;
  const TWVector3 nb = TWMathDirectionComponents(TWMathMakeDirection(b.normal.x, b.normal.y, b.normal.z));
  // Only directions are compared: parallel faces at different heights give 1, faces back to back
  // give 0.
  return TWMathVectorsEqual(TWMathDirectionComponents(a.normal), nb);
}

int TWSMDeleteCoplanarSideFaceAtEdge(int *edge) {
  if (!edge || !*edge) return TW_E_INVALIDARG;
  TWKernelArray<QZ_tag_t> edgeFaces;
  if (QZ_EDGE_ask_faces(*edge, edgeFaces.count_out(), edgeFaces.out()) != QZ_ERROR_no_errors ||
      edgeFaces.count() != 2)
    return TW_E_FAIL;
  int w = 0, other = 0;
  // When both faces are free of attributes, the first in the kernel's order is taken as W.
  if (!HasSheetMetalAttribute(edgeFaces[0])) {
    w = edgeFaces[0];
    other = edgeFaces[1];
  } else if (!HasSheetMetalAttribute(edgeFaces[1])) {
    w = edgeFaces[1];
    other = edgeFaces[0];
  } else {
    return TW_E_FAIL;
  }
  TWVector3 run;
  TWPoint3 start, end;
  TWPlane wPlane;
  if (!EdgeRunDirection(*edge, &run) || !TWSMGetEdgeVertexPoints(*edge, &start, &end) ||
      !TWGetOrientedFacePlane(w, &wPlane))
    return TW_E_FAIL;

  // The markers on W's border with the other face would keep the grown neighbour's new edge
  // from merging with the old one.
  const std::vector<int> otherEdges = EdgesOf(other);
  for (int e : EdgesOf(w))
    if (std::find(otherEdges.begin(), otherEdges.end(), e) != otherEdges.end()) TWSMRemoveEdgeNoMergeAttribute(e);

  const std::set<int> around = FacesAround(w);
  int neighbour = 0;
  for (int f : around) {
    TWPlane p;
    if (f == other || HasSheetMetalAttribute(f) || !TWGetOrientedFacePlane(f, &p)) continue;
    // Opposite normals give -1 and fail, since 1 - (-1) = 2. Equal normals are enough for one
    // plane, as f and W are planar and share an edge.
    const double along = TWDot(TWMathDirectionComponents(p.normal), TWMathDirectionComponents(wPlane.normal));
    if (std::fabs(1.0 - along) < tw::kDotTolerance && SharesAnEdge(f, other)) {
      neighbour = f;
      break;
    }
  }
  // Nothing continues W: the body keeps its faces and *edge stands, though the markers are already
  // off.
  if (!neighbour) return TW_OK;

  QZ_tag_t gone = w;
  if (QZ_FACE_delete(1, &gone, QZ_FACE_heal_grow_c, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, nullptr) !=
      QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // The edge now bounding the other face where W was: one of its edges with a face that was
  // round W, on the old edge's line (parallel, and through its start, both within 1e-8).
  for (int e : EdgesOf(other)) {
    TAG_LIST faces;
    TWVector3 d;
    TWPoint3 s, t;
    if (!query_topology(e, TWFaceClass, &faces) || !EdgeRunDirection(e, &d) || !TWSMGetEdgeVertexPoints(e, &s, &t))
      continue;
    // With d of unit length, the cross product's length is the distance from the old start to this
    // edge's line: offset (3, 4, 0) and d (1, 0, 0) give 4. The absolute dot product accepts an
    // edge running the other way.
    const TWVector3 offset = TWMathPointDifference(start, s);
    if (1.0 - std::fabs(TWDot(d, run)) > tw::kDotTolerance ||
        TWMathLength(TWCross(offset, d)) > tw::kLinearTolerance)
      continue;
    const std::vector<int> fs = faces.to_vector();
    // The other face borders W and so is in the set itself; it must be left out, or every edge on
    // the line would match.
    if (std::any_of(fs.begin(), fs.end(), [&](int f) { return f != other && around.count(f); })) {
      *edge = e;
      return TW_OK;
    }
  }
  return TW_OK;
}
