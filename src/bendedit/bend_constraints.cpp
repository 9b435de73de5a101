// The entry of the history-free bend constraints, the radius and side relations, and the side
// faces along a bend junction.
#include "bendedit/bend_constraints.h"

#include <qz/qz.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/connector_geometry.h"
#include "bendedit/pending.h"
#include "bendedit/request_words.h"
#include "flange/relief_rebuild.h"
#include "flange/relief_recognition.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sync_attributes.h"
#include "relations/grl_features.h"
#include "relations/grl_relations.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

using tw::kLinearTolerance;

// The words of the constraint request.
constexpr std::size_t kHasNeutralFactor = 8, kNeutralFactor = 16, kFullLength = 24, kRadiusRelation = 28,
                      kContext = 32, kInteraction = 36, kFeature = 40;
// The operation type whose edits work on the other layer and keep the part's gaps as they are.
constexpr int kOtherLayerOperation = 12;

// Bit 4 of the property word decides. A face without a bend attribute, or one whose properties
// can't be read, counts as no outer bend and so never enters the entry's list of bends.
bool IsOuterBend(int face) {
  int props = 0;
  return TWSMHasSMBendAttribute(face, nullptr) && TWSMGetSMProps(face, &props) == 0 && (props & 4);
}

// Copies the non-zero tags in list order. The loops below run over this copy, so a change to the
// list or the topology during a loop does not disturb the iteration.
std::vector<int> ValidTags(const TAG_LIST &list) {
  std::vector<int> out;
  for (int i = 0; i < list.count(); ++i)
    if (list[i]) out.push_back(list[i]);
  return out;
}

// Whether the face meets the bend along its length (a common edge along the axis): a bend
// mitred against this one touches it only across its end and is no side of it.
bool MeetsAlongAxis(int bend, int face, const TWVector3 &axis) {
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(bend, face, common.count_out(), common.out())) return false;
  for (QZ_tag_t e : common) {
    TWPoint3 a, b;
    // The length test comes first because a closed or degenerate edge has no direction to
    // normalise. The absolute dot product ignores which way the edge runs: a dot of -1 gives 1 - 1
    // = 0 and passes, while an edge across the axis gives 1 - 0 = 1 and fails.
    if (TWSMGetEdgeVertexPoints(e, &a, &b) && TWDistance(a, b) > kLinearTolerance &&
        std::fabs(1 - std::fabs(TWDot(TWUnitVector(b - a), axis))) <= kLinearTolerance)
      return true;
  }
  return false;
}

// A failed query gives 0, which differs from kOtherLayerOperation, so the callers then take their
// ordinary path.
int OperationType(int interaction) {
  GRL::ResultType r = GRL::kResultOk;
  const int type = GRL::OperationGetType(interaction, &r);
  return r ? 0 : type;
}

bool HasCFFlag(int face) {
  int attribute = 0, flag = 0;
  return TWSMHasCFAttribute(face, &attribute, &flag) && flag != 0;
}

}  // namespace

// The relation is handed back without being put in the array, so a caller can set its value or
// subtype first and append it afterwards.
int TWSMCreateConstraintRelation(const TWSMConstraintArrays &out, int type, std::initializer_list<int> entities) {
  std::vector<int> tags(entities);
  // A zero tag stops the call before the toolkit is asked, so callers may pass the result of a
  // lookup that found nothing.
  for (int t : tags)
    if (!t) return 0;
  int relation = 0;
  if (TW_GRL_create_relation(static_cast<int>(tags.size()), tags.data(), out.interaction, type, nullptr, &relation))
    return 0;
  return relation;
}

int TWSMAddConstraintRelation(const TWSMConstraintArrays &out, int type, std::initializer_list<int> entities) {
  const int relation = TWSMCreateConstraintRelation(out, type, entities);
  if (relation) out.relations->Add(relation);
  return relation;
}

// Relation 0, the result of a failed creation, is ignored, and so is an error from the toolkit.
void TWSMSetConstraintValue(const TWSMConstraintArrays &out, int relation, double value) {
  GRL::ResultType r = GRL::kResultOk;
  if (relation) GRL::RelationSetValue(out.interaction, relation, value, &r);
}

// The subtype is set on a reference and not on the index itself, so the index is first resolved to
// the relation's reference; if that fails, nothing is set.
void TWSMSetConstraintSubtype2(const TWSMConstraintArrays &out, int relation, int index, bool flag) {
  GRL::ResultType r = GRL::kResultOk;
  if (!relation) return;
  const int reference = GRL::RelationGetReference(out.interaction, relation, index, &r);
  if (!r) GRL::RelationSetSubtype(out.interaction, relation, reference, 2, flag, &r);
}

// Each term pairs a relation with its coefficient. A term whose relation is 0 carries the
// constant, as in the radius equation below.
void TWSMAddConstraintEquation(const TWSMConstraintArrays &out, std::initializer_list<GRL::IntegerDoublePair> terms) {
  GRL::Array<GRL::IntegerDoublePair> equation;
  for (const GRL::IntegerDoublePair &t : terms) equation.Add(t);
  out.equations->Add(equation);
}

// Works from the two ends of the junction edge: it looks for sheet edges that run on in the same
// direction, takes the face across each, and decides from the far corner of the bend's end face
// whether that face belongs to flag 0 or flag 1. A face lands in at most one of the two groups.
// Besides filling the list it may place a rip relief attribute, whichever flag is asked for.
int TWSMGetFacesBesideBendEdge(int edge, int flag, TAG_LIST *faces) {
  faces->purge();
  TWKernelArray<QZ_tag_t> edgeFaces;
  if (QZ_EDGE_ask_faces(edge, edgeFaces.count_out(), edgeFaces.out()) || edgeFaces.count() != 2) return TW_E_FAIL;
  int bend = 0, sheet = 0;
  // The bend attribute is tested first, so a face carrying both attributes counts as the bend. Two
  // bends or two sheet faces leave one of the tags at 0 and the call fails.
  for (QZ_tag_t f : edgeFaces) {
    if (TWSMHasSMBendAttribute(f, nullptr)) bend = f;
    else if (TWSMHasSMFaceAttribute(f, nullptr)) sheet = f;
  }
  if (!bend || !sheet) return TW_E_FAIL;
  int kind = 0;
  double width = 0.0, depth = 0.0;
  // Without a relief attribute the width is 0, and the wall test further down then matches no edge
  // of real length.
  if (!TWSMBendHasBendReliefAttribute(bend, &kind, &width, &depth)) width = 0.0;
  int count = 0, reliefKind = 0, endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
  double length1 = 0.0, length2 = 0.0;
  if (TWSMGetBendReliefInfo(bend, &count, &reliefKind, &length1, &length2, endFaces, farFaces, walls) < 0)
    return TW_E_FAIL;
  TWPoint3 a0, a1;
  if (!TWSMGetEdgeVertexPoints(edge, &a0, &a1)) return TW_E_FAIL;
  const TWVector3 along = TWUnitVector(a1 - a0);
  // An edge that touches both ends of the junction would be met twice; the set lets it through
  // once.
  std::set<int> seen;
  for (int vertex : TWTopologyOf(edge, TWVertexClass))
    for (int m : TWTopologyOf(vertex, TWEdgeClass)) {
      if (m == edge || !seen.insert(m).second || TWSMGetLayerFaceOfEdge(m) != sheet) continue;
      const int t = TWSMGetOtherFaceOfEdge(m, sheet);
      TWPoint3 m0, m1;
      // The face across must be a side face, and the edge must be parallel to the junction in
      // either direction. Edges that turn away at the vertex do not continue the junction and are
      // dropped.
      if (!t || TWSMHasSMLayerFaceAttribute(t, nullptr) || !TWSMGetEdgeVertexPoints(m, &m0, &m1) ||
          std::fabs(1 - std::fabs(TWDot(TWUnitVector(m1 - m0), along))) > kLinearTolerance)
        continue;
      // x records a reason to treat the face as a side relation where the corner test below would
      // otherwise ask for a gap; skip drops the face from both groups.
      bool x = false, skip = false;
      if (TWSMIsSTSMBendReliefEntity(t, 0)) {
        // A relief face with another relief face next to it is left out altogether; a relief face
        // standing alone sets x.
        for (int n : TWTopologyOf(t, TWFaceClass)) skip = skip || TWSMIsSTSMBendReliefEntity(n, 0);
        x = true;
      }
      if (skip) continue;
      int role = 0;
      if (TWSMHasCloseCornerAttributeFwd(m, &role)) x = true;
      if (HasCFFlag(bend)) x = true;
      // The arrays hold two entries, so the loop is bounded by 2 as well as by the reported count.
      // A wall counts when its edge on the sheet is no longer than the relief width: with width 2,
      // an edge of 1.5 matches and one of 5 does not.
      for (int i = 0; i < count && i < 2; ++i)
        if (t == walls[i] && TWDistance(m0, m1) <= width) {
          x = true;
          int marked = t;
          (void)TWSMPlaceRipReliefAttribute(&marked);  // a marker already there is as good
        }
      // F is the first side face that borders both t and the bend, which makes it the bend's end
      // face at this corner. Without one there is no corner to judge and t is dropped.
      int F = 0;
      for (int n : TWTopologyOf(t, TWFaceClass))
        if (!F && !TWSMHasSMLayerFaceAttribute(n, nullptr) && TWSMIsFaceOfEntity(n, bend)) F = n;
      if (!F) continue;
      int common = 0;
      if (TWSMFindCommonEdgeOfFaces(F, bend, &common)) return TW_E_FAIL;
      // H is the end of the edge between F and the bend that does not lie on t, that is, the
      // corner away from the junction being examined.
      int H = 0;
      for (int v : TWTopologyOf(common, TWVertexClass))
        if (!H && !TWSMEntityHasFace(v, t)) H = v;
      // y means side relation, not y means tiny gap. It stays true when H is missing, when another
      // bend or a face without a moniker meets at H, or when no sheet face does. If a sheet face
      // is there and nothing else decided, x settles it: with x false the face goes to flag 0,
      // with x true to flag 1.
      bool y = true, metSheet = false, decided = false;
      for (int g : H ? TWTopologyOf(H, TWFaceClass) : std::vector<int>{}) {
        if ((TWSMHasSMBendAttribute(g, nullptr) && g != bend) || !KrMHasMoniker(g)) {
          decided = true;
          break;
        }
        metSheet = metSheet || TWSMHasSMFaceAttribute(g, nullptr);
      }
      if (!decided && metSheet) y = x;
      if ((flag == 0 && !y) || (flag == 1 && y)) faces->add(t);
    }
  return TW_OK;
}

int TWSMGetFacesBesideBendSide(int bendFace, int edge, TAG_LIST *faces) {
  TAG_LIST found;
  // The callee empties the list it is given, so it gets a local one and the caller's earlier
  // entries survive.
  if (const int s = TWSMGetFacesBesideBendEdge(edge, 1, &found); s < 0) return s;
  for (int f : ValidTags(found)) faces->add(f);
  int body = 0;
  TWSMID bendId{}, otherId{};
  const int other = TWSMGetOtherFaceOfEdge(edge, bendFace);
  // From here on a missing body or id is no error: the faces found along the given edge are
  // already a valid answer.
  if (QZ_FACE_ask_body(bendFace, &body) || TWSMGetSMID(bendFace, &bendId) < 0 || !other ||
      TWSMGetSMID(other, &otherId) < 0)
    return TW_OK;
  TAG_LIST withId;
  // The id finds the bend face itself too, so fewer than two hits means there is no other piece of
  // the bend to search.
  if (!TWSMConvertIDtoFace(body, bendId, &withId) || withId.valid_count() < 2) return TW_OK;
  for (int b : ValidTags(withId)) {
    if (b == bendFace) continue;
    TAG_LIST edges;
    if (const int s = TWSMGetSMNeighbourEdgesOfFace(b, &edges); s < 0) return s;
    for (int c : ValidTags(edges)) {
      TWSMID id{};
      const int across = TWSMGetOtherFaceOfEdge(c, b);
      // An edge of another piece counts only if the face across it has the same id as the one
      // across the original edge; this keeps the search on one side of the bend.
      if (!across || TWSMGetSMID(across, &id) < 0 || id.word0 != otherId.word0 || id.word1 != otherId.word1) continue;
      TAG_LIST more;
      // A piece whose edge can't be judged is passed over, unlike the given edge above, whose
      // failure ends the call.
      if (TWSMGetFacesBesideBendEdge(c, 1, &more) >= 0)
        for (int f : ValidTags(more)) faces->add(f);
    }
  }
  return TW_OK;
}

// Runs in three stages: find or make the connector cylinder, fix or link its radius, then tie each
// flange side to the cylinder through a plane at the junction. A failure part way leaves the
// relations appended so far in the host's arrays.
int TWSMConstructBendRadiusConstraints(int bendFace, int radiusRelation, const TWSMConstraintArrays &out) {
  int bend = bendFace;
  if (OperationType(out.interaction) == kOtherLayerOperation)
    if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &bend); s < 0) return s;
  int body = 0;
  if (QZ_FACE_ask_body(bend, &body) || !body) return TW_E_FAIL;
  CTWCurrentPartition partition;
  if (partition.SwitchTo(body)) return TW_E_FAIL;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bend, &id); s < 0) return s;
  QZ_tag_t surface = 0;
  QZ_CYL_sf_t cylinderData{};
  // The bend must lie on a cylinder; the query fails for another kind of surface, and the call
  // with it.
  if (QZ_FACE_ask_surf(bend, &surface) || !surface || QZ_CYL_ask(surface, &cylinderData)) return TW_E_FAIL;
  int cylinder = 0;
  if (const int s = TWSMFindConnectorCylinder(bend, &cylinder); s < 0) return s;
  // An existing connector cylinder is reused. Otherwise a copy of the bend's surface is attached
  // to the body under the bend's id.
  if (!cylinder) {
    QZ_tag_t copy = 0;
    if (QZ_ENTITY_copy(surface, &copy)) return TW_E_FAIL;
    if (const int s = TWSMAttachConnectorGeometry(body, copy, id)) return s;
    cylinder = copy;
  }
  const int radius = TWSMCreateConstraintRelation(out, 5, {cylinder});
  // Without a host relation the radius is held at its present value. With one, the host's relation
  // takes the radius of the twin on the other layer and an equation links the cylinder to it.
  if (!radiusRelation) {
    TWSMSetConstraintValue(out, radius, cylinderData.radius);
    if (radius) out.relations->Add(radius);
  } else {
    int twin = 0;
    double twinRadius = 0.0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin) < 0 || !TWSMGetBendRadius(twin, &twinRadius))
      return TW_E_FAIL;
    TWSMSetConstraintValue(out, radiusRelation, twinRadius);
    out.relations->Add(radiusRelation);
    if (radius) {
      // The constant is the difference of the two radii. For a cylinder of radius 3 with a twin of
      // radius 1 the terms are 3 - 1 - 2 = 0.
      TWSMAddConstraintEquation(out, {{radius, 1.0}, {radiusRelation, -1.0},
                                      {0, -std::fabs(cylinderData.radius - twinRadius)}});
      out.relations->Add(radius);
    }
  }
  // The two sides: the faces beside the bend grouped by id, each widened to its id's faces.
  TWSMID sideId[2] = {TWSMNullSMID(), TWSMNullSMID()};
  const TWVector3 axis = TWUnitVector(TWVectorFrom(cylinderData.basis_set.axis));
  for (int n : TWTopologyOf(bend, TWFaceClass)) {
    if (!TWSMHasSMFaceAttribute(n, nullptr) && !TWSMHasSMBendAttribute(n, nullptr)) continue;
    if (!MeetsAlongAxis(bend, n, axis)) continue;
    TWSMID nId{};
    if (TWSMGetSMID(n, &nId) < 0) continue;
    // The first id found claims slot 0 and a different one goes to slot 1: neighbours with ids A,
    // B, A leave A and B.
    if (TWSMIsSMIDNull(sideId[0]) || (nId.word0 == sideId[0].word0 && nId.word1 == sideId[0].word1))
      sideId[0] = nId;
    else
      sideId[1] = nId;
  }
  std::vector<int> sides[2];
  for (int t : {0, 1}) {
    TAG_LIST withId;
    if (!TWSMIsSMIDNull(sideId[t]) && !TWSMConvertIDtoFace(body, sideId[t], &withId)) return TW_E_FAIL;
    sides[t] = ValidTags(withId);
  }
  // A bend with a flange on one side alone keeps its radius relations and gets no side relations;
  // that is a success.
  if (sides[0].empty() || sides[1].empty()) return TW_OK;
  int result = TW_OK;
  for (int t : {0, 1}) {
    int w = 0;
    // The faces of a side share an id, but not each of them need touch the bend. The junction edge
    // and its plane need one that does.
    for (int f : sides[t])
      if (!w && TWSMIsFaceOfEntity(bend, f)) w = f;
    int junction = 0, plane = 0;
    if (!w || TWSMFindCommonEdgeOfFaces(bend, w, &junction)) return TW_E_FAIL;
    result = TWSMGetOrPlaceConnectorPlaneAtBend(bend, w, &plane);
    if (result < 0) return result;
    const int tangent = TWSMCreateConstraintRelation(out, 11, {plane, cylinder});
    if (tangent) {
      // The subtype goes on before the relation is appended, so the host's array receives it
      // complete.
      TWSMSetConstraintSubtype2(out, tangent, 1, false);
      out.relations->Add(tangent);
    }
    // Every face with the side's id is related to both the cylinder and the plane, including those
    // that do not touch the bend, so a split flange is held as one.
    for (int g : sides[t]) {
      (void)TWSMAddConstraintRelation(out, 13, {cylinder, g});
      (void)TWSMAddConstraintRelation(out, 10, {plane, g});
    }
    TAG_LIST beside;
    if (const int s = TWSMGetFacesBesideBendSide(bend, junction, &beside); s < 0) return s;
    for (int h : ValidTags(beside)) {
      // A side face for which the toolkit already reports a feature gets no relation here; a
      // failed query is treated like an empty answer.
      GRL::Array<int> features;
      if (TW_GRL_Topol_Get_Features(h, &features, out.interaction) || features.GetSize() == 0)
        (void)TWSMAddConstraintRelation(out, 15, {plane, h});
    }
  }
  return result;
}

int TWSMGetSelectedBendThicknessFaces(int interaction, const TWGRLTagSet &selected, TWGRLTagSet *faces) {
  faces->clear();
  if (!interaction) return TW_E_INVALIDARG;
  // Collects the faces at the vertices of the bends, which also catches those that touch a bend at
  // a corner alone. The set is kept through the loop, so bends of an earlier selected face count
  // for later plates too.
  std::set<int> around;
  for (int entity : selected) {
    if (TWSMHasSMFaceAttribute(entity, nullptr)) {
      TAG_LIST bends;
      (void)TWSMGetAdjacentBendsOfSMFace(entity, &bends);  // a face without bends adds nothing
      for (int b : ValidTags(bends))
        for (int v : TWTopologyOf(b, TWVertexClass))
          for (int f : TWTopologyOf(v, TWFaceClass)) around.insert(f);
      GRL::ResultType r = GRL::kResultOk;
      const int plate = GRL::FaceGetPlate(interaction, entity, &r);
      if (r || !plate) continue;
      GRL::Array<int> thickness;
      GRL::PlateGetThicknessFaces(interaction, plate, thickness, &r);
      if (r) continue;
      // A plate's thickness faces may run all round it; the intersection keeps those that reach a
      // bend.
      for (int i = 0; i < thickness.GetSize(); ++i)
        if (around.count(thickness[i])) faces->insert(thickness[i]);
    } else if (TWSMIsThicknessFace(entity)) {
      bool nextToBend = false;
      for (int n : TWTopologyOf(entity, TWFaceClass)) nextToBend = nextToBend || TWSMIsBendThicknessFace(n);
      if (nextToBend) faces->insert(entity);
    }
  }
  return TW_OK;
}

// Order matters: reliefs are validated and gaps cut for all bends first, then the neutral factor
// and radius are handled for the first bend, and last come the full-length, contour-flange and
// relief relations of each bend.
int TWSTSMBendCPFConstruction(TWSTSMBendCPFData *record, GRL::Array<int> *relations,
                              GRL::Array<GRL::Array<GRL::IntegerDoublePair>> *equations) {
  if (!record || !relations || !equations) return TW_E_INVALIDARG;
  const int interaction = TWRequestWord<int>(record, kInteraction), feature = TWRequestWord<int>(record, kFeature);
  if (!TWRequestWord<int>(record, kContext) || !interaction || !feature) return TW_E_INVALIDARG;
  const TWSMConstraintArrays out{.interaction = interaction, .relations = relations, .equations = equations};
  const int type = OperationType(interaction);
  TAG_LIST topologies;
  if (const int grl = TW_GRL_FeatureGetTopols(feature, interaction, &topologies, nullptr, nullptr)) {
    TWTraceError(0, 0, grl, nullptr, __FILE__, __LINE__, __func__);
    if (TWAssertReport("grlResult_test", __FILE__, __LINE__)) TWAssertBreak();
    return grl;
  }
  // The bends are picked before any gap is cut, so the later loops work on a fixed list.
  std::vector<int> bends;
  for (int t : ValidTags(topologies))
    if (IsOuterBend(t)) bends.push_back(t);
  for (int bend : bends) {
    // The relief constraints read the notch; its attribute is what a later rebuild of the bend reads.
    if (TWSMHasAdjacentReliefFace(bend)) (void)TWSMValidateBendReliefAttribute(bend, 1, nullptr, nullptr);
    TAG_LIST junction;
    if (const int s = TWSMGetSMNeighbourEdgesOfFace(bend, &junction); s < 0) return s;
    // The other-layer operation leaves the gaps as they are, so it goes no further than the relief
    // check and the edge query, whose failure still ends the call.
    if (type == kOtherLayerOperation) continue;
    for (int e : ValidTags(junction)) {
      TAG_LIST gapFaces;
      if (TWSMGetFacesBesideBendEdge(e, 0, &gapFaces) < 0) continue;
      for (int f : ValidTags(gapFaces)) (void)TWSMCreateTinyGapBetweenCoplanarFaces(e, f);  // a gap not cut leaves faces that may merge, nothing worse
    }
  }
  int result = TW_OK;
  // The radius relations are built for the first bend alone; the other bends of the feature get
  // theirs from the loop further down.
  if (!bends.empty()) {
    const int first = bends[0];
    int radiusRelation = 0;
    // The host's radius relation is read under the same condition as the neutral factor. Without
    // it radiusRelation stays 0 and the builder holds the present radius.
    if (TWRequestWord<int>(record, kHasNeutralFactor)) {
      radiusRelation = TWRequestWord<int>(record, kRadiusRelation);
      const double requested = TWRequestWord<double>(record, kNeutralFactor);
      double stored = 0.0;
      // Nothing is written when the stored factor can't be read or already agrees within the
      // tolerance.
      if (TWSMGetBendNF(first, &stored) && std::fabs(stored - requested) > tw::kPointTolerance) {
        int twin = 0;
        // Both layers must carry the same factor. The conditional finishes the lookup before it
        // reads twin, and a twin that isn't found becomes 0 and is skipped in the loop.
        for (int face : {first, TWSMFindCorrespondingFaceOnOtherLayer(first, &twin) >= 0 ? twin : 0}) {
          int attribute = 0;
          if (face && TWSMHasSMBendAttribute(face, &attribute) && TWSMFABAttrSetNF(&attribute, requested, 1))
            return TW_E_FAIL;
        }
      }
    }
    // This has to precede the radius builder, which reuses any connector cylinder it finds.
    if (type == kOtherLayerOperation && !TWSMHasCFAttribute(first, nullptr, nullptr))
      if (TWSMDeleteConnectorGeometryOfBend(first)) return TW_E_FAIL;
    if (TWSMConstructBendRadiusConstraints(first, radiusRelation, out) < 0) return TW_E_FAIL;
  }
  // Declared outside the loop, so one flagged bend switches it on for the bends after it. With the
  // request word 0 and the second of three bends flagged, the first gets no full-length relations
  // and the other two do.
  bool fullLength = TWRequestWord<int>(record, kFullLength) != 0;
  for (int bend : bends) {
    if (HasCFFlag(bend)) fullLength = true;
    if (fullLength) {
      TWGRLTagSet selected, thickness;
      GRL::ResultType r = GRL::kResultOk;
      const int n = GRL::GetSelectionCount(interaction, &r);
      // The loop stops at the first toolkit error and works with the entities gathered until then;
      // an empty selection simply passes an empty face list on.
      for (int i = 0; !r && i < n; ++i) {
        const int reference = GRL::GetSelection(interaction, i, &r);
        const int entity = r ? 0 : GRL::ReferenceGetEntity(interaction, reference, &r);
        if (!r && entity) selected.insert(entity);
      }
      if (!selected.empty()) (void)TWSMGetSelectedBendThicknessFaces(interaction, selected, &thickness);
      TAG_LIST faces;
      for (int f : thickness) faces.add(f);
      result = TWSMConstructFullLengthConstraints(bend, faces, out);
      if (result < 0) return TW_E_FAIL;
    }
    if (HasCFFlag(bend) && type != kOtherLayerOperation) {
      (void)TWSMConstructContourFlangeConstraints(bend, out);  // corner relations are a bonus, not a requirement
      // Clears a positive "skipped" code from the full-length step, so it is not returned for a
      // bend that also took this path.
      result = TW_OK;
    }
    if (TWSMHasAdjacentReliefFace(bend)) {
      result = TWSMConstructBendReliefConstraints(bend, out);
      if (result < 0) return TW_E_FAIL;
    }
  }
  // This is the code of the last step that set it, and it may be positive; negative codes from the
  // builders have already been returned as TW_E_FAIL.
  return result;
}
