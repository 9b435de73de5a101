/*
 * Helper steps that work on kernel bodies while a bend or flange is being built. Faces are found
 * again through marker attributes and layer numbers stored on the body, so the bend attribute step
 * depends on earlier steps having placed them. It evens out the layer numbers before it places the
 * attributes, because the placement takes a single layer number. The end cap step swaps one body
 * for another and carries the face names over before the old one goes. Statuses differ by
 * function: some return an error code, some a bool, and some return quietly.
 */
#include "flange/flange_builder_helpers.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sync_attributes.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

constexpr int kEndCapEdges = 10;
constexpr int kEndCapFaces = 3;

// A failed query and a body without faces both give an empty vector, so callers test for
// emptiness. The tags are copied so that they outlive the local kernel array.
std::vector<int> Faces(int body) {
  int n = 0;
  TWKernelArray<QZ_tag_t> tags;
  std::vector<int> out;
  if (QZ_BODY_ask_faces(body, &n, tags.out()) == 0) out.assign(tags.get(), tags.get() + n);
  return out;
}

// The first face of the body carrying the marker; 0 when none, false when the search failed.
bool FirstMarked(int body, int marker, int *face) {
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(body, marker, &found) != TW_OK) return false;
  found.reset();
  *face = found.next();
  return true;
}

double CylinderRadius(int face) {
  double r = 0.0;
  return TWSMGetCylinderFaceRadius(face, &r) == TW_OK ? r : 0.0;
}

}  // namespace

void TWSMReleaseNoMergeEdgesAtTool(int body, int tool) {
  QZ_tag_t noMerge = 0;
  // Without the attribute definition no edge can carry the mark, so there is nothing to release.
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &noMerge) || !noMerge) return;
  const std::vector<int> bodyFaces = Faces(body), toolFaces = Faces(tool);
  if (bodyFaces.empty() || toolFaces.empty()) return;
  QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_true, QZ_LOGICAL_true, {0, 0, 0, 0}};
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  if (TW_QZ_TOPOL_clash(static_cast<int>(bodyFaces.size()), bodyFaces.data(), static_cast<int>(toolFaces.size()),
                        toolFaces.data(), &options, &n, clashes.out()))
    return;
  for (int i = 0; i < n; ++i) {
    // The body's faces went in as the first set, so topol_1 is read as the body's side of the
    // clash. Clashes reported on anything but an edge are passed over.
    const int edge = clashes[i].topol_1;
    if (!TWIsEntityOfClass(edge, QZ_CLASS_edge)) continue;
    int nFaces = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(edge, &nFaces, faces.out())) break;
    // Bend walls keep their marks: merging there would join the bend to its neighbours.
    const bool bendWall = nFaces == 2 && TWSMIsBendThicknessFace(faces[0]) && TWSMIsBendThicknessFace(faces[1]);
    int deleted = 0;
    // An edge with one face, or with more than two, keeps its mark. A failed deletion ends the
    // loop, and the marks already removed stay removed.
    if (nFaces == 2 && !bendWall && QZ_ENTITY_delete_attribs(edge, noMerge, &deleted)) break;
  }
}

bool TWSMHasNoOtherAdjacentBend(int face, int excluded1, int excluded2) {
  if (!face) return false;
  TAG_LIST adjacent;
  // A failed query also answers false, so true means that neighbours were found and examined.
  if (!query_topology(face, TWFaceClass, &adjacent) || adjacent.count() == 0) return false;
  adjacent.reset();
  for (int f = adjacent.next(); f; f = adjacent.next())
    if (f != excluded1 && f != excluded2 && TWSMHasSMBendAttribute(f, nullptr)) return false;
  return true;
}

void TWSMFindAdjacentNonThicknessFace(int faceA, int faceB, int *out) {
  *out = 0;
  if (!faceA || !faceB) return;
  TAG_LIST edges;
  if (!query_topology(faceB, TWEdgeClass, &edges)) return;
  edges.reset();
  for (int e = edges.next(); e && !*out; e = edges.next()) {
    int nFins = 0;
    TWKernelArray<QZ_tag_t> fins;
    // An edge whose fins cannot be read is skipped and the search goes on. The fins lead to the
    // faces on both sides, and since one of these is normally B itself, both are tested.
    if (QZ_EDGE_ask_fins(e, &nFins, fins.out())) continue;
    for (int i = 0; nFins == 2 && i < 2 && !*out; ++i) {
      QZ_tag_t face = 0;
      if (QZ_FIN_ask_face(fins[i], &face)) continue;
      if (face != faceA && face != faceB && !TWSMIsThicknessFace(face)) *out = face;
    }
  }
}

// The comparison is strict, so equal radii give 2. With radius 5 on face 1 and 3 on face 2 the
// result is 1; a plane as face 2 against a cylinder also gives 1, because 0 is less than its
// radius.
void TWSMCompareBendRadii(int face1, int face2, int *out) { *out = CylinderRadius(face2) < CylinderRadius(face1) ? 1 : 2; }

void TWSMSortFacesByLayer(TAG_LIST *faces, int *flat1, int *flat2, int *bend1, int *bend2) {
  *flat1 = *flat2 = *bend1 = *bend2 = 0;
  if (!faces) return;
  faces->reset();
  for (int f = faces->next(); f; f = faces->next()) {
    int layer = 0;
    // Any non-zero status skips the face, not just a negative one. A layer other than 1 or 2
    // matches neither test below and leaves the outputs alone.
    if (TWSMGetSMLayer(f, &layer) != 0) continue;
    const bool bend = TWSMHasSMBendAttribute(f, nullptr) != 0;
    if (layer == 1) *(bend ? bend1 : flat1) = f;
    if (layer == 2) *(bend ? bend2 : flat2) = f;
  }
}

int TWSMPlaceFlangeBendAttributes(int body, double neutralFactor, TWTmat baseTmat, double bendAngle) {
  int base = 0, cap = 0, fill1 = 0;
  TAG_LIST fill2;
  // The base face must exist because its layer number decides the numbering of the whole bend.
  if (!FirstMarked(body, kTWSMBendBaseFaceMarker, &base) || !base) return TW_E_FAIL;
  // Here only a failed search is an error. A cap or first fill face that is not there stays 0 and
  // is handed on as 0 to the placement.
  if (!FirstMarked(body, kTWSMBendCapFaceMarker, &cap) || !FirstMarked(body, kTWSMFillLayerMarker1, &fill1))
    return TW_E_FAIL;
  if (KrMSMFindAttributeWithThisId(body, kTWSMFillLayerMarker2, &fill2) != TW_OK || fill2.valid_count() == 0)
    return TW_E_FAIL;

  int r = 0;
  if (TWSMGetSMLayer(base, &r) < 0 || r < 0) return TW_E_FAIL;
  if (cap) {
    int s = 0;
    if (TWSMGetSMLayer(cap, &s) < 0 || s < 0) return TW_E_FAIL;
    // With the base on layer 1 and the cap on layer 2, the faces of the cap's other layer are set
    // to 2 and the cap to 1. The other faces are collected before any number changes, since the
    // lookup starts from the cap's present layer.
    if (s != r) {
      // The flange was paired on its own; its layers are renumbered to run on from the base.
      TAG_LIST others;
      if (!TWSMGetOtherLayerFaces(cap, &others).Success()) return TW_E_FAIL;
      others.reset();
      for (int f = others.next(); f; f = others.next())
        if (TWSMSetSMLayer(f, s, 1) < 0) return TW_E_FAIL;
      if (TWSMSetSMLayer(cap, r, 1) < 0) return TW_E_FAIL;
    }
  }
  // The placement takes one second-layer fill face, the first in the list; the count check above
  // ensures there is one.
  fill2.reset();
  const int result =
      TWSMPlaceSMBendAttributesOnBendPair(base, cap, fill2.next(), fill1, neutralFactor, &baseTmat, bendAngle, r, 0);
  // Negative results are folded into one failure code, while zero and positive results reach the
  // caller unchanged.
  return result < 0 ? TW_E_FAIL : result;
}

int TWSMThickenSheetEndCap(int *endCap, int featureType, unsigned computeVersion) {
  int type = 0;
  // A null pointer or a body that is not a sheet counts as done, so a cap that is already solid
  // passes through unchanged.
  if (!endCap || QZ_BODY_ask_type(*endCap, &type) || type != QZ_BODY_type_sheet_c) return 0;
  int nEdges = 0;
  TWKernelArray<QZ_tag_t> edgeArray;
  if (QZ_BODY_ask_edges(*endCap, &nEdges, edgeArray.out())) return 0;
  const std::vector<int> edges(edgeArray.get(), edgeArray.get() + nEdges);
  const std::vector<int> oldFaces = Faces(*endCap);
  if (nEdges != kEndCapEdges || oldFaces.size() != kEndCapFaces) return 1;

  int F = 0;
  for (int e : edges) {
    TWSMEdgeCurve g;
    if (TWSMAskEdgeCurve(e, &g)) return 0;
    // Only the first circular edge decides. If it borders exactly one face, that face is the one
    // to thicken; otherwise F stays 0 and the sheet is reported as not of the expected shape.
    if (g.klass != QZ_CLASS_circle) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(e, &n, faces.out())) return 0;
    if (n == 1) F = faces[0];
    break;
  }
  double normal[3];
  if (!F || !TWGetFaceNormalAtPoint(F, nullptr, normal)) return 1;

  double h = 0.0;
  for (int e : edges) {
    // The height is read from an edge that does not border F and runs parallel to its normal, in
    // either sense. For normal (0,0,1) and an edge from (0,0,0) to (0,0,2) the dot product is 1,
    // so h becomes 2.
    if (TWSMIsFaceOfEdge(e, F)) continue;
    TWSMEdgeCurve g;
    if (TWSMAskEdgeCurve(e, &g)) return 0;
    const double run[3] = {g.ends[1].coord[0] - g.ends[0].coord[0], g.ends[1].coord[1] - g.ends[0].coord[1],
                           g.ends[1].coord[2] - g.ends[0].coord[2]};
    double u[3];
    TWNormaliseVector(u, run);
    if (std::fabs(1.0 - std::fabs(u[0] * normal[0] + u[1] * normal[1] + u[2] * normal[2])) < tw::kLinearTolerance) {
      h = TWVectorLength(run);
      break;
    }
  }

  CTWScratchBody solid;
  const QZ_tag_t face = F;
  if (QZ_FACE_make_sheet_body(1, &face, solid.Out())) return 0;
  const int version = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  // The height goes into one thickness argument and the other is 0, so the plate grows from one
  // side of the face only.
  if (TW_QZ_BODY_thicken_simple_by_version(solid.Get(), tw::kPointTolerance + h, 0.0, tw::kLinearTolerance, 0, version))
    return 0;
  // Names are copied while both bodies exist. Each old face is tried against each new one, so one
  // old name can reach several coplanar faces.
  for (int oldFace : oldFaces)
    for (int newFace : Faces(solid.Get()))
      if (TWSMArePlanarFacesCoplanar(oldFace, newFace)) KrMMNKRCopyMonikerAttribsFromEntityToEntity(oldFace, newFace, 0);
  // This takes over the old tag before *endCap is overwritten; the other way round the old sheet
  // would be lost and the new solid deleted.
  const CTWScratchBody thinCap(*endCap);  // the thickened cap takes its place
  *endCap = solid.Release();
  return 0;
}

int KrMNameSweptLateralFaces(int owner, int b, int, int, int, int count, const int *faces, const int *edges,
                             const char *flags) {
  // A naming failure returns before the design-model attributes are transferred. With a count of 0
  // the naming is skipped.
  if (count > 0 && KrMSetLateralFaceAttributes(owner, count, faces, edges, b) != 0) return TW_E_FAIL;
  if (flags && (static_cast<unsigned char>(flags[0]) & kTWSweepFlagTransferDM))
    TWTransferDMFaceAttributes(count, faces, edges);
  return TW_OK;
}

bool TWIsVertexAtWireEndWithSegId(int vertex, int *segmentId) {
  // *segmentId is not written in this case, so the caller must give it a value beforehand.
  if (!vertex) return true;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  // A vertex inside the wire joins two edges and fails this test.
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), senses.out()) || n != 1) return false;
  int found = 0;
  return KrMGetEdgeSegmentId(edges[0], segmentId, 1, &found) == 0 && found == 1;
}
