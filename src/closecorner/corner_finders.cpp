/*
 * Finds the edges, vertices, side faces and bends that make up a sheet-metal corner by stepping
 * between neighbouring faces, edges and vertices, and closes recorded corners again. The two-bend
 * and three-bend finders start from a pair of faces, take them off the inner layer, look for the
 * faces that link them and end at one corner edge; the pairwise search tries both finders in turn.
 * Reclosing pairs bend faces by their ids, removes their records and hands the edge from the
 * two-bend finder to the close-corner driver. Some out parameters are written before a later step
 * can fail, so callers go by the status.
 */
#include "closecorner/corner_finders.h"

#include <qz/qz.h>

#include <set>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/close_corner_attribute.h"
#include "moniker/sm_attribute_defs.h"
#include "kernelaccess/entity_class.h"
#include "sheetmetal/sm_id_array.h"

using namespace twcc;

namespace {

constexpr int kInnerLayerBit = 0x2;
constexpr unsigned kRecloseVersion = 6;

// A face whose properties cannot be read counts as not being on the inner layer.
bool OnInnerLayer(int face) {
  int props = 0;
  return TWSMGetSMProps(face, &props) == 0 && (props & kInnerLayerBit);
}

// Turns a negative status into 0, so callers need only one test for a face without a counterpart.
int OtherLayer(int face) {
  int other = 0;
  return TWSMFindCorrespondingFaceOnOtherLayer(face, &other) < 0 ? 0 : other;
}

// A face is not its own neighbour here; the corner-face walk below relies on that when it compares
// faces with d.
bool Adjacent(int f, int g) { return f != g && TWSMIsFaceOfEntity(f, g); }

bool IsBendFace(int face, bool deformToo) {
  return TWSMHasSMBendAttribute(face, nullptr) || (deformToo && TWSMHasSMDeformBendAttribute(face, nullptr));
}

// The corner edge at the vertex: a linear edge off F from a vertex on F to one on F' (either order).
int EdgeBetweenLayers(const TAG_LIST &edges, int f, int fTwin, bool farPair) {
  for (int i = 0; i < edges.count(); ++i) {
    const int e = edges[i];
    // Edges lying on F are passed over, so the edge returned leaves F instead of bounding it.
    if (!e || TWSMIsFaceOfEdge(e, f) || !TWVYIsLinearEdge(e)) continue;
    int ends[2] = {0, 0};
    // With farPair the two ends are those of the edge joined with its collinear continuation,
    // which matches a corner edge split into pieces. The edge returned is still e, the piece that
    // was passed in.
    if (farPair) {
      int continuation = 0;
      if (!TWSMFindCollinearEdgeContinuation(e, &continuation, ends)) continue;
    } else if (!EdgeVertices(e, ends)) {
      continue;
    }
    const auto on = [](int v, int face) { return TWSMEntityHasFace(v, face) != 0; };
    if ((on(ends[0], f) && on(ends[1], fTwin)) || (on(ends[0], fTwin) && on(ends[1], f))) return e;
  }
  return 0;
}

}  // namespace

int TWSMFindCornerEdgeOf2BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges) {
  int a = faceA;
  if (OnInnerLayer(a)) a = OtherLayer(a);
  const int bTwin = OtherLayer(faceB);
  const int bOuter = OnInnerLayer(faceB) ? bTwin : faceB;
  // bInner is 0 when faceB is already the outer face and has no counterpart; the search below then
  // tests the outer face alone.
  const int bInner = bOuter == faceB ? bTwin : faceB;
  if (!a || !bOuter || a == bOuter) return TW_E_FAIL;
  TAG_LIST around = Related(a, TWFaceClass);
  int f = 0, matched = 0;
  for (int i = 0; i < around.count() && !f; ++i) {
    const int g = around[i];
    if (!g) continue;
    // Remembers which layer of B the linking face touches, because the corner vertex has to be
    // sought on that same face.
    if (Adjacent(g, bOuter)) f = g, matched = bOuter;
    else if (bInner && Adjacent(g, bInner)) f = g, matched = bInner;
  }
  if (!f || !TWSMHasSMFaceAttribute(f, nullptr)) return TW_E_FAIL;
  const int fTwin = OtherLayer(f);
  int vertex = 0;
  if (!fTwin || TWSMFindCornerVertexOfFaces(f, a, matched, &vertex) != 0) return TW_E_FAIL;
  *cornerEdge = 0;
  const TAG_LIST edges = Related(vertex, TWEdgeClass);
  // An edge that spans the layers by itself is preferred; collinear pieces are tried only when
  // there is none.
  int edge = EdgeBetweenLayers(edges, f, fTwin, false);
  if (!edge) edge = EdgeBetweenLayers(edges, f, fTwin, true);
  if (!edge) return TW_E_FAIL;
  *cornerEdge = edge;
  CCloseCornerControl_2 control;
  control.CornerEdge = edge;
  // The corner edge has already been handed out here, so a failure from this point on returns an
  // error with *cornerEdge set.
  if (control.CCloseCornerControl_2::SetupDataMemberThroughCornerEdge() < 0) return TW_E_FAIL;
  if (!sideEdges) return 0;
  // For each bend, takes those edges of its end faces that also lie on the bend or on its
  // other-layer face, so both layers contribute side edges.
  for (const auto &[bend, ends] : {std::pair<int, const TAG_LIST *>{control.BendA, &control.BendEndFacesA},
                                   {control.BendB, &control.BendEndFacesB}}) {
    const int twin = OtherLayer(bend);
    if (!twin) return TW_E_FAIL;
    for (int i = 0; i < ends->count(); ++i) {
      if (!(*ends)[i]) continue;
      TAG_LIST faceEdges = Related((*ends)[i], TWEdgeClass);
      for (int k = 0; k < faceEdges.count(); ++k)
        if (faceEdges[k] && (TWSMIsFaceOfEdge(faceEdges[k], bend) || TWSMIsFaceOfEdge(faceEdges[k], twin)))
          sideEdges->add(faceEdges[k]);
    }
  }
  return 0;
}

// Looks for a chain a, d, e, h, b in which each face touches the next: d and h carry the
// sheet-metal face attribute and e is the bend between them. The corner edge is then sought where
// the middle bend meets a neighbour that reaches both outer bend lines.
int TWSMFindCornerEdgeOf3BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges) {
  const int a = OnInnerLayer(faceA) ? OtherLayer(faceA) : faceA;
  const int b = OnInnerLayer(faceB) ? OtherLayer(faceB) : faceB;
  TAG_LIST aroundA, aroundB;
  if (!a || !b || a == b || !Related(a, TWFaceClass, &aroundA) || !Related(b, TWFaceClass, &aroundB)) return TW_E_FAIL;
  for (int i = 0; i < aroundA.count(); ++i) {
    const int d = aroundA[i];
    if (!d || !TWSMHasSMFaceAttribute(d, nullptr)) continue;
    TAG_LIST aroundD = Related(d, TWFaceClass);
    for (int j = 0; j < aroundD.count(); ++j) {
      const int e = aroundD[j];
      if (!e || e == a || e == b || !IsBendFace(e, true)) continue;
      for (int k = 0; k < aroundB.count(); ++k) {
        const int h = aroundB[k];
        if (!h || h == d || !TWSMHasSMFaceAttribute(h, nullptr) || !Adjacent(h, e)) continue;
        int edgeDA = 0, edgeHB = 0;
        // The first chain that fits decides the result: every path from here on returns, and no
        // further chain is tried after a failure.
        if (const int status = TWSMFindCommonEdgeOfFaces(d, a, &edgeDA)) return status;
        if (const int status = TWSMFindCommonEdgeOfFaces(h, b, &edgeHB)) return status;
        if (TWSMAreLinearEdgesParallel(edgeDA, edgeHB)) return TW_E_FAIL;
        TWPoint3 p[4];
        if (!TWSMGetEdgeVertexPoints(edgeDA, &p[0], &p[1]) || !TWSMGetEdgeVertexPoints(edgeHB, &p[2], &p[3]))
          return TW_E_FAIL;
        // True for a face whose surface contains at least one end of the edge between d and a and
        // at least one end of the edge between h and b.
        const auto holdsBoth = [&](int face) {
          const auto on = [&](const TWPoint3 &q) { return TWSMIsPointOnFaceSurface(q.x, q.y, q.z, face) != 0; };
          return (on(p[0]) || on(p[1])) && (on(p[2]) || on(p[3]));
        };
        TWSMID id{};
        TAG_LIST same;
        const int body = BodyOf(e);
        if (TWSMGetSMID(e, &id) < 0 || !TWSMConvertIDtoFace(body, id, &same)) return TW_E_FAIL;
        int l = e;
        // Several faces of the body can share the bend's id, as when a bend is split. The one that
        // reaches both edges is then taken; with a single face, e itself is kept.
        if (same.valid_count() > 1) {
          l = 0;
          for (int m = 0; m < same.count() && !l; ++m)
            if (same[m] && holdsBoth(same[m])) l = same[m];
          if (!l) return TW_E_FAIL;
        }
        int o = 0;
        TAG_LIST aroundL = Related(l, TWFaceClass);
        for (int m = 0; m < aroundL.count() && !o; ++m)
          if (aroundL[m] && holdsBoth(aroundL[m])) o = aroundL[m];
        int edge = 0;
        if (!o || TWSMFindCommonEdgeOfFaces(l, o, &edge)) return TW_E_FAIL;
        *cornerEdge = edge;
        int bends[2] = {0, 0};
        // The bends are not used afterwards; the call serves as a check that the edge found really
        // leads to bends.
        if (TWSMFindBendsFromCornerEdge(edge, bends) < 0) return TW_E_FAIL;
        if (!sideEdges) return 0;
        for (const TAG_LIST *around : {&aroundA, &aroundB}) {
          const int flange = around == &aroundA ? a : b;
          for (int m = 0; m < around->count(); ++m) {
            const int g = (*around)[m];
            // Only thickness faces that touch both the flange and o count as sides of this corner.
            if (!g || TWSMIsSheetMetalFace(g) || !Adjacent(g, o)) continue;
            TAG_LIST common;
            if (!TWSMGetCommonEdgesOfFaces(g, flange, &common)) return TW_E_FAIL;
            for (int c = 0; c < common.count(); ++c) {
              if (!common[c]) continue;
              sideEdges->add(common[c]);
              int twin = 0;
              // A side edge without a counterpart on the other layer is added alone and is not an
              // error.
              if (TWSMFindCorrespondingEdgeOnOtherLayer(common[c], &twin) == 0 && twin) sideEdges->add(twin);
            }
          }
        }
        return 0;
      }
    }
  }
  return TW_E_FAIL;
}

int TWSMFindCurvedCornerVertices(int cornerEdge, int vertices[2]) {
  int bends[2] = {0, 0};
  if (TWSMFindBendsFromCurvedCornerEdge(cornerEdge, bends) < 0 || !bends[0] || !bends[1]) return TW_E_FAIL;
  TAG_LIST faces = Related(cornerEdge, TWFaceClass);
  int p = 0;
  // Takes the first planar thickness face at the edge; the vertices are then read from this face
  // and not from the edge.
  for (int i = 0; i < faces.count() && !p; ++i)
    if (faces[i] && !TWSMIsSheetMetalFace(faces[i]) && TWVYIsPlanar(faces[i])) p = faces[i];
  TAG_LIST corners;
  if (!p || !Related(p, TWVertexClass, &corners)) return TW_E_FAIL;
  for (int i = 0; i < corners.count(); ++i) {
    const int v = corners[i];
    if (!v) continue;
    // An entry is written only when a vertex lies on that bend, so the caller sets both to 0
    // beforehand to tell a missing one. A vertex on both bends counts for the first.
    if (TWSMEntityHasFace(v, bends[0])) vertices[0] = v;
    else if (TWSMEntityHasFace(v, bends[1])) vertices[1] = v;
  }
  return 0;
}

namespace {

// Each step handles one sheet face: it adds the thickness face d next to the current corner face,
// then any that continue it round a curve, and moves on to the next sheet face. The visited set
// ends the walk with 0 when it comes back to a sheet face already handled.
int CollectCurvedCornerFaces(int previous, int sheetFace, int cornerFace, TAG_LIST *faces, std::set<int> *visited) {
  if (!visited->insert(sheetFace).second) return 0;
  TAG_LIST around = Related(sheetFace, TWFaceClass);
  int d = 0;
  for (int i = 0; i < around.count() && !d; ++i)
    if (around[i] && !TWSMIsSheetMetalFace(around[i]) && Adjacent(around[i], cornerFace)) d = around[i];
  if (!d) return TW_E_FAIL;
  faces->add(d);
  int next = 0;
  for (int i = 0; i < around.count(); ++i) {
    const int g = around[i];
    if (!g) continue;
    if (TWSMIsSheetMetalFace(g)) {
      if (g == previous) continue;
      TAG_LIST n = Related(g, TWFaceClass);
      // The thickness face sought must be a neighbour of d; d itself does not qualify, so a sheet
      // face that shares only d is not the next one.
      for (int k = 0; k < n.count(); ++k)
        if (n[k] && !TWSMIsSheetMetalFace(n[k]) && Adjacent(n[k], d)) {
          next = g;
          break;
        }
    } else if (Adjacent(g, d)) {
      int common = 0;
      if (TWSMFindCommonEdgeOfFaces(g, sheetFace, &common)) return TW_E_FAIL;
      // A non-linear common edge means the side carries on round a curve. d moves to that face, so
      // the neighbours still to come in this loop are compared with the new d.
      if (!TWVYIsLinearEdge(common) && faces->find(g) < 0) {
        faces->add(g);
        d = g;
      }
    }
  }
  // The current sheet face becomes the previous one, which keeps the walk from turning straight
  // back.
  return next ? CollectCurvedCornerFaces(sheetFace, next, d, faces, visited) : 0;
}

}  // namespace

int TWSMCollectCurvedCornerFaces(int previous, int sheetFace, int cornerFace, TAG_LIST *faces) {
  std::set<int> visited;
  return CollectCurvedCornerFaces(previous, sheetFace, cornerFace, faces, &visited);
}

int TWSMFindCornerVertexWithMoldEdges(int entity, int reference, int *vertex) {
  TAG_LIST vertices = Related(entity, TWVertexClass);
  int kept[2] = {0, 0}, n = 0;
  // Stops at the second vertex that qualifies; later ones are not considered.
  for (int i = 0; i < vertices.count() && n < 2; ++i) {
    if (!vertices[i]) continue;
    TAG_LIST edges = Related(vertices[i], TWEdgeClass);
    int molds = 0;
    for (int k = 0; k < edges.count(); ++k) molds += edges[k] && TWSMIsMoldEdge(edges[k]) ? 1 : 0;
    if (molds > 1) kept[n++] = vertices[i];
  }
  if (n == 0) return TW_E_FAIL;
  // The reference matters only when there are two candidates. At equal distances, say 2.0 and 2.0,
  // the strict comparison below picks the second.
  if (n == 1) {
    *vertex = kept[0];
    return 0;
  }
  double d0 = 0, d1 = 0;
  if (!TWSMGetDistanceBetweenEntities(kept[0], reference, &d0) || !TWSMGetDistanceBetweenEntities(kept[1], reference, &d1))
    return TW_E_FAIL;
  *vertex = d0 < d1 ? kept[0] : kept[1];
  return 0;
}

int TWSMFindBendsAtEdgeEnds(int edge, int bends[2]) {
  int ends[2] = {0, 0};
  if (!EdgeVertices(edge, ends)) return TW_E_FAIL;
  for (int i = 0; i < 2; ++i) {
    TAG_LIST here = Related(ends[i], TWFaceClass), there = Related(ends[1 - i], TWFaceClass);
    // A bend face found at both ends runs along the edge instead of ending it, so it is left out.
    for (int k = 0; k < here.count(); ++k)
      if (here[k] && TWSMHasSMBendAttribute(here[k], nullptr) && there.find(here[k]) < 0) {
        bends[i] = here[k];
        break;
      }
  }
  // Both entries are read here but never cleared in this function, so the caller has to pass them
  // in as 0.
  return bends[0] && bends[1] ? 0 : TW_E_FAIL;
}

// Tries each unordered pair once, so four faces make six pairs. A pair without a corner edge is
// skipped and is not an error.
int TWSMFindCornerEdgesBetweenFaces(TAG_LIST *faces, TAG_LIST *cornerEdges) {
  const std::vector<int> list = faces->to_vector();
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      int edge = 0;
      // The three-bend finder goes first. The edge is cleared before the two-bend attempt and
      // again after it fails, since either finder can fail with an edge already written.
      if ((TWSMFindCornerEdgeOf3BendCorner(list[i], list[j], &edge, nullptr) != 0 || !edge) &&
          (edge = 0, TWSMFindCornerEdgeOf2BendCorner(list[i], list[j], &edge, nullptr) != 0))
        edge = 0;
      if (edge && cornerEdges->find(edge) < 0) cornerEdges->add(edge);
    }
  // Counts the whole list, including edges the caller had put in it before the call.
  return cornerEdges->valid_count() > 0 ? 0 : TW_E_FAIL;
}

namespace {

// The close-corner role a bend face carries as a record of the corner it closes with another.
bool RecordedTreatment(int face, int *treatment) {
  return TWSMHasSMBendAttribute(face, nullptr) && TWSMHasCloseCornerAttribute(face, treatment);
}

}  // namespace

int TWSMRecloseCornersBetweenBendPairs(int body) {
  TAG_LIST faces;
  if (!Related(body, TWFaceClass, &faces)) return TW_E_FAIL;
  double diameter = 0.0;
  // Walks a copy of the face list taken before any corner is closed; closing changes the body,
  // hence the test that the face still exists.
  for (int first : faces.to_vector()) {
    int treatment = 0, attribute = 0;
    if (!first || !TWEntityExists(first) || !RecordedTreatment(first, &treatment)) continue;
    TWSMID own{}, group{}, partnerGroup{};
    if (!TWGetSMBendAttributeTag(first, &attribute) || TWSMFABAttrGetId(&attribute, &own) ||
        TWSMFABAttrGetGroupId(&attribute, &group))
      return TW_E_FAIL;
    TAG_LIST named;
    if (!TWSMConvertIDtoFace(body, group, &named)) return TW_E_FAIL;
    // An id that names no face, or several, does not settle the partner, so the record is left
    // alone.
    if (named.valid_count() != 1) continue;
    const int second = named.to_vector()[0];
    int partnerTreatment = 0, partnerAttribute = 0;
    if (second == first || !RecordedTreatment(second, &partnerTreatment) || partnerTreatment != treatment) continue;
    if (!TWGetSMBendAttributeTag(second, &partnerAttribute) || TWSMFABAttrGetGroupId(&partnerAttribute, &partnerGroup))
      return TW_E_FAIL;
    // The link has to hold both ways: if the first bend has id 5 and group 8, its partner is the
    // face with id 8, and that face's group must be 5.
    if (!TWSMIsSameSMID(&partnerGroup, &own)) continue;
    if (treatment == TWSMCornerCircularRelief) {
      double size = 0.0;
      if (TWSMGetCloseCornerSize(first, &size) == 0) diameter = size;
    }
    int deleted = 0;
    // Both records go before the corner edge is sought, so a pair passed over for want of an edge
    // has lost them too.
    if (QZ_ENTITY_delete_attribs(first, TWGetSMCloseCornerAttributeDef(), &deleted) ||
        QZ_ENTITY_delete_attribs(second, TWGetSMCloseCornerAttributeDef(), &deleted))
      return TW_E_FAIL;
    int edge = 0;
    if (TWSMFindCornerEdgeOf2BendCorner(first, second, &edge, nullptr) != 0 || !edge) continue;
    double thickness = 0.0;
    if (TWSMGetEdgeLength(edge, &thickness)) return TW_E_FAIL;
    TAG_LIST corner;
    corner.add(edge);
    const int status = TWSMCloseCorners(0, body, &corner,
                                        TWSMCloseCornerParams{.ClosureCode = TWSMCornerGap,
                                                              .Thickness = thickness,
                                                              .TreatmentCode = treatment,
                                                              .Diameter = &diameter,
                                                              .BindOwnerId = -1,
                                                              .Version = kRecloseVersion});
    // Only a negative status from the driver ends the loop; zero or a positive one goes on to the
    // next pair.
    if (status < 0) return status;
  }
  return 0;
}
