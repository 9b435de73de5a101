/*
 * Cuts refolded bend plugs to shape and names plug faces, flat and refolded, from faces and edges
 * of the model. TWSMNameFlatBendPlugFaces handles the flat body, guided by the markers set when
 * the outline was built. TWSMRefoldBendPlugs moves the bend body into its folded position and, for
 * each kind-7 edge, cuts the plug off, trims it, unites it again and classifies the edges of the
 * refolded face; then it moves the body back. TWSMNameRefoldedBendPlugFaces relies on vertex marks
 * left by that cut, so it has to run afterwards. Plug edges are recognised throughout by map-curve
 * kinds 6 to 9, and chains of touching edges lead from one part of a plug to another.
 */
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/bend_plugs.h"
#include "closecorner/corner_bind_data.h"
#include "closecorner/pending.h"
#include "closecorner/plug_queries.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/curve_simplify.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/bend_plug_markers.h"
#include "unfold/kernel_transform.h"
#include "unfold/pair_arrays.h"
#include "unfold/refold_sheets.h"
#include "unfold/sheet_thicken.h"

using namespace twplug;

namespace {

// The cutting plane stands this far past the refolded plug's corner, so that the trim never
// meets the plug's own faces edge on.
constexpr double kPlanePush = tw::kMinLengthFactor * tw::kLinearTolerance;
// The section's face-check option, as every section of the library sets it.
constexpr int kSectionCheckToken = 21811;

// Returns 0 both for an edge without the attribute and for a kind that cannot be read, so neither
// passes as a plug edge.
int KindOf(int edge) {
  int kind = 0;
  return TWSMGetMapCurveAttribute(edge, nullptr) && TWSMGetMapCurveKind(edge, &kind) == 0 ? kind : 0;
}

// Kinds 6, 7 and 8 count in either case and kind 9 only on request: 9 gives false without the flag
// and true with it.
bool IsPlugKind(int kind, bool withNine) { return kind >= 6 && kind <= (withNine ? 9 : 8); }

// Grows the chain from its edges by the candidates that share a vertex with one of them,
// rescanning from the start after each addition; false when a vertex query fails.
bool GrowChain(std::vector<int> *chain, const std::vector<int> &candidates) {
  // Example: the chain is a, candidate b touches a, and candidate c touches only b. The first pass
  // adds b, the second adds c, and the third adds nothing and ends the loop. A candidate enters at
  // most once, so the loop is bound to end.
  for (bool grown = true; grown;) {
    grown = false;
    for (size_t i = 0; i < chain->size() && !grown; ++i)
      for (int c : candidates) {
        if (std::find(chain->begin(), chain->end(), c) != chain->end()) continue;
        // Reset for every pair, because the query leaves it unchanged when the edges do not touch.
        int shared = 0;
        if (TWSMGetCommonVertexOfEdges((*chain)[i], c, &shared)) return false;
        if (shared) {
          chain->push_back(c);
          grown = true;
          break;
        }
      }
  }
  return true;
}

// Tells whether the vertex lies on a mold edge other than skip, leaving out mold edges that carry
// a plug kind from 6 to 8. The answer is written only when the query works.
bool HasMoldEdge(int vertex, int skip, bool *found) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return false;
  *found = false;
  for (int e : edges.to_vector())
    if (e != skip && TWSMIsMoldEdge(e) && !IsPlugKind(KindOf(e), false)) *found = true;
  return true;
}

// Plug faces share holders: every face is named first, then each holder gives up its table and
// mark attributes once (a holder cleared after its first face left the next one nameless).
class PlugNaming {
 public:
  PlugNaming(int owner, int ownerId) : owner_(owner), ownerId_(ownerId) {}
  // A face of 0 is accepted and ignored, so callers can pass on the slots they could not fill. The
  // holder is remembered only after the naming has succeeded.
  [[nodiscard]] int Name(int face, int source, int holder, int body) {
    if (!face) return TW_OK;
    int named = face;
    if (const int status = KrMNameFaceFromMonikerTable(&named, owner_, ownerId_, body, source, holder); status < 0)
      return status;
    holders_.add(holder);
    return TW_OK;
  }
  // Has to be called after the last Name, since nothing else clears the holders. The list is
  // emptied at the end, so a second call has nothing left to delete.
  [[nodiscard]] int Finish() {
    for (int holder : holders_.to_vector())
      if (TWSMDeleteMonikerTableAndMarkAttributes(holder) < 0) return TW_E_FAIL;
    holders_.purge();
    return TW_OK;
  }

 private:
  int owner_, ownerId_;
  TAG_LIST holders_;
};

// Returns 0 when no face carries the marker, a value that PlugNaming::Name accepts as nothing to
// do.
int FirstMarked(const std::vector<int> &faces, int marker) {
  for (int f : faces)
    if (KrMSMHasAttributeValue(f, marker)) return f;
  return 0;
}

bool Neighbours(int face, std::vector<int> *out) {
  TAG_LIST around;
  if (!query_topology(face, TWFaceClass, &around)) return false;
  *out = around.to_vector();
  return true;
}

}  // namespace

// When the edges do not touch, the result is still TW_OK and the output keeps its old value, so
// callers have to zero it first. An end of 0 is never matched, which keeps two edges without
// vertices from appearing joined. If both ends are shared, the one listed first for edgeA is
// returned.
int TWSMGetCommonVertexOfEdges(int edgeA, int edgeB, int *vertex) {
  int a[2], b[2];
  if (!Ends(edgeA, a) || !Ends(edgeB, b)) return TW_E_FAIL;
  for (int x : a)
    for (int y : b)
      if (x && x == y) {
        *vertex = x;
        return TW_OK;
      }
  return TW_OK;
}

// Appends the start edge and every plug edge of the face that can be reached from it through
// shared vertices, kind 9 included. The start edge is added whether or not it bounds the face. The
// chain has no duplicates of its own, but it is not compared with what the list already held.
int TWSMCollectConnectedBendPlugEdges(int startEdge, int face, TAG_LIST *edges) {
  TAG_LIST around;
  if (!query_topology(face, TWEdgeClass, &around)) return TW_E_FAIL;
  std::vector<int> candidates;
  for (int e : around.to_vector())
    if (!TWSMIsMoldEdge(e) && IsPlugKind(KindOf(e), true)) candidates.push_back(e);
  std::vector<int> chain{startEdge};
  if (!GrowChain(&chain, candidates)) return TW_E_FAIL;
  for (int e : chain) edges->add_no_check(e);
  return TW_OK;
}

// Finds the model face from which a plug's faces take their name, given an edge that touches the
// plug. It follows the plug chain on the bend to a kind-8 edge from the given list and prefers the
// face beyond that edge, provided it borders a sheet-metal face. Otherwise it looks across a
// thickness edge at one end of the kind-8 edge. Finding nothing is TW_OK with face 0.
int TWSMFindBendPlugNamingFace(int bend, int edge, TAG_LIST *kind8Edges, int *face) {
  *face = 0;
  TAG_LIST edges;
  int ends[2];
  if (!Ends(edge, ends) || !query_topology(bend, TWEdgeClass, &edges)) return TW_E_FAIL;
  std::vector<int> chain, candidates;
  for (int e : edges.to_vector()) {
    const int kind = KindOf(e);
    if (!IsPlugKind(kind, true)) continue;
    // A kind-9 edge can start the chain below but is no candidate for extending it.
    if (kind != 9 && !TWSMIsMoldEdge(e)) candidates.push_back(e);
    int shared = 0;
    // Only the first touching plug edge starts the chain, yet the loop goes on, because the
    // candidates have to be collected from all edges of the bend.
    if (chain.empty()) {
      if (TWSMGetCommonVertexOfEdges(e, edge, &shared)) return TW_E_FAIL;
      if (shared) chain.push_back(e);
    }
  }
  if (chain.empty()) return TW_OK;
  if (!GrowChain(&chain, candidates)) return TW_E_FAIL;
  int k8 = 0;
  for (int e : chain)
    if (!k8 && kind8Edges->find(e) >= 0) k8 = e;
  if (!k8) return TW_OK;
  TAG_LIST faces;
  if (!query_topology(k8, TWFaceClass, &faces)) return TW_E_FAIL;
  int q = 0;
  for (int f : faces.to_vector())
    if (!q && !TWSMHasSMBendAttribute(f, nullptr)) q = f;
  if (q) {
    std::vector<int> around;
    if (!Neighbours(q, &around)) return TW_E_FAIL;
    for (int f : around)
      if (TWSMHasSMFaceAttribute(f, nullptr)) {
        *face = q;
        return TW_OK;
      }
  }
  int k8Ends[2];
  if (!Ends(k8, k8Ends)) return TW_E_FAIL;
  // Only the first end that lies on a mold edge is examined, and there only the first thickness
  // edge. The search stops with that edge even if it yields no face, so the other end is not
  // tried.
  for (int v : k8Ends) {
    if (!v) continue;
    TAG_LIST at;
    if (!query_topology(v, TWEdgeClass, &at)) return TW_E_FAIL;
    const std::vector<int> atEdges = at.to_vector();
    if (std::none_of(atEdges.begin(), atEdges.end(), [](int e) { return TWSMIsMoldEdge(e) != 0; })) continue;
    for (int e : atEdges) {
      if (TWSMIsMoldEdge(e) || e == k8 || !TWIsThicknessEdge(e)) continue;
      TAG_LIST across;
      if (!query_topology(e, TWFaceClass, &across)) return TW_E_FAIL;
      for (int f : across.to_vector())
        if (!TWSMHasSMFaceAttribute(f, nullptr)) {
          *face = f;
          return TW_OK;
        }
      return TW_OK;
    }
    return TW_OK;
  }
  return TW_OK;
}

// Names the flat faces of each plug on the bend. It needs the side edges and first corner vertices
// marked while the outline was built, and fails when there is no marked side edge. For each side
// edge the corner is laid out flat again, the plug face at that point is found, and the plug's
// other faces are reached from it by their markers. Without a kind-8 edge among the pairs there is
// nothing to name.
int TWSMNameFlatBendPlugFaces(int bend, int flatBody, int owner, int ownerId, int option, TWTagPairArray *pairs) {
  TAG_LIST kind8;
  for (int i = 0; pairs && i < pairs->size; ++i) {
    const int model = pairs->data[i].first;
    if (!IsPlugKind(KindOf(model), true)) continue;
    int kind = 0;
    if (TWSMGetMapCurveKind(model, &kind)) return TW_E_FAIL;
    if (kind == 8) kind8.add(model);
  }
  if (kind8.valid_count() == 0) return TW_OK;
  int S = 0;
  if (const int status = TWSMFindBendPlugStationaryFace(bend, &S); status < 0) return status;
  int body = 0;
  TAG_LIST flatFaces;
  if (QZ_FACE_ask_body(bend, &body) || !query_topology(flatBody, TWFaceClass, &flatFaces)) return TW_E_FAIL;
  const std::vector<int> faces = flatFaces.to_vector();
  TAG_LIST sides;
  if (KrMSMFindEdgesWithAttributeValue(body, kTWSMPlugSideEdge, &sides) || sides.valid_count() == 0) return TW_E_FAIL;

  PlugNaming naming(owner, ownerId);
  for (int G : sides.to_vector()) {
    int ends[2];
    if (!Ends(G, ends)) return TW_E_FAIL;
    // If the first end does not carry the mark, the second is taken without a test.
    const int V1 = KrMSMHasAttributeValue(ends[0], kTWSMPlugFirstCornerVertex) ? ends[0] : ends[1];
    TWPoint3 at{};
    if (!Position(V1, &at)) return TW_E_FAIL;
    int M1 = 0, M2 = 0, F1 = 0, E1 = 0;
    if (!TWSMGetMoldEdgesAtVertex(V1, &M1, &M2) || !TWSMFindBendMoldEdgeAndFace(bend, M1, M2, &F1, &E1))
      return TW_E_FAIL;
    if (!F1) continue;
    // The unbend transform tells the flanges apart by tag, so F1 stands in for S when their SMIDs
    // agree. The choice is kept in a local, since the next side edge has to start from S again.
    const int stationary = TWSMEntitiesHaveSameSMID(S, F1) ? F1 : S;
    int F2 = 0, E2 = 0;
    TWTmat U{};
    if (!TWSMFindOtherFlangeOfBend(bend, E1, &F2, &E2) ||
        TWSMComputeBendPlugUnbendTransform(stationary, bend, F1, F2, option, &U))
      return TW_E_FAIL;
    // The corner lies on the F1 side, so it moves only when F1 is not the flange held still.
    if (F1 != stationary) at = TWMathTransformPoint(U, at);

    int W = 0;
    for (int f : faces) {
      // The marker alone does not identify the face, because each plug on the flat body can have
      // one like it; the vertex at the corner ties it to this side edge.
      if (W || !KrMSMHasAttributeValue(f, kTWSMPlugFaceOfLineToFirstVertex)) continue;
      TAG_LIST vertices;
      if (!query_topology(f, TWVertexClass, &vertices)) return TW_E_FAIL;
      for (int v : vertices.to_vector()) {
        TWPoint3 p{};
        if (!Position(v, &p)) return TW_E_FAIL;
        if (TWMathPointsEqual(p, at)) W = f;
      }
    }
    if (!W) continue;
    std::vector<int> around;
    if (!Neighbours(W, &around)) return TW_E_FAIL;
    // Follows the outline from W back to the line at the second vertex. With two lines X5 is a
    // direct neighbour; with an arc the route is W, X11, X5, and with a connecting line W, X11,
    // X13, X5. Slots that are not reached stay 0.
    int X5 = FirstMarked(around, kTWSMPlugFaceOfLineFromSecondVertex), X11 = 0, X13 = 0;
    if (!X5) {
      X11 = FirstMarked(around, kTWSMPlugFaceOfArc);
      std::vector<int> beyond;
      if (X11 && !Neighbours(X11, &beyond)) return TW_E_FAIL;
      for (int f : beyond) {
        if (KrMSMHasAttributeValue(f, kTWSMPlugFaceOfLineFromSecondVertex)) {
          X5 = f;
          break;
        }
        if (KrMSMHasAttributeValue(f, kTWSMPlugFaceOfConnectingLine)) {
          X13 = f;
          std::vector<int> past;
          if (!Neighbours(X13, &past)) return TW_E_FAIL;
          X5 = FirstMarked(past, kTWSMPlugFaceOfLineFromSecondVertex);
          break;
        }
      }
    }
    int source = 0;
    if (TWSMFindBendPlugNamingFace(bend, G, &kind8, &source)) return TW_E_FAIL;
    // The faces of one plug share the source face and the side edge as holder, so the side edge
    // has to keep its table through this loop.
    for (int f : {W, X5, X11, X13})
      if (const int status = naming.Name(f, source, G, body); status < 0) return status;
  }
  return naming.Finish();
}

// Cuts the plug off the bend body at C, trims it with the given plane and unites it with the rest.
// C is the folded corner point, and P is the point whose vertex is looked for afterwards. Only a
// cylindrical refolded face leads to a cut; any other surface returns TW_OK with the body
// unchanged.
int TWSMCutBendPlugFromBend(int bendBody, TWPoint3 P, int refoldedFace, int plane, TWPoint3 C) {
  QZ_tag_t surface = 0;
  TAG_LIST faceEdges;
  if (QZ_FACE_ask_surf(refoldedFace, &surface) || !query_topology(refoldedFace, TWEdgeClass, &faceEdges))
    return TW_E_FAIL;
  // D points from C along a straight edge that ends there. It stays zero when there is none, and
  // the cylinder's axis then keeps its own direction.
  TWVector3 D{0, 0, 0};
  for (int e : faceEdges.to_vector()) {
    if (!TWVYIsLinearEdge(e)) continue;
    int ends[2];
    TWPoint3 a{}, b{};
    if (!Ends(e, ends) || !Position(ends[0], &a) || !Position(ends[1], &b)) return TW_E_FAIL;
    if (TWMathPointsEqual(a, C) || TWMathPointsEqual(b, C)) {
      D = TWMathDirectionComponents(SnappedUnit(TWMathPointsEqual(a, C) ? TWMathPointDifference(b, a)
                                                                          : TWMathPointDifference(a, b)));
      break;
    }
  }
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(surface, &klass)) return TW_E_FAIL;
  if (klass != QZ_CLASS_cyl) return TW_OK;
  QZ_CYL_sf_t cylinder{};
  if (QZ_CYL_ask(surface, &cylinder)) return TW_E_FAIL;
  TWVector3 axis = TWMathDirectionComponents(SnappedUnit(TWVectorFrom(cylinder.basis_set.axis)));
  // The axis is the normal of the cutting plane, so its sense decides which part counts as front.
  // Example: axis (0,0,1) and D (0,0,-1) have the dot product -1, and the axis becomes (0,0,-1).
  // Front is then the side the straight edge runs into, which is taken as the base, and back is
  // the plug.
  if (TWDot(axis, D) < 0) axis = {-axis.x, -axis.y, -axis.z};
  double at[3], normal[3];
  TWWrite(C, at);
  // The normal of a cylinder is radial and therefore square to the axis, which lets it serve as
  // the plane's reference direction.
  if (!TWGetFaceNormalAtPoint(refoldedFace, at, normal)) return TW_E_FAIL;
  TAG_LIST bodyEdges;
  if (!query_topology(bendBody, TWEdgeClass, &bodyEdges)) return TW_E_FAIL;
  for (int e : bodyEdges.to_vector())
    if (!KrMResetEdgePrecision(e)) return TW_E_FAIL;

  const QZ_PLANE_sf_t across{{TWToKernel(C), TWToKernel(axis), TWToKernel(normal)}};
  CTWScratchBody acrossPlane;
  if (QZ_PLANE_create(&across, acrossPlane.Out())) return TW_E_FAIL;
  TW_BODY_save_to_file(bendBody, "TheBend");
  QZ_BODY_section_o_t options{.o_t_version = 4,
                              .fence = QZ_section_keep_both_c,
                              .prune_front = QZ_LOGICAL_false,
                              .prune_back = QZ_LOGICAL_false,
                              .merge_imprinted = QZ_LOGICAL_false,
                              .check_fa = kSectionCheckToken,
                              // Gaps the two sections close.
                              .tolerance = tw::kPointTolerance,
                              .max_tol = 0.0,
                              .tracking = QZ_LOGICAL_false,
                              .reserved = QZ_LOGICAL_false};
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
  // Both sides have to yield a body; if one is empty, the plane did not divide the bend and there
  // is no plug to trim.
  if (TW_QZ_BODY_section_with_surf(bendBody, acrossPlane.Get(), &options, cut.Out()) || cut->n_front < 1 ||
      cut->n_back < 1)
    return TW_E_FAIL;
  int base = cut->front[0], plug = cut->back[0];
  TW_BODY_save_to_file(base, "BaseBend");
  TW_BODY_save_to_file(plug, "BendPlug");
  // The same options serve both sections, so the fence is changed only after the first one, which
  // needed both sides. Here only the part in front of the trimming plane is kept.
  options.fence = QZ_section_keep_front_c;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> trim;
  if (TW_QZ_BODY_section_with_surf(plug, plane, &options, trim.Out()) || trim->n_front < 1) return TW_E_FAIL;
  plug = trim->front[0];
  TW_BODY_save_to_file(plug, "FinalPlug");
  // Either part may carry the body's original tag after the section. When the base has it, the
  // base is the target of the unite, otherwise the plug is. This matters because
  // TWSMRefoldBendPlugs goes on using bendBody for further plugs and for the move back.
  const bool baseKeptTag = base == bendBody;
  int target = baseKeptTag ? base : plug, tool = baseKeptTag ? plug : base;
  if (TW_BODY_boolean(&tool, &target, QZ_boolean_unite_c, nullptr, 1, nullptr)) return TW_E_FAIL;
  TW_BODY_save_to_file(target, "UnionSolid");

  TAG_LIST vertices;
  if (!query_topology(target, TWVertexClass, &vertices) || vertices.valid_count() == 0) return TW_E_FAIL;
  int corner = 0;
  for (int v : vertices.to_vector()) {
    TWPoint3 p{};
    if (!Position(v, &p)) return TW_E_FAIL;
    if (!corner && TWMathPointsEqual(p, P)) corner = v;
  }
  // When no vertex lies at P, the last vertex listed takes its place.
  if (!corner) corner = vertices.to_vector().back();
  TAG_LIST atCorner;
  if (!query_topology(corner, TWEdgeClass, &atCorner)) return TW_E_FAIL;
  // Marks the far ends of the corner's edges that do not bound the refolded face.
  // TWSMNameRefoldedBendPlugFaces recognises the plug faces by these vertices.
  for (int e : atCorner.to_vector()) {
    TAG_LIST faces;
    int ends[2];
    if (!query_topology(e, TWFaceClass, &faces) || !Ends(e, ends)) return TW_E_FAIL;
    if (faces.find(refoldedFace) >= 0) continue;
    if (const int status = KrMSMPutAttribute(OtherEnd(ends, corner), kTWSMPlugRebuiltCornerEnd); status < 0)
      return status;
  }
  return TW_OK;
}

// Gives the curved edges of the refolded face their plug kinds and names the faces beyond them.
// Edges at the folded corner get kind 9, edges at P kind 8, and curved edges next to those 7 or 6.
// It reads the face's edges as the cut left them, so it has to follow TWSMCutBendPlugFromBend.
int TWSMClassifyRefoldedBendPlugEdges(int flange, int face, TAG_LIST *kind8Edges, int refoldedFace, int cornerVertex,
                                      TWPoint3 P, int ownerId, int owner) {
  int layer = 0, folded = flange;
  if (const int status = TWSMGetSMLayer(flange, &layer); status < 0) return status;
  // The fold matrix is asked from the twin on the other layer when the flange is on layer 2.
  if (layer == 2) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(flange, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
    folded = twins.to_vector().front();
  }
  TWTmat fold{};
  TWPoint3 corner{};
  if (TWSMGetSMFoldMat(folded, &fold) < 0 || !Position(cornerVertex, &corner)) return TW_E_FAIL;
  // The vertex belongs to the model, so its position has to be folded before it can be compared
  // with points of the refolded face.
  corner = TWMathTransformPoint(fold, corner);

  TAG_LIST edges;
  if (!query_topology(refoldedFace, TWEdgeClass, &edges)) return TW_E_FAIL;
  std::vector<int> classified;
  for (int e : edges.to_vector()) {
    if (TWVYIsLinearEdge(e)) continue;
    int ends[2];
    TWPoint3 a{}, b{};
    if (!Ends(e, ends) || !Position(ends[0], &a) || !Position(ends[1], &b)) return TW_E_FAIL;
    const bool atCorner = TWMathPointsEqual(a, corner) || TWMathPointsEqual(b, corner);
    const bool atP = TWMathPointsEqual(a, P) || TWMathPointsEqual(b, P);
    // An edge that runs from the corner to P gets both puts, 9 first and then 8, but enters the
    // list once.
    if (atCorner && TWSMPutMapCurveAttribute(e, 9)) return TW_E_FAIL;
    if (atP && TWSMPutMapCurveAttribute(e, 8)) return TW_E_FAIL;
    if (atCorner || atP) classified.push_back(e);
  }
  // The list grows during this pass, so an edge can also get its kind through a neighbour
  // classified earlier in the same pass.
  for (int e : edges.to_vector()) {
    if (TWSMHasTemporarySMAttributeValue(e, kTWSMRefoldedPlugNeighbourMarker) || TWVYIsLinearEdge(e) ||
        TWSMIsMoldEdge(e) || std::find(classified.begin(), classified.end(), e) != classified.end())
      continue;
    // Kind 7 marks the edge next to the corner's kind-9 edge, whichever neighbour comes first.
    int kind = 0;
    // Example: neighbours of kind 8 and then 9 give max(0, 6) = 6 and then max(6, 7) = 7; in the
    // opposite order 7 stays 7. A result of 0 means that no classified edge touches this one, and
    // it is left alone.
    for (int c : classified) {
      int shared = 0;
      if (TWSMGetCommonVertexOfEdges(e, c, &shared)) return TW_E_FAIL;
      if (shared) kind = std::max(kind, KindOf(c) == 9 ? 7 : 6);
    }
    if (!kind) continue;
    if (TWSMPutMapCurveAttribute(e, kind)) return TW_E_FAIL;
    classified.push_back(e);
  }
  TAG_LIST atVertex;
  if (!query_topology(cornerVertex, TWEdgeClass, &atVertex)) return TW_E_FAIL;
  int holder = 0;
  // The first edge at the corner that is not a mold edge serves twice: as the way into the plug
  // chain and as the holder whose monikers name the new faces.
  for (int e : atVertex.to_vector())
    if (!holder && !TWSMIsMoldEdge(e)) holder = e;
  int source = 0;
  if (TWSMFindBendPlugNamingFace(face, holder, kind8Edges, &source)) return TW_E_FAIL;
  PlugNaming naming(owner, ownerId);
  for (int e : classified) {
    TAG_LIST faces;
    if (!query_topology(e, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int f : faces.to_vector()) {
      if (f == refoldedFace) continue;
      int body = 0;
      if (QZ_FACE_ask_body(f, &body)) return TW_E_FAIL;
      if (const int status = naming.Name(f, source, holder, body); status < 0) return status;
    }
  }
  return naming.Finish();
}

namespace {

// The refolded edges of one plug kind among the face's 10608 edges, by their model edges' kinds.
struct RefoldedPlugEdges {
  std::vector<int> kind7, kind8, kind6;
};

// The kind is read from the model edge behind each marked edge, reached through the pairs; marked
// edges without a pair are left out. Results are appended, so the struct has to come in empty.
bool SortRefoldedPlugEdges(int refoldedFace, TWTagPairArray *pairs, RefoldedPlugEdges *out) {
  TAG_LIST marked;
  if (KrMSMFindEdgesWithAttributeValue(refoldedFace, kTWSMRefoldedPlugEdgeMarker, &marked)) return false;
  for (int e : marked.to_vector()) {
    const int k = TWPairArrayFindBySecond(pairs, e);
    if (k < 0) continue;
    int kind = 0;
    if (TWSMGetMapCurveKind(pairs->data[k].first, &kind)) return false;
    if (kind == 7) out->kind7.push_back(e);
    if (kind == 8) out->kind8.push_back(e);
    if (kind == 6) out->kind6.push_back(e);
  }
  return true;
}

// Pairs hold the model edge first and the refolded edge second, so this leads from the refolded
// edge back to the model; 0 means that it has no pair.
int ModelOf(TWTagPairArray *pairs, int edge) {
  const int k = TWPairArrayFindBySecond(pairs, edge);
  return k < 0 ? 0 : pairs->data[k].first;
}

// The first edge of the list sharing a vertex with the edge, and that vertex; false on a failed
// query.
bool FirstSharing(const std::vector<int> &list, int edge, int skip, int *found, int *vertex) {
  *found = *vertex = 0;
  for (int e : list) {
    // skip lets a caller leave out the edge it came from, so that a walk along the chain does not
    // turn back. The edge itself is left out because it shares its vertices with itself.
    if (e == skip || e == edge) continue;
    int shared = 0;
    if (TWSMGetCommonVertexOfEdges(e, edge, &shared)) return false;
    if (shared) {
      *found = e;
      *vertex = shared;
      return true;
    }
  }
  return true;
}

// The values that stay the same for all plugs of one face. TWSMRefoldBendPlugs fills the struct by
// position, so the fields and that initialiser have to change together; ownerId comes before
// owner, and exchanging two ints would still compile.
struct PlugCut {
  int refoldedFace, bendBody, face, layerFace;
  double thickness;
  TWTagPairArray *pairs;
  int ownerId, owner;
};

// Refolds the plug to which the kind-7 edge belongs. The refolded edges give the point P, their
// model edges the corner vertex V, and the mold edges at V the trimming plane; then the plug is
// cut and its edges are classified, in that order.
int RefoldOnePlug(const PlugCut &c, const RefoldedPlugEdges &sorted, int E7) {
  // The far end of the kind-8 edge gives the second corner vertex, reached directly or through
  // two kind-6 edges.
  int K8 = 0, shared = 0;
  if (!FirstSharing(sorted.kind8, E7, 0, &K8, &shared)) return TW_E_FAIL;
  if (!K8) {
    int e6a = 0, e6b = 0, s6 = 0, unused = 0;
    if (!FirstSharing(sorted.kind6, E7, 0, &e6a, &unused)) return TW_E_FAIL;
    if (e6a && !FirstSharing(sorted.kind6, e6a, E7, &e6b, &unused)) return TW_E_FAIL;
    if (e6a && !FirstSharing(sorted.kind8, e6a, 0, &K8, &s6)) return TW_E_FAIL;
    if (!K8 && e6b && !FirstSharing(sorted.kind8, e6b, 0, &K8, &s6)) return TW_E_FAIL;
    // This has to be the vertex at which K8 was reached, since the end opposite to it is wanted
    // below. Example: K8 between vertices 5 and 9, reached at 5, gives W = 9.
    shared = s6;
  }
  if (!K8) return TW_E_FAIL;
  int k8Ends[2];
  if (!Ends(K8, k8Ends)) return TW_E_FAIL;
  const int W = OtherEnd(k8Ends, shared);

  const int model7 = ModelOf(c.pairs, E7), model8 = ModelOf(c.pairs, K8);
  int m7Ends[2], common = 0;
  if (!model7 || !Ends(model7, m7Ends) || (model8 && TWSMGetCommonVertexOfEdges(model7, model8, &common)))
    return TW_E_FAIL;
  // V is the end of the model's kind-7 edge away from its kind-8 edge. If the two do not touch, or
  // the kind-8 edge has no model edge, the first end that lies on a mold edge is taken.
  int V = common ? OtherEnd(m7Ends, common) : 0;
  for (int v : m7Ends) {
    bool mold = false;
    if (!V && v && !HasMoldEdge(v, 0, &mold)) return TW_E_FAIL;
    if (!V && mold) V = v;
  }
  if (!V) return TW_E_FAIL;

  int M1 = 0, M2 = 0;
  if (!TWSMGetMoldEdgesAtVertex(V, &M1, &M2) || !M1 || !M2) return TW_E_FAIL;
  TAG_LIST faceEdges;
  if (!query_topology(c.face, TWEdgeClass, &faceEdges)) return TW_E_FAIL;
  // The mold edge that bounds the bend face is put first. This order sets the sign of N below and
  // with it the side of the plug that survives the trim.
  const bool firstBounds = faceEdges.find(M1) >= 0;
  const int bounding = firstBounds ? M1 : M2, other = firstBounds ? M2 : M1;
  TAG_LIST across;
  if (!query_topology(bounding, TWFaceClass, &across)) return TW_E_FAIL;
  int G = 0;
  for (int f : across.to_vector())
    if (!G && f != c.face) G = f;
  int layer = 0;
  if (!G || TWSMGetSMLayer(G, &layer) < 0) return TW_E_FAIL;
  int foldedFrom = G;
  if (layer == 2) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(G, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
    foldedFrom = twins.to_vector().front();
  }
  TWTmat fold{};
  if (TWSMGetSMFoldMat(foldedFrom, &fold) < 0) return TW_E_FAIL;
  int bEnds[2], oEnds[2];
  TWPoint3 v{}, a1{}, a2{};
  if (!Ends(bounding, bEnds) || !Ends(other, oEnds) || !Position(V, &v) || !Position(OtherEnd(bEnds, V), &a1) ||
      !Position(OtherEnd(oEnds, V), &a2))
    return TW_E_FAIL;
  // The three points go through the same fold matrix, because the bend body is in its folded
  // position during this call.
  v = TWMathTransformPoint(fold, v);
  a1 = TWMathTransformPoint(fold, a1);
  a2 = TWMathTransformPoint(fold, a2);
  const TWVector3 u1 = TWMathDirectionComponents(SnappedUnit(TWMathPointDifference(a1, v)));
  const TWVector3 u2 = TWMathDirectionComponents(SnappedUnit(TWMathPointDifference(a2, v)));
  const TWDirection3 bisector = SnappedUnit({(u1.x + u2.x) / 2, (u1.y + u2.y) / 2, (u1.z + u2.z) / 2});
  // Half the difference of two unit vectors is square to half their sum, so N can be the plane's
  // normal and the bisector its reference direction. Example: u1 (1,0,0) and u2 (0,1,0) give the
  // bisector (0.707,0.707,0) and N (-0.707,0.707,0), which points from the bounding edge's side to
  // the other's.
  const TWDirection3 N = SnappedUnit({(u2.x - u1.x) / 2, (u2.y - u1.y) / 2, (u2.z - u1.z) / 2});

  TWPoint3 P{};
  if (!Position(W, &P)) return TW_E_FAIL;
  double at[3], n[3];
  TWWrite(P, at);
  if (!TWGetFaceNormalAtPoint(c.refoldedFace, at, n)) return TW_E_FAIL;
  // The plane passes one thickness away from P along the face normal. Example: P (0,0,0), normal
  // (0,0,1) and thickness 2 give (0,0,2), to which the small push along N is added.
  const TWPoint3 origin{P.x + c.thickness * n[0] + kPlanePush * N.x, P.y + c.thickness * n[1] + kPlanePush * N.y,
                        P.z + c.thickness * n[2] + kPlanePush * N.z};
  const QZ_PLANE_sf_t sf{{TWToKernel(origin), TWToKernel(N), TWToKernel(bisector)}};
  CTWScratchBody plane;
  if (QZ_PLANE_create(&sf, plane.Out())) return TW_E_FAIL;
  // The folded corner v is passed as C. For a face that is not cylindrical this returns TW_OK
  // without cutting, and the classification below still runs.
  if (const int status = TWSMCutBendPlugFromBend(c.bendBody, P, c.refoldedFace, plane.Get(), v); status < 0)
    return status;
  TAG_LIST kind8Model;
  kind8Model.add(model8);
  return TWSMClassifyRefoldedBendPlugEdges(G, c.face, &kind8Model, c.refoldedFace, V, P, c.ownerId, c.owner);
}

// The vertex of an other-layer face of A lying one thickness from a vertex of the list, with that
// face (0s when none); false when a query fails.
bool MatchAcrossThickness(const std::vector<int> &vertices, int A, double T, int *w, int *N) {
  *w = *N = 0;
  TAG_LIST others;
  if (!TWSMGetOtherLayerFaces(A, &others).Success()) return false;
  std::vector<TWPoint3> points;
  for (int y : vertices) {
    TWPoint3 p{};
    if (!Position(y, &p)) return false;
    points.push_back(p);
  }
  for (int n : others.to_vector()) {
    TAG_LIST nVertices;
    if (!query_topology(n, TWVertexClass, &nVertices)) return false;
    for (int x : nVertices.to_vector()) {
      TWPoint3 px{};
      if (!Position(x, &px)) return false;
      // Example with T 2: a vertex straight across is 2 away and matches, while one shifted
      // sideways by 1 is about 2.236 away and does not. The first match ends the search.
      for (const TWPoint3 &py : points)
        if (std::fabs(TWMathLength(TWMathPointDifference(px, py)) - T) < tw::kLinearTolerance) {
          *w = x;
          *N = n;
          return true;
        }
    }
  }
  return true;
}

}  // namespace

// Refolds all plugs of one bend face. The bend body is moved into its folded position, the frame
// in which RefoldOnePlug places the corner and the plane, and moved back after the last plug. A
// face without plug edges returns TW_OK before anything is changed. The last two arguments are
// ownerId and owner, the reverse of the order in TWSMNameRefoldedBendPlugFaces.
int TWSMRefoldBendPlugs(int face, int bendBody, int refoldedFace, TWTagPairArray *pairs, int ownerId, int owner) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  const std::vector<int> faceEdges = edges.to_vector();
  if (std::none_of(faceEdges.begin(), faceEdges.end(), [](int e) { return TWSMIsBendPlugMapCurve(e); })) return TW_OK;
  int body = 0, layer = 0;
  double thickness = 0;
  if (QZ_FACE_ask_body(face, &body) || TWSMGetPartThickness(body, &thickness) ||
      TWSMGetSMLayer(face, &layer) < 0)
    return TW_E_FAIL;
  int layerFace = face;
  if (layer == 2) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(face, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
    layerFace = twins.to_vector().front();
  }
  TWTmat fold{}, back{};
  // The inverse is computed before the body is moved, so a matrix that cannot be inverted is
  // turned down while the body is still in place.
  if (!TWSMGetFoldMatrixOfBendNeighbour(layerFace, &fold) || TWMathTmatInverse(fold, &back) != 0) return TW_E_FAIL;
  if (TWTransformBodyByTmat(bendBody, fold)) return TW_E_FAIL;
  RefoldedPlugEdges sorted;
  if (!SortRefoldedPlugEdges(refoldedFace, pairs, &sorted)) return TW_E_FAIL;
  const PlugCut cut{refoldedFace, bendBody, face, layerFace, thickness, pairs, ownerId, owner};
  // Each kind-7 edge stands for one plug. The sorted lists are taken once, before the first cut,
  // and serve for all of them.
  for (int E7 : sorted.kind7)
    if (const int status = RefoldOnePlug(cut, sorted, E7); status < 0) return status;
  return TWTransformBodyByTmat(bendBody, back) ? TW_E_FAIL : TW_OK;
}

// Names the plug faces that came out of the refold. From a face with a marked vertex it crosses
// the sheet's thickness to the other layer, follows the plug edges there to the kind-9 edge, and
// takes the holder edge at that edge's mold end. If a link of this route is missing, the face is
// passed over without an error.
int TWSMNameRefoldedBendPlugFaces(int body, int owner, int ownerId) {
  double T = 0;
  TAG_LIST faces;
  if (TWSMGetPartThickness(body, &T) || !query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  PlugNaming naming(owner, ownerId);
  for (int Fp : faces.to_vector()) {
    // Leaves out faces that already have a name, including those named as neighbours earlier in
    // this loop.
    if (KrMHasMoniker(Fp)) continue;
    TAG_LIST vertices;
    if (!query_topology(Fp, TWVertexClass, &vertices)) return TW_E_FAIL;
    const std::vector<int> fpVertices = vertices.to_vector();
    // Only a face with a vertex marked by TWSMCutBendPlugFromBend is a starting point; other
    // unnamed faces are reached as neighbours, if at all.
    if (std::none_of(fpVertices.begin(), fpVertices.end(),
                     [](int v) { return KrMSMHasAttributeValue(v, kTWSMPlugRebuiltCornerEnd) != 0; }))
      continue;
    int A = 0;
    // A is a face with the fill marker that touches Fp at a vertex; its other-layer faces are
    // where the matching vertex is looked for.
    for (int v : fpVertices) {
      TAG_LIST at;
      if (!query_topology(v, TWFaceClass, &at)) return TW_E_FAIL;
      for (int f : at.to_vector())
        if (!A && TWSMHasTemporarySMAttributeValue(f, kTWSMFillLayerMarker1)) A = f;
    }
    if (!A) continue;
    int w = 0, N = 0;
    if (!MatchAcrossThickness(fpVertices, A, T, &w, &N)) return TW_E_FAIL;
    if (!w) continue;
    TAG_LIST wEdges;
    if (!query_topology(w, TWEdgeClass, &wEdges)) return TW_E_FAIL;
    int start = 0;
    for (int e : wEdges.to_vector())
      if (!start && IsPlugKind(KindOf(e), false)) start = e;
    if (!start) continue;
    TAG_LIST chain;
    // The chain collects kind 9 as well, which is needed here: the start edge has kind 6, 7 or 8,
    // and the edge looked for has kind 9.
    if (TWSMCollectConnectedBendPlugEdges(start, N, &chain)) return TW_E_FAIL;
    int E9 = 0;
    for (int e : chain.to_vector())
      if (!E9 && KindOf(e) == 9) E9 = e;
    if (!E9) continue;
    int e9Ends[2];
    if (!Ends(E9, e9Ends)) return TW_E_FAIL;
    int K = 0;
    // K is the end of the kind-9 edge that lies on a mold edge. The kind-9 edge is skipped in that
    // test so that it cannot qualify its own ends.
    for (int v : e9Ends) {
      bool mold = false;
      if (!K && v && !HasMoldEdge(v, E9, &mold)) return TW_E_FAIL;
      if (!K && mold) K = v;
    }
    if (!K) continue;
    TAG_LIST kEdges;
    if (!query_topology(K, TWEdgeClass, &kEdges)) return TW_E_FAIL;
    int H = 0;
    for (int e : kEdges.to_vector())
      if (!H && !TWSMIsMoldEdge(e) && KindOf(e) != 9) H = e;
    TAG_LIST wFaces;
    if (!query_topology(w, TWFaceClass, &wFaces)) return TW_E_FAIL;
    int source = 0;
    for (int f : wFaces.to_vector()) {
      QZ_tag_t surface = 0;
      QZ_class_t klass = 0;
      if (QZ_FACE_ask_surf(f, &surface) || QZ_ENTITY_ask_class(surface, &klass)) return TW_E_FAIL;
      // A plane with neither the face nor the bend attribute is wanted, which rules out flanges
      // and bends; the first one at w is used.
      if (!source && klass == QZ_CLASS_plane && !TWSMHasSMFaceAttribute(f, nullptr) &&
          !TWSMHasSMBendAttribute(f, nullptr))
        source = f;
    }
    if (const int status = naming.Name(Fp, source, H, body); status < 0) return status;
    // Unnamed neighbours get the same source and holder as Fp, so holders can be cleared only
    // after the whole loop.
    std::vector<int> around;
    if (!Neighbours(Fp, &around)) return TW_E_FAIL;
    for (int f : around)
      if (!KrMHasMoniker(f))
        if (const int status = naming.Name(f, source, H, body); status < 0) return status;
  }
  return naming.Finish();
}
