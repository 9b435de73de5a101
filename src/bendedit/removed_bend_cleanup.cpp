// The tidy-up of the plain face left where a bend region was removed: coplanar pieces merged into
// it and its split edges along the sheet joined again, so that a bend can be rebuilt on it.
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/pending.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/sm_queries.h"

namespace {

using tw::kLinearTolerance;
// The face check: at most five faults, and the checks asked for as the kernel's tokens.
constexpr QZ_FACE_check_o_t kFaceCheck{2, 5, {18284, 18291, 18303, 18311, 18321, 18331, 23651, 23661}};

bool Plain(int face) { return !TWSMHasSMFaceAttribute(face, nullptr) && !TWSMHasSMBendAttribute(face, nullptr); }

bool HasRipRelief(int face) {
  const int def = TWGetSMRipReliefAttributeDef();
  QZ_tag_t attribute = 0;
  return def && QZ_ENTITY_ask_first_attrib(face, def, &attribute) == QZ_ERROR_no_errors && attribute;
}

bool IsLine(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t k = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == QZ_ERROR_no_errors && curve &&
         QZ_ENTITY_ask_class(curve, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_line;
}

bool Ends(int edge, TWPoint3 *a, TWPoint3 *b) {
  double p[6];
  if (TWSMGetEdgeEndPoints(edge, p) != 1) return false;
  *a = TWPointFrom(p);
  *b = TWPointFrom(p + 3);
  return true;
}

bool TouchesBend(int face) {
  for (int e : TWTopologyOf(face, TWEdgeClass))
    if (const int n = TWSMGetOtherFaceOfEdge(e, face); n && TWSMHasSMBendAttribute(n, nullptr)) return true;
  return false;
}

// Deletes the straight common edge of X and g together with g, keeping X (*merged set). 0, the
// common edge search's code, or 0x80004005; *noFin when the edge has no fin on g.
int MergeInto(int X, int g, bool *noFin, bool *merged = nullptr) {
  int common = 0;
  const int status = TWSMFindCommonEdgeOfFaces(X, g, &common);
  if (status < 0) return status;
  if (!common || !IsLine(common)) return status;
  int fin = 0;
  if (!TWSMFindEdgeFinOnFace(common, g, &fin)) {
    *noFin = true;
    return status;
  }
  QZ_logical_t positive = QZ_LOGICAL_false;
  if (QZ_FIN_is_positive(fin, &positive) || QZ_EDGE_euler_delete_with_face(common, positive)) return TW_E_FAIL;
  if (merged) *merged = true;
  return status;
}

// Merges into X each plain neighbour in its plane across a straight common edge. 0, the common
// edge search's negative code, or 0x80004005; *stop is set when a common edge has no fin on the
// neighbour, which ends the whole tidy-up with the search's result.
int MergeCoplanarNeighbours(int X, const TWVector3 &nX, bool *stop) {
  TAG_LIST neighbours;
  for (int e : TWTopologyOf(X, TWEdgeClass)) neighbours.add(TWSMGetOtherFaceOfEdge(e, X));
  int status = TW_OK;
  for (int g : neighbours.to_vector()) {
    TWVector3 n;
    if (!Plain(g) || TWSMIsSTSMBendReliefEntity(g, 0) || HasRipRelief(g) || !TWGetFaceUnitNormal(g, &n) ||
        // Normals and directions count as the same within this.
        std::fabs(1 - TWDot(n, nX)) >= tw::kLinearTolerance || TouchesBend(g))
      continue;
    bool noFin = false;
    status = MergeInto(X, g, &noFin);
    if (status < 0) return status;
    if (noFin) {
      *stop = true;
      return status;
    }
  }
  return status;
}

// The edge of the two that is still alive after they were merged at a vertex.
int Survivor(int a, int b) {
  QZ_class_t k = 0;
  return QZ_ENTITY_ask_class(a, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_edge ? a : b;
}

// Joins the edge with the edges on X that continue it along e, each joint under one fresh line;
// with removeStray a stray edge at the joint goes first.
int JoinCollinearEdges(int edge, int X, const TWVector3 &e, bool removeStray = true) {
  for (bool joined = true; joined;) {
    joined = false;
    std::array<QZ_tag_t, 2> ends{};
    if (QZ_EDGE_ask_vertices(edge, ends.data())) return TW_E_FAIL;
    for (QZ_tag_t end : ends) {
      for (int g : TWTopologyOf(end, TWEdgeClass)) {
        TWPoint3 g0, g1;
        if (g == edge || !TWSMIsFaceOfEdge(g, X) || !Ends(g, &g0, &g1) || TWDistance(g0, g1) <= kLinearTolerance ||
            std::fabs(1 - std::fabs(TWDot(TWUnitVector(g1 - g0), e))) >= tw::kLinearTolerance)
          continue;
        int V = 0;
        if (!TWFindVertexSharedByEdges(edge, g, &V) || !V) return TW_E_FAIL;
        const std::vector<int> atV = TWTopologyOf(V, TWEdgeClass);
        if (removeStray && atV.size() == 3)
          for (int third : atV) {
            if (third == edge || third == g || TWTopologyOf(third, TWFaceClass).size() != 1) continue;
            std::array<QZ_tag_t, 2> stray{};
            if (QZ_EDGE_ask_vertices(third, stray.data()) ||
                QZ_VERTEX_euler_delete(stray[0] == static_cast<QZ_tag_t>(V) ? stray[1] : stray[0]))
              return TW_E_FAIL;
          }
        if (QZ_VERTEX_euler_merge_edges(V)) return TW_E_FAIL;
        edge = Survivor(edge, g);
        TWPoint3 a, b;
        if (!Ends(edge, &a, &b) || TWDistance(a, b) <= kLinearTolerance) return TW_E_FAIL;
        QZ_LINE_sf_t sf{};
        sf.basis_set.location = TWToKernel(a);
        sf.basis_set.axis = TWToKernel(TWUnitVector(b - a));
        CTWScratchEntity line;
        const QZ_tag_t joint = edge;
        if (QZ_LINE_create(&sf, line.Out()) || QZ_TOPOL_detach_geom(1, &joint) ||
            QZ_EDGE_attach_curves(1, &joint, line.InPlace()))
          return TW_E_FAIL;
        line.Release();  // the edge holds it
        joined = true;
        break;
      }
      if (joined) break;
    }
  }
  return TW_OK;
}

// Checks X; edges it reports as faulty get the precision their geometry needs.
int CheckFace(int X) {
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(X, &kFaceCheck, faults.count_out(), faults.out())) return TW_E_FAIL;
  if (faults.count() == 0 || faults[0].state != QZ_check_state_bad_edge_c) return TW_OK;
  for (const QZ_check_fault_t &f : faults)
    for (QZ_tag_t entity : {f.entity_1, f.entity_2}) {
      QZ_class_t k = 0;
      int state = 0;
      if (entity && QZ_ENTITY_ask_class(entity, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_edge &&
          QZ_EDGE_reset_precision(entity, &state))
        return TW_E_FAIL;
    }
  return TW_OK;
}

}  // namespace

int TWSMCleanUpEdgesAtRemovedBend(int *edgeIn) {
  if (!edgeIn) return TW_E_FAIL;
  const int E = *edgeIn;
  TWPoint3 s, t;
  const std::vector<int> faces = TWTopologyOf(E, TWFaceClass);
  if (faces.size() != 2 || !Ends(E, &s, &t) || TWDistance(s, t) <= kLinearTolerance) return TW_E_FAIL;
  const int X = Plain(faces[0]) ? faces[0] : faces[1];
  if (!Plain(X)) return TW_E_FAIL;
  int twin = 0;
  if (const int found = TWSMFindCorrespondingEdgeOnOtherLayer(E, &twin); found < 0) return found;
  TWVector3 nX;
  if (!TWGetFaceUnitNormal(X, &nX)) return TW_E_FAIL;
  bool stop = false;
  const int merged = MergeCoplanarNeighbours(X, nX, &stop);
  if (merged != TW_OK || stop) return merged;
  const TWVector3 e = TWUnitVector(t - s);
  for (int edge : {E, twin})
    if (edge)
      if (const int joined = JoinCollinearEdges(edge, X, e); joined != TW_OK) return joined;
  return CheckFace(X);
}

int TWSMMergeReliefFacesOfFourSidedFace(int face) {
  const std::vector<int> edges = TWTopologyOf(face, TWEdgeClass);
  if (edges.size() != 4) return TW_OK;
  std::vector<int> junctions;
  for (int e : edges)
    if (const int n = TWSMGetOtherFaceOfEdge(e, face); n && TWSMHasSMFaceAttribute(n, nullptr) && junctions.size() < 2)
      junctions.push_back(e);
  if (junctions.empty()) return TW_OK;
  TWPoint3 a, b;
  if (!Ends(junctions[0], &a, &b) || TWDistance(a, b) <= kLinearTolerance) return TW_E_FAIL;
  const TWVector3 d = TWUnitVector(b - a);
  TWVector3 nFace;
  if (!TWGetFaceUnitNormal(face, &nFace)) return TW_E_FAIL;
  TAG_LIST neighbours;
  for (int e : edges) neighbours.add(TWSMGetOtherFaceOfEdge(e, face));
  bool merged = false;
  for (int g : neighbours.to_vector()) {
    // Only a relief piece in the face's own plane, continuing it along E0, can become part of it:
    // one square to it (facing along E0) would leave the merged face off its surface.
    TWVector3 n;
    if (!TWSMIsSTSMBendReliefEntity(g, 0) || !TWGetFaceUnitNormal(g, &n) ||
        std::fabs(1 - TWDot(n, nFace)) >= tw::kLinearTolerance)
      continue;
    bool noFin = false;
    if (MergeInto(face, g, &noFin, &merged) < 0) return TW_E_FAIL;
  }
  if (!merged) return TW_OK;
  CTWCurrentPartition partition;
  if (partition.SwitchTo(face)) return TW_E_FAIL;
  for (int e : junctions)
    if (JoinCollinearEdges(e, face, d, false) != TW_OK) return TW_E_FAIL;
  return TW_OK;
}
