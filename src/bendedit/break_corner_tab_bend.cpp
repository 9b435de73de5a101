#include "bendedit/break_corner_tab_bend.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "bendedit/break_corner.h"
#include "bendedit/edge_blend_attributes.h"
#include "bendedit/bend_bookkeeping.h"
#include "featurecore/round_completion.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/rebend_driver.h"
#include "unfold/unbend_driver.h"
#include "diagnostics/services.h"

namespace {

// The naming segment of the profile edge of a corner's filling tab.
constexpr int kFillSegmentId = 605;

bool Concave(int edge) {
  int kind = 0;
  return TWFindEdgeConvexity(edge, &kind) == 0 && kind == TWConvexityConcave;
}

bool IsLayerFace(int face) { return TWSMHasSMLayerFaceAttribute(face, nullptr) != 0; }

// The first neighbour of the face that is a layer-1 sheet-metal face or bend touching one of the
// vertices; false when a query fails.
bool PickNeighbour(int face, const QZ_tag_t vertices[2], int *pick) {
  *pick = 0;
  TAG_LIST around;
  if (!query_topology(face, TWFaceClass, &around)) return false;
  for (int g : around.to_vector()) {
    if (!TWSMHasSMFaceAttribute(g, nullptr) && !TWSMHasSMBendAttribute(g, nullptr)) continue;
    if (!(vertices[0] && TWSMEntityHasFace(vertices[0], g)) && !(vertices[1] && TWSMEntityHasFace(vertices[1], g)))
      continue;
    int layer = 0;
    if (TWSMGetSMLayer(g, &layer) < 0) return false;
    if (layer == 1) {
      *pick = g;
      return true;
    }
  }
  return true;
}

bool IsBend(int face) { return face && TWSMHasSMBendAttribute(face, nullptr) != 0; }
bool IsSheetFace(int face) { return face && TWSMHasSMFaceAttribute(face, nullptr) != 0; }
bool IsUnfoldedBend(int face) {
  int props = 0;
  return IsBend(face) && TWSMGetSMProps(face, &props) == 0 && (props & TWSMFABPropUnfolded);
}

std::vector<int> EdgeFaces(int edge) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out())) return {};
  return std::vector<int>(faces.get(), faces.get() + faces.count());
}

// An edge between two faces of which neither is a layer face: a corner of the thickness.
bool IsCornerCandidate(int edge) {
  const std::vector<int> faces = EdgeFaces(edge);
  return faces.size() == 2 && !IsLayerFace(faces[0]) && !IsLayerFace(faces[1]);
}

bool Point(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPoint(vertex, xyz) != 0) return false;
  *p = {xyz[0], xyz[1], xyz[2]};
  return true;
}

int Vertices(int entity, std::vector<int> *out) {
  TAG_LIST vertices;
  if (!query_topology(entity, TWVertexClass, &vertices)) return TW_E_FAIL;
  *out = vertices.to_vector();
  return 0;
}

// The fix-blend options of the treatment in the flat: those of the round completion, except that
// each blend face is made in a body of its own and the part keeps its edges, so that the blend
// only shapes the tab that fills the corner.
QZ_BODY_fix_blends_o_t SeparateBlendOptions(unsigned version) {
  QZ_BODY_fix_blends_o_t o = KrMRoundFixBlendsOptions(version, kTWSMBreakCornerFeatureType, 0);
  o.tokens_3[2] = 22721;
  return o;
}

// Gives the edges of H their blend records; the blended edges go to *blended.
int BlendInFlat(TAG_LIST *edges, double value, int type, TAG_LIST *blended) {
  if (type == kTWSMTreatmentRound) return TWSMSetEdgeRoundAttributes(edges, value, blended);
  if (type != kTWSMTreatmentChamfer) return 0;
  double setback = value;
  for (int h : edges->to_vector()) {
    int first = 0, second = 0;
    int code = TWSMFindThicknessFaces(h, &first, &second);
    if (code != 0) return code < 0 ? code : TW_E_FAIL;
    if (first && second) {
      double theta = 0;
      if ((code = TWSMBreakCornerAngle(h, first, second, &theta)) < 0) return code;
      if (!TWSMBreakCornerSetback(value, theta, &setback)) continue;
    }
    TAG_LIST one;
    one.add(h);
    if ((code = TWSMSetEdgeChamferAttributes(&one, setback, blended)) < 0) return code;
  }
  return 0;
}

// Marks every edge of the part's layer faces other than the flat bend's with the no-merge marker,
// so that the fills' unites keep them: a fill then merges with the flat bend's layer faces only,
// and the tab, the flat bend and the flange stay the faces the rebend finds (merged into one, the
// refold refuses the bend; kept apart from the bend, the fill is lost in the refold). The edges
// marked here go to *held, for TWSMReleaseHeldEdges.
int HoldFlatFaceEdges(int body, const TAG_LIST &F, TAG_LIST *held) {
  TAG_LIST faces, lines;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    if (F.find(face) >= 0 || IsBend(face) || !IsLayerFace(face)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    lines.add(edges);
  }
  return TWSMHoldEdgesFromMerge(lines, held);
}

int FixBlendsFailed() {
  TWPrintMessage("QZ_BODY_fix_blends\n");
  return TW_E_FAIL;
}

// The end of the replaced corner edge that lies in the tab face's plane.
int CornerOnFace(int topology, int face, TWPoint3 *corner) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(topology, ends)) return TW_E_FAIL;
  for (QZ_tag_t v : ends)
    if (v && Point(v, corner) && TWSMIsPointOnFaceSurface(corner->x, corner->y, corner->z, face)) return 0;
  return TW_E_FAIL;
}

QZ_tag_t LineBetween(const TWPoint3 &a, const TWPoint3 &b, QZ_INTERVAL_t *bounds) {
  const TWVector3 d = TWMathPointDifference(b, a);
  const double length = TWMathLength(d);
  const TWVector3 u = TWMathDirectionComponents(TWMathMakeDirection(d.x, d.y, d.z));
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = {{a.x, a.y, a.z}};
  sf.basis_set.axis = {{u.x, u.y, u.z}};
  QZ_tag_t line = 0;
  if (length <= tw::kLinearTolerance || QZ_LINE_create(&sf, &line)) return 0;
  *bounds = {{0.0, length}};
  return line;
}

// The region between the blend's edge on the tab face and the corner it replaced, as a planar
// sheet: the profile edge's curve closed by two lines through the corner. *profileEdge is the
// sheet's edge on that curve, *start and *end its ends.
int FillSheet(int profile, const TWPoint3 &corner, QZ_tag_t *sheet, QZ_tag_t *profileEdge, TWPoint3 *start,
              TWPoint3 *end) {
  QZ_tag_t curve = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_INTERVAL_t bounds[3]{};
  if (QZ_EDGE_ask_oriented_curve(profile, &curve, &sense) || !curve || QZ_EDGE_find_interval(profile, &bounds[0]))
    return TW_E_FAIL;
  QZ_VECTOR_t a{}, b{};
  if (QZ_CURVE_eval(curve, bounds[0].value[0], 0, &a) || QZ_CURVE_eval(curve, bounds[0].value[1], 0, &b))
    return TW_E_FAIL;
  *start = {a.coord[0], a.coord[1], a.coord[2]};
  *end = {b.coord[0], b.coord[1], b.coord[2]};
  CTWScratchEntity out(LineBetween(*end, corner, &bounds[1])), back(LineBetween(corner, *start, &bounds[2]));
  if (!out || !back) return TW_E_FAIL;
  const QZ_tag_t curves[3] = {curve, out.Get(), back.Get()};
  const QZ_CURVE_make_wire_body_o_t options{1, tw::kPointTolerance, QZ_LOGICAL_false};
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  if (TW_QZ_CURVE_make_wire_body_2(3, curves, bounds, &options, sheet, &n, edges.out(), index.out()) || n != 3)
    return TW_E_FAIL;
  QZ_tag_t faces[3] = {0, 0, 0};
  int fitted = 0;
  if (QZ_EDGE_make_faces_from_wire(n, edges.get(), nullptr, nullptr, faces) || !faces[0] ||
      QZ_FACE_attach_surf_fitting(faces[0], QZ_LOGICAL_false, &fitted))
    return TW_E_FAIL;
  for (int i = 0; i < n; ++i)
    if (index[i] == 0) *profileEdge = edges[i];
  return *profileEdge ? 0 : TW_E_FAIL;
}

}  // namespace

bool TWSMBreakCornerEdgeFindTabAndBend(int edge, int *tab, int *bend) {
  if (!Concave(edge)) return false;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices)) return false;
  const std::vector<int> faces = EdgeFaces(edge);
  if (faces.size() != 2 || IsLayerFace(faces[0]) || IsLayerFace(faces[1])) return false;
  int a = 0, b = 0;
  if (!PickNeighbour(faces[0], vertices, &a) || !PickNeighbour(faces[1], vertices, &b)) return false;
  int t = 0, n = 0;
  if (IsSheetFace(a) && IsBend(b)) {
    t = a, n = b;
  } else if (IsSheetFace(b) && IsBend(a)) {
    t = b, n = a;
  } else if (IsUnfoldedBend(a) && IsUnfoldedBend(b)) {
    t = a, n = b;
  } else {
    return false;
  }
  if (tab && bend) {
    *tab = t;
    *bend = n;
  }
  return true;
}

int TWSMBreakCornerBetweenTabAndBend(int body, int edge, TAG_LIST *deferred, int namingOwner, int namingContext,
                                     int featureType, unsigned version, double value, int type, int *status) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(edge, &klass) || klass != QZ_CLASS_edge) return 0;
  int T = 0, B = 0;
  if (!TWSMBreakCornerEdgeFindTabAndBend(edge, &T, &B)) {
    TWPrintMessage("TWSMBreakCornerEdgeFindTabAndBend\n");
    return TW_E_FAIL;
  }
  double t = 0;
  if (TWSMGetEdgeLength(edge, &t) != 0) return TW_E_FAIL;
  TWSMID id{};
  int code = TWSMGetSMID(B, &id);
  if (code < 0) return code;
  TAG_LIST F;
  if (!TWSMConvertIDtoFace(body, id, &F) || F.valid_count() == 0) return TW_E_FAIL;

  // The corner vertices on this bend, and the deferred edges that run through them.
  TAG_LIST V, H;
  const std::vector<int> D = deferred ? deferred->to_vector() : std::vector<int>{};
  for (int f : F.to_vector())
    for (int d : D) {
      QZ_tag_t ends[2] = {0, 0};
      if (!d || QZ_EDGE_ask_vertices(d, ends)) continue;
      for (QZ_tag_t v : ends)
        if (v && TWSMEntityHasFace(v, f)) {
          V.add(v);
          H.add(d);
        }
    }
  int props = 0;
  if ((code = TWSMGetSMProps(B, &props)) < 0) return code;

  const bool unbend = (props & TWSMFABPropUnfolded) == 0;
  if (unbend) {
    // The unbend moves the bend's vertices with the flat; the tab's stay, and so do the corners.
    std::vector<TWPoint3> positions;
    positions.reserve(static_cast<std::size_t>(V.valid_count()));
    for (int v : V.to_vector()) {
      TWPoint3 p{};
      if (!Point(v, &p)) return TW_E_FAIL;
      positions.push_back(p);
    }
    const PartOutcome unbent =
        TWSMUnbendDriver(&body, T, t, &F, namingContext, featureType, 0, 1, nullptr, 1, 0, 0, 0);
    if (!unbent.Success()) return TW_E_FAIL;
    H = TAG_LIST();
    F = TAG_LIST();
    if (!TWSMConvertIDtoFace(body, id, &F) || F.valid_count() == 0) return TW_E_FAIL;
    for (int f : F.to_vector()) {
      std::vector<int> vertices;
      if (Vertices(f, &vertices) < 0) return TW_E_FAIL;
      for (int v : vertices) {
        TWPoint3 p{};
        if (!Point(v, &p)) return TW_E_FAIL;
        bool recorded = false;
        for (const TWPoint3 &q : positions) recorded = recorded || TWSMArePointsCoincident(p, q);
        if (!recorded) continue;
        TAG_LIST around;
        if (!query_topology(v, TWEdgeClass, &around)) return TW_E_FAIL;
        for (int e : around.to_vector())
          if (IsCornerCandidate(e)) H.add(e);
      }
    }
  }

  TAG_LIST G;
  if ((code = BlendInFlat(&H, value, type, &G)) < 0) return code;
  if (G.valid_count()) {
    const QZ_BODY_fix_blends_o_t options = SeparateBlendOptions(version);
    TWFixedBlends made;
    code = TWFixBlends(TWWideString(), body, options, &made);
    if (code != 0 || made.fault != QZ_blend_fault_no_fault_c) return FixBlendsFailed();
    // The records served the separate blends only; left on the part, a later completion would
    // blend the corners a second time.
    for (int g : G.to_vector())
      if (QZ_EDGE_remove_blend(g) != QZ_ERROR_no_errors) return FixBlendsFailed();
    // Every blend face made apart from the part is scratch, whatever happens next.
    std::vector<CTWScratchBody> scratch;
    std::set<int> owners;
    for (int face : made.faces) {
      QZ_tag_t owner = 0;
      if (QZ_FACE_ask_body(face, &owner)) return TW_E_FAIL;
      if (owner && owner != body && owners.insert(owner).second) scratch.emplace_back(owner);
    }
    // A blend missing (or one too many) would leave a corner untreated, or treat one twice.
    if (static_cast<int>(made.faces.size()) != G.valid_count()) return FixBlendsFailed();
    TAG_LIST held;
    if (unbend && (code = HoldFlatFaceEdges(body, F, &held)) < 0) {
      TWSMReleaseHeldEdges(body, &held);
      return code;
    }
    for (std::size_t i = 0; i < made.faces.size() && code >= 0; ++i)
      code = TWSMAddTabAtBlendEdge(body, T, made.faces[i], made.topols[i], namingOwner, namingContext);
    TWSMReleaseHeldEdges(body, &held);
    if (code == TW_E_INVALIDARG && status) *status = kTWSMBreakCornerWarning;
    if (code < 0) return code;
  }
  if (unbend) {
    // The tabs may have taken over faces of the flat bend: fold what now carries its id.
    F = TAG_LIST();
    if (!TWSMConvertIDtoFace(body, id, &F) || F.valid_count() == 0) return TW_E_FAIL;
    PartOutcome outcome;
    const PartOutcome rebent =
        TWSMRebendBends(&outcome, &F, t, namingContext, featureType, 1, namingOwner, 0, &body, 0, 0);
    if (!rebent.Success()) return TW_E_FAIL;
  }
  return 0;
}

int TWSMAddTabAtBlendEdge(int body, int tabFace, int blendFace, int blendTopology, int namingOwner,
                          int namingContext) {
  double n[3];
  if (!TWGetFaceNormalAtPoint(tabFace, nullptr, n)) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(blendFace, edges.count_out(), edges.out())) return TW_E_FAIL;
  if (edges.count() != 4) return TW_E_INVALIDARG;
  int profile = 0;
  double depth = 0;
  for (int i = 0; i < 4; ++i) {
    const int e = edges[i];
    double mid[3];
    if (TWSMGetEdgeMidPoint(e, mid) != 0) return TW_E_FAIL;
    if (TWSMIsPointOnFaceSurface(mid[0], mid[1], mid[2], tabFace)) {
      profile = e;
      continue;
    }
    if (!TWVYIsLinearEdge(e)) continue;
    double ends[6];
    if (!TWSMGetEdgeEndPoints(e, ends)) return TW_E_FAIL;
    double u[3] = {ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (length == 0) continue;
    const double along = (u[0] * n[0] + u[1] * n[1] + u[2] * n[2]) / length;
    // A line running through the thickness is parallel to the tab's normal within this.
    if (std::fabs(std::fabs(along) - 1) < tw::kLinearTolerance && TWSMGetEdgeLength(e, &depth) != 0) return TW_E_FAIL;
  }
  if (!profile || depth <= 0) return TW_E_FAIL;

  TWPoint3 corner{};
  if (CornerOnFace(blendTopology, tabFace, &corner) != 0) return TW_E_FAIL;
  CTWScratchBody sheet;
  QZ_tag_t profileEdge = 0;
  TWPoint3 start{}, end{};
  if (FillSheet(profile, corner, sheet.Out(), &profileEdge, &start, &end) != 0) return TW_E_FAIL;
  if (KrMMNKRSetSegmentId(namingOwner, profileEdge, kFillSegmentId, namingContext) != 0) return TW_E_FAIL;

  const TWVector3 chord = TWMathPointDifference(end, start);
  const TWVector3 x = TWMathDirectionComponents(TWMathMakeDirection(chord.x, chord.y, chord.z));
  KrMProfilePlane plane{{start.x, start.y, start.z}, {n[0], n[1], n[2]}, {x.x, x.y, x.z}};
  KrMProfileStart at{{start.x, start.y, start.z}, {x.x, x.y, x.z}};
  const double direction[3] = {-n[0], -n[1], -n[2]};
  int target = body, tool = sheet.Get(), errorCode = 0, pmark = 0;
  const KrMBuildRecord r{.target = &target,
                         .tool = &tool,
                         .distance = depth,
                         .direction = direction,
                         .plane = &plane,
                         .start = &at,
                         .side = KrMSideAlong,
                         .extent = KrMExtentFinite,
                         .operation = 1,
                         .sheetMetalMode = 1,
                         .namingId = namingContext,
                         .oid = -1,
                         .pmarkSlot = &pmark,
                         .errorCode = &errorCode};
  const int result = KrMExtrudeClosedProfile(r);
  TWDropMark(pmark);  // the build's retry mark: the caller owns the roll-back
  // The unite consumes the profile; one still standing is scratch.
  QZ_class_t left = 0;
  if (QZ_ENTITY_ask_class(tool, &left) == 0 && left == QZ_CLASS_body) sheet.Reset(tool);
  else (void)sheet.Release();  // gone into the part
  if (result != 0) {
    TWPrintMessage("Failed in Protrusion API :TW_linear_open\n");
    return TW_E_FAIL;
  }
  return 0;
}
