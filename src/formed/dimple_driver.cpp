#include "formed/dimple_driver.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "formed/dimple_profile.h"
#include "formed/formed_sheet_faces.h"
#include "formed/formed_tool_thin_wall.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/parent_faces.h"
#include "material/open_profile.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/deformed_feature_split.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/sm_face_bend.h"
#include "surfacing/round_driver.h"
#include "surfacing/round_options.h"

namespace {

constexpr int kFaceNotFound = kKrMFormedFaceNotFound;
constexpr int kCollinearSegments = static_cast<int>(0x807b006bu);
// Compute versions from which the feature finds its die faces through tracking, rounds set by
// set, and orders its rounds by the punch.
constexpr unsigned kTrackedUniteVersion = 20, kRoundSetByVersion = 2, kPunchOrderVersion = 3;
constexpr unsigned kCleanByNeighboursVersion = 15;

struct Run {
  explicit Run(KrMDimpleParams &params) : p(params) {}
  KrMDimpleParams &p;
  int featureType = kKrMDimpleFeature;
  TWVector3 d{};  // forming direction
  double depth = 0.0;
  int entry = 0, exit = 0, entryLayer = 0, exitLayer = 0, booleanVersion = 0;
  std::vector<int> profileEdges;
  std::vector<TWPoint3> drawn;  // the middles of the profile's edges as drawn, before any run-on
  int tool = 0, startCap = 0, endCap = 0;
  std::vector<int> sides, bases, extensions;
  std::vector<int> toolFaces, offsetFaces;  // the wall pairs
  // From the tracked unite: the part's faces that came from tool faces (OA) and from offset faces
  // (OB), each with the face it came from, and the part faces beside the die edges on the exit
  // (X) and entry (Y) layers.
  std::vector<int> fromTool, fromOffset;
  std::map<int, std::vector<int>> madeFrom;  // tool or offset face -> the part's faces of it
  std::vector<int> dieExit, dieEntry;

  // Failure with the detail, written once.
  int Fail(int detail, const char *message = nullptr) {
    if (message) TWPrintMessage("%s", message);
    if (p.errorDetail && *p.errorDetail == 0) *p.errorDetail = detail;
    return TW_E_FAIL;
  }
};

bool Exists(int entity) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return entity && QZ_ENTITY_is(entity, &is) == 0 && is;
}

std::vector<int> EdgesOf(int body) {
  TWKernelArray<int> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return {};
  return std::vector<int>(edges.begin(), edges.end());
}

bool Holds(const std::vector<int> &list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

// Whether the point lies on one of the edges.
bool OnSomeEdge(const std::vector<int> &edges, const TWPoint3 &at) {
  const QZ_VECTOR_t v = TWToKernel(at);
  return std::any_of(edges.begin(), edges.end(), [&](int e) {
    QZ_range_r_t range{};
    return QZ_TOPOL_range_vector(e, &v, nullptr, &range) == 0 && range.result == QZ_range_result_found_c &&
           range.distance < tw::kLinearTolerance;
  });
}

// Whether a region edge runs along the boundary of the face the region lies on (where the cup
// stays open) rather than along the profile or its run-on.
bool OnFaceBoundary(int face, int edge) {
  double mid[3];
  return TWSMGetEdgeMidPoint(edge, mid) == 0 && OnSomeEdge(TWTopologyOf(face, TWEdgeClass), TWPointFrom(mid));
}

// The face on the other layer of a wall face: across the thickness for a planar face, else the
// face carrying its OtherId (a curved wall's twin is found by its id alone).
int OtherLayerOf(int face, int part, int *other) {
  *other = 0;
  if (TWVYIsPlanar(face)) return TWSMFindOtherLayerFace(face, part, other);
  TAG_LIST twins;
  if (!TWSMGetOtherLayerFaces(face, &twins).Success() || twins.valid_count() == 0) return kFaceNotFound;
  *other = twins.to_vector().front();
  return 0;
}

int TreatProfile(Run &r) {
  KrMDimpleParams &p = r.p;
  TWDirection3 snapped{};
  const TWVector3 given = TWVectorFrom(p.direction);
  TWSMGetSnappedUnitVector(&snapped, &given);
  PartOutcome outcome;
  const int classified = TWSMClassifyProfileVertices(&outcome, p.profile, TWAsVector(snapped), false).GetStatus();
  if (classified != 0 && classified != kCollinearSegments) return r.Fail(kKrMDimpleDetailProfile);
  const int sideFlag = p.profileSide == 2 ? p.dimensionSide == kKrMDimpleOutsideDimension
                                          : p.dimensionSide == kKrMDimpleInsideDimension;
  if (!TWSMCheckProfileSegmentsForBends(&outcome, p.profile, p.cornerRadius, p.thickness, sideFlag, 0, 0.0).Success())
    return r.Fail(kKrMDimpleDetailProfile);
  int first = 0, last = 0;
  if (!KrMBlendProfileCorners(&outcome, p.profile, p.cornerRadius, p.thickness, sideFlag, &first, &last).Success())
    return r.Fail(kKrMDimpleDetailProfile);
  // The clean-ups only drop doubled names; a profile whose edges cannot be read has none to drop.
  if (p.computeVersion >= kCleanByNeighboursVersion) {
    (void)KrMCleanProfileBlendMonikersByNeighbours(p.profile);
  } else {
    int open = 0;
    const bool longOpen = TWisOpenWire(p.profile, &open, nullptr, nullptr) == 0 && open && EdgesOf(p.profile).size() > 5;
    (void)(longOpen ? KrMCleanProfileBlendMonikers(p.profile, 0, 0) : KrMCleanProfileBlendMonikers(p.profile, first, last));
  }
  return 0;
}

// The part of the profile sheet that lies on the entry face becomes the tool profile.
int RegionOnEntryFace(Run &r, bool openProfile, const TWPoint3 ends[2]) {
  KrMDimpleParams &p = r.p;
  // The entry face's copy is scratch until the intersection consumes it.
  CTWScratchBody faceSheet;
  const QZ_tag_t entry[1] = {r.entry};
  if (TW_QZ_FACE_make_sheet_body(1, entry, faceSheet.Out())) return r.Fail(kKrMDimpleDetailFailed);
  bool keepHoles = false;
  if (openProfile)
    keepHoles = (KrMIsPointOnInnerLoopOfFace(r.entry, ends[0]) && KrMIsPointOnInnerLoopOfFace(r.entry, ends[1])) ||
                (KrMIsPointOnInnerLoopOfFace(r.exit, ends[0]) && KrMIsPointOnInnerLoopOfFace(r.exit, ends[1]));
  bool deleted = false;
  if (!keepHoles && TWDeleteHoleLoopsFromSheetBody(faceSheet.Get(), &deleted)) return r.Fail(kKrMDimpleDetailFailed);

  TWKernelArray<int> sheetFaces, profileFaces;
  if (QZ_BODY_ask_faces(faceSheet.Get(), sheetFaces.count_out(), sheetFaces.out()) || sheetFaces.count() == 0 ||
      QZ_BODY_ask_faces(p.profile, profileFaces.count_out(), profileFaces.out()))
    return r.Fail(kKrMDimpleDetailFailed);
  if (profileFaces.count() == 0) return r.Fail(kFaceNotFound);
  if (TWAttachMissingFaceSurfaces(p.profile)) return r.Fail(kKrMDimpleDetailFailed);
  double a[3], na[3], b[3], nb[3];
  if (TWGetFaceMidPointAndNormal(sheetFaces[0], a, na) || TWGetFaceMidPointAndNormal(profileFaces[0], b, nb))
    return r.Fail(kKrMDimpleDetailFailed);
  if (TWDot(TWVectorFrom(na), TWVectorFrom(nb)) < 0 && QZ_BODY_reverse_orientation(p.profile))
    return r.Fail(kKrMDimpleDetailFailed);

  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_intersect_c, false, true, tw::kPointTolerance);
  int count = 0;
  TWKernelArray<int> results;
  const int tools[1] = {faceSheet.Get()};
  if (TW_QZ_BODY_boolean_by_version(p.profile, 1, tools, &options, r.booleanVersion, &count, results.out()) ||
      count == 0)
    return r.Fail(kKrMDimpleDetailFailed, "Error in QZ_BODY_intersect_bodies\n");
  (void)faceSheet.Release();  // consumed
  // Of several pieces (a run-on that crosses a hole or a notch of the face closes off more than
  // the region) the one the drawn profile bounds is the region. The run-on joins a free end's edge
  // with its extension, so the region's edges need not keep the drawn edges' tags: the middle of a
  // drawn edge on the piece's boundary tells.
  int kept = results[0];
  if (count > 1) {
    kept = 0;
    for (int body : std::vector<int>(results.get(), results.get() + count)) {
      const std::vector<int> edges = EdgesOf(body);
      const bool touches =
          std::any_of(r.drawn.begin(), r.drawn.end(), [&](const TWPoint3 &at) { return OnSomeEdge(edges, at); });
      if (!kept && touches) kept = body;
      else TWDeleteScratch(body);
    }
    if (!kept) return r.Fail(kKrMDimpleDetailFailed, "Error in QZ_BODY_intersect_bodies\n");
  }
  (void)QZ_TOPOL_delete_redundant(kept);  // a sheet with redundant edges still sweeps
  if (KrMValidateDimpleSheet(kept, r.entry) != 0) return r.Fail(kKrMDimpleDetailSheetFaces, "KrMValidateDimpleSheet failed\n");
  for (int e : EdgesOf(kept))
    if (!Holds(r.profileEdges, e) && KrMMNKRSetSegmentId(p.featureTag, e, 1, p.featureId) < 0)
      return r.Fail(kKrMDimpleDetailFailed);
  p.profile = kept;
  return 0;
}

int SweepTool(Run &r) {
  KrMDimpleParams &p = r.p;
  int n = 0;
  TWKernelArray<int> laterals, bases;
  if (TW_SHEET_sweep(p.profile, r.d, r.depth, p.featureTag, p.featureId, 0, &r.endCap, &r.startCap, &n, laterals.out(),
                     bases.out(), nullptr, false, true, "", false))
    return r.Fail(kKrMDimpleDetailFailed);
  r.tool = p.profile;
  r.sides.assign(laterals.get(), laterals.get() + n);
  r.bases.assign(bases.get(), bases.get() + n);
  (void)QZ_TOPOL_delete_redundant(r.tool);  // a tool with redundant edges still cuts
  for (size_t i = 0; i < r.sides.size(); ++i)
    if (r.bases[i] && !Holds(r.profileEdges, r.bases[i]) && OnFaceBoundary(r.entry, r.bases[i]))
      r.extensions.push_back(r.sides[i]);
  return 0;
}

// The side faces the taper and the inside dimension move: those that exist and are no extension.
std::vector<int> MovableSides(const Run &r) {
  std::vector<int> out;
  for (int f : r.sides)
    if (Exists(f) && !Holds(r.extensions, f)) out.push_back(f);
  return out;
}

// The walls drawn about the cup's bottom, the opening wider than the bottom. Dimensioned inside,
// the bottom's inner face (a thickness up from the tool's end) keeps the profile's size.
int TaperSides(Run &r) {
  KrMDimpleParams &p = r.p;
  const std::vector<int> faces = MovableSides(r);
  if (faces.empty()) return 0;
  QZ_tag_t reference = 0;
  if (QZ_FACE_ask_surf(r.endCap, &reference) || !reference) return r.Fail(kKrMDimpleDetailFailed);
  // The bottom's inner plane is scratch: the walls are drawn about it and keep no tie to it.
  CTWScratchEntity moved;
  if (r.featureType == kKrMDimpleFeature && p.dimensionSide == kKrMDimpleInsideDimension) {
    const QZ_VECTOR_t shift = TWToKernel(-p.thickness * r.d);
    CTWScratchEntity move;
    if (QZ_TRANSF_create_translation(&shift, move.Out()) ||
        QZ_GEOM_transform(reference, move.Get(), tw::kLinearTolerance, moved.Out()) || !moved)
      return r.Fail(kKrMDimpleDetailFailed);
    reference = moved.Get();
  }
  const std::vector<QZ_tag_t> references(faces.size(), reference);
  const QZ_VECTOR_t d = TWToKernel(r.d);
  if (QZ_FACE_install_surfs_isocline(static_cast<int>(faces.size()), faces.data(), references.data(), &d,
                                     p.taperAngle, tw::kPointTolerance, QZ_LOGICAL_true))
    return r.Fail(kKrMDimpleDetailFailed);
  return 0;
}

int Cut(Run &r, int copy) {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_subtract_c, false, true, tw::kPointTolerance);
  int count = 0;
  TWKernelArray<int> results;
  const int tools[1] = {copy};
  if (TW_QZ_BODY_boolean_by_version(r.p.part, 1, tools, &options, r.booleanVersion, &count, results.out()) || count != 1)
    return r.Fail(kKrMDimpleDetailFailed, "Error in TW_QZ_BODY_boolean_by_version\n");
  return 0;
}

// Gives both faces of each wall pair a deform-face attribute (the tool face on the exit face's
// layer, the offset face on the entry face's) with fresh ids, each naming the other.
int AttributeWalls(Run &r) {
  for (size_t i = 0; i < r.toolFaces.size(); ++i) {
    int a = 0, b = 0;
    if (!TWSMPlaceSMDeformFaceAttribute(r.toolFaces[i], &a).Success() ||
        !TWSMPlaceSMDeformFaceAttribute(r.offsetFaces[i], &b).Success())
      return r.Fail(kFaceNotFound);
    TWSMID idA{}, idB{};
    if (!TWGetNewSMIDForBody(r.p.part, &idA) || !TWGetNewSMIDForBody(r.p.part, &idB) || TWSMFABAttrSetId(&a, &idA, 1) ||
        TWSMFABAttrSetId(&b, &idB, 1) || TWSMFABAttrSetLayer(&a, r.exitLayer, 0) ||
        TWSMFABAttrSetLayer(&b, r.entryLayer, 0) || TWSMFABAttrSetOtherId(&b, &idA, 1) ||
        TWSMFABAttrSetOtherId(&a, &idB, 1))
      return r.Fail(kFaceNotFound);
  }
  return 0;
}

// The tracked unite: every wall face records itself as its parent, so that the part's faces
// after the unite tell which tool or offset face they came from; the new edges beside part faces
// other than the entry and exit faces give the die faces of the rounds.
int TrackedUnite(Run &r, QZ_BODY_boolean_o_t options) {
  for (const std::vector<int> *faces : {&r.offsetFaces, &r.toolFaces})
    for (int f : *faces)
      if (KrMAttachParentFaceTagAsTempAttrib(f, f)) return r.Fail(kKrMDimpleDetailFailed);
  options.tracking = QZ_LOGICAL_true;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int tools[1] = {r.tool};
  if (TW_QZ_BODY_boolean_2(r.p.part, 1, tools, &options, tracking.Out(), results.Out()) ||
      results->result != QZ_boolean_result_success_c || results->n_bodies != 1)
    return r.Fail(kKrMDimpleDetailFailed, "Error in QZ_BODY_boolean_2\n");
  TWKernelArray<int> faces;
  if (QZ_BODY_ask_faces(r.p.part, faces.count_out(), faces.out())) return r.Fail(kKrMDimpleDetailFailed);
  for (int f : faces) {
    TAG_LIST parents;
    if (KrMGetParentFaceTagFromTempAttrib(f, parents)) continue;
    for (int parent : parents.to_vector()) {
      const bool tool = Holds(r.toolFaces, parent);
      if (!tool && !Holds(r.offsetFaces, parent)) continue;
      if (!Holds(tool ? r.fromTool : r.fromOffset, f)) (tool ? r.fromTool : r.fromOffset).push_back(f);
      r.madeFrom[parent].push_back(f);
    }
  }
  if (int s = TWSMGetSMLayer(r.exit, &r.exitLayer); s < 0) return s;
  if (int s = TWSMGetSMLayer(r.entry, &r.entryLayer); s < 0) return s;
  const auto walled = [&](int f) { return Holds(r.fromTool, f) || Holds(r.fromOffset, f); };
  for (int i = 0; i < tracking->n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &record = tracking->track_records[i];
    int edge = 0;
    for (int k = 0; k < record.n_product_topols && !edge; ++k) {
      QZ_class_t klass = 0;
      if (QZ_ENTITY_ask_class(record.product_topols[k], &klass) == 0 && klass == QZ_CLASS_edge)
        edge = record.product_topols[k];
    }
    if (!edge) continue;
    const std::vector<int> beside = TWTopologyOf(edge, TWFaceClass);
    if (beside.size() != 2 || Holds(beside, r.exit) || Holds(beside, r.entry)) continue;
    const int chosen = walled(beside[0]) ? beside[1] : beside[0];
    if (walled(chosen)) return r.Fail(kKrMDimpleDetailFailed);  // an edge between two wall faces
    int layer = 0;
    (void)TWSMGetSMLayer(chosen, &layer);  // a face without a layer is no die face
    if (layer == 0) continue;
    if (layer == r.exitLayer) r.dieExit.push_back(chosen);
    else if (layer == r.entryLayer) r.dieEntry.push_back(chosen);
    else return r.Fail(kKrMDimpleDetailFailed);
  }
  return 0;
}

int Unite(Run &r) {
  TW_BODY_save_to_file(r.tool, "DimpleToolBody");
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, true, true, tw::kPointTolerance);
  if (r.p.computeVersion >= kTrackedUniteVersion) return TrackedUnite(r, options);
  int count = 0;
  TWKernelArray<int> results;
  const int tools[1] = {r.tool};
  if (TW_QZ_BODY_boolean_by_version(r.p.part, 1, tools, &options, r.booleanVersion, &count, results.out()) || count != 1)
    return r.Fail(kKrMDimpleDetailFailed, "Error in TW_QZ_BODY_boolean_by_version\n");
  return 0;
}

struct RoundSet {
  TAG_LIST edges;
  double radius;
};

int Rounds(Run &r) {
  KrMDimpleParams &p = r.p;
  const bool dimple = r.featureType == kKrMDimpleFeature;
  TAG_LIST P, Q, R, S;
  // The bottom goes to P and Q, the walls to R and S, each face with its other-layer face. Before
  // the tracked unite the pair's own faces stand for themselves; after it, the part's faces made
  // from them.
  const bool tracked = p.computeVersion >= kTrackedUniteVersion;
  for (size_t i = 0; i < r.toolFaces.size(); ++i) {
    const int a = r.toolFaces[i], b = r.offsetFaces[i];
    const auto made = [&](int face) {
      if (!tracked) return Exists(face) ? std::vector<int>{face} : std::vector<int>{};
      const auto it = r.madeFrom.find(face);
      return it == r.madeFrom.end() ? std::vector<int>{} : it->second;
    };
    const std::vector<int> as = made(a), bs = made(b);
    const bool aGiven = tracked ? !as.empty() : a != 0, bGiven = tracked ? !bs.empty() : b != 0;
    const bool fromA = !as.empty();
    const bool cap = (fromA ? a : b) == r.endCap;
    for (int f : fromA ? as : bs) {
      int other = 0;
      if (OtherLayerOf(f, p.part, &other)) return r.Fail(kKrMDimpleDetailFailed);
      if (fromA) {
        (cap ? P : R).add(f);
        if (cap || bGiven) (cap ? Q : S).add(other);
      } else {
        (cap ? Q : S).add(f);
        if (cap || aGiven) (cap ? P : R).add(other);
      }
    }
  }
  TAG_LIST T, U;
  T.add(r.exit);
  U.add(r.entry);
  for (int f : r.dieExit) T.add(f);
  for (int f : r.dieEntry) U.add(f);
  std::vector<RoundSet> sets;
  auto add = [&](const TAG_LIST &x, const TAG_LIST &y, double radius) -> int {
    if (radius < tw::kLinearTolerance) return 0;
    RoundSet s{TAG_LIST(), radius};
    if (int err = KrMFindCommonEdgesOfFaceLists(&x, &y, &s.edges)) return err;
    if (s.edges.valid_count() > 0) sets.push_back(std::move(s));
    return 0;
  };
  const double t = p.thickness, punch = p.punchRadius, die = p.dieRadius;
  int err = 0;
  if (p.computeVersion >= kPunchOrderVersion && punch > r.depth && die > tw::kPointTolerance) {
    err = add(T, R, die);
    if (!err) err = add(U, S, t + die);
    if (!err && dimple) err = add(Q, S, punch);
    if (!err && dimple) err = add(P, R, punch + t);
  } else {
    if (dimple) err = add(Q, S, punch);
    if (!err) err = add(T, R, die);
    if (!err && dimple) err = add(P, R, punch + t);
    if (!err) err = add(U, S, die + t);
  }
  if (err) return r.Fail(kKrMDimpleDetailFailed);

  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  int detail = 0;
  for (RoundSet &s : sets) {
    int warning = 0;
    const double kind = kKrMRoundConstantList;
    TAG_LIST blends;
    const int status = KrMApiRound(p.featureTag, 1, &s.edges, &kind, &s.radius, 0, nullptr, 0, nullptr, &options, p.part,
                                   &detail, &warning, p.featureId, p.computeVersion, r.featureType, 0, nullptr, 0,
                                   nullptr, nullptr, &blends, nullptr, nullptr, nullptr);
    if (status < 0) {
      TWPrintMessage("Error in KrMApiRound\n");
      if (p.errorDetail && *p.errorDetail == 0 && detail) *p.errorDetail = detail;
      return status;
    }
    if (warning && detail == 0) return r.Fail(kKrMDimpleDetailFailed);
    const int placed = TWSMPlaceSMAttrOnDeformRounds(&blends, 0);
    if (placed < 0) {
      TWPrintMessage("Error in TWSMPlaceSMAttrOnDeformRounds\n");
      return placed;
    }
  }
  return 0;
}

int Build(Run &r) {
  KrMDimpleParams &p = r.p;
  r.featureType = p.dimple ? kKrMDimpleFeature : kKrMDrawnCutoutFeature;
  if (!p.direction) return r.Fail(kKrMDimpleDetailFailed);
  r.d = TWVectorFrom(p.direction);
  if (p.reverse == 1) r.d = -r.d;
  r.depth = p.depth + (p.depthReference == kKrMDimpleDepthAddsThickness ? p.thickness : 0.0);
  if (TWAttachMissingFaceSurfaces(p.profile)) return r.Fail(kKrMDimpleDetailFailed);

  if (p.treatmentCode == kKrMDimpleTreatProfile)
    if (int status = TreatProfile(r)) return status;

  r.profileEdges = EdgesOf(p.profile);
  for (int e : r.profileEdges) {
    double mid[3];
    if (TWSMGetEdgeMidPoint(e, mid)) return r.Fail(kKrMDimpleDetailFailed);
    r.drawn.push_back(TWPointFrom(mid));
  }
  if (KrMGetSmetalTopAndBottomFaces(p.part, p.profile, 0.0, &r.entry, &r.exit))
    return r.Fail(kKrMDimpleDetailSheetFaces, "KrMGetSmetalTopAndBottomFaces failed\n");

  int open = 0, ends[2] = {0, 0};
  if (TWisOpenWire(p.profile, &open, &ends[0], &ends[1])) return r.Fail(kKrMDimpleDetailFailed);
  bool regionFromFace = false;
  TWPoint3 endPoints[2]{};
  if (open) {
    // The free ends run on to the part's edges: the region they close off on the face is the cup's.
    if (!p.start) return r.Fail(kKrMDimpleDetailFailed);
    for (int i = 0; i < 2; ++i) {
      double at[3];
      if (!TWSMGetVertexPoint(ends[i], at)) return r.Fail(kKrMDimpleDetailFailed);
      endPoints[i] = TWPointFrom(at);
    }
    KrMProfileStart start{};
    std::copy(p.start, p.start + 3, start.point);
    std::copy(p.start + 3, p.start + 6, start.tangent);
    int joined = 0, reversed = 0, through = 0;
    if (KrMExtendOpenProfileToBody({.target = p.part,
                                    .profile = &p.profile,
                                    .firstEnd = ends[0],
                                    .secondEnd = ends[1],
                                    .normal = p.direction,
                                    .start = &start,
                                    .extensionMode = p.profileSide,
                                    .throughFlag = 0,
                                    .operation = 1,
                                    .namingId = p.featureTag,
                                    .oid = p.featureId,
                                    .joined = &joined,
                                    .reversed = &reversed,
                                    .throughOut = &through}))
      return r.Fail(kKrMDimpleDetailFailed);
    regionFromFace = true;
  }
  // A closed profile is the region itself: the cup forms inside it. (Turning the profile inside
  // out by its side, as other features extend theirs, would form the whole flat around it.)
  TW_BODY_save_to_file(p.profile, "dimp");
  double mid[3], n[3];
  if (TWGetFaceMidPointAndNormal(r.entry, mid, n)) return r.Fail(kKrMDimpleDetailFailed);
  if (TWLength(TWVectorFrom(n) - r.d) < tw::kPointTolerance) {
    // Forming out of the profile's face: the tool starts on the other face, through the sheet.
    const QZ_VECTOR_t shift = TWToKernel(-p.thickness * r.d);
    CTWScratchEntity move;
    if (QZ_TRANSF_create_translation(&shift, move.Out()) ||
        TW_QZ_BODY_transform(p.profile, move.Get(), tw::kLinearTolerance))
      return r.Fail(kKrMDimpleDetailFailed);
    for (TWPoint3 &at : r.drawn) at = at - p.thickness * r.d;
    r.depth += p.thickness;
    std::swap(r.entry, r.exit);
  }
  if (int s = TWSMGetSMLayer(r.exit, &r.exitLayer); s < 0) return s;
  if (int s = TWSMGetSMLayer(r.entry, &r.entryLayer); s < 0) return s;
  const unsigned version = p.computeVersion;
  r.booleanVersion = TWGetBooleanVersionForFeature(&r.featureType, &version, 0);

  if (regionFromFace)
    if (int status = RegionOnEntryFace(r, open != 0, endPoints)) return status;
  if (int status = SweepTool(r)) return status;

  if (p.taperAngle > tw::kLinearTolerance)
    if (int status = TaperSides(r)) return status;
  if (p.dimensionSide == kKrMDimpleInsideDimension && p.thickness >= tw::kLinearTolerance) {
    const std::vector<int> faces = MovableSides(r);
    const std::vector<double> offsets(faces.size(), p.thickness);
    if (!faces.empty() && TW_QZ_FACE_offset(static_cast<int>(faces.size()), faces.data(), offsets.data(),
                                            tw::kPointTolerance, QZ_LOGICAL_true))
      return r.Fail(kKrMDimpleDetailFailed);
  }

  // A cup that reaches a bend of the part forms into it: one 1e-6 over the bend line was built
  // short of its volume, and the part could not be laid flat.
  if (KrMCheckToolClearOfBends(r.tool, p.part, tw::kLinearTolerance)) return r.Fail(kFaceNotFound);

  // A corner of the start cap off the entry face makes a drawn tool; the cut waits for it.
  bool drawn = false;
  TWPoint3 pivot{};
  {
    TWKernelArray<double> points;
    if (KrMGetFaceVertexPoints(r.startCap, points.count_out(), points.out())) return r.Fail(kKrMDimpleDetailFailed);
    std::vector<QZ_VECTOR_t> vectors;
    for (int i = 0; i < points.count(); ++i) vectors.push_back(TWToKernel(TWPointFrom(points.get() + 3 * i)));
    TWKernelArray<QZ_tag_t> held;
    if (!vectors.empty() &&
        QZ_FACE_contains_vectors(r.entry, nullptr, static_cast<int>(vectors.size()), vectors.data(), held.out()))
      return r.Fail(kKrMDimpleDetailFailed);
    for (size_t i = 0; i < vectors.size(); ++i)
      if (!held[static_cast<int>(i)]) drawn = true, pivot = TWPointFrom(vectors[i]);
  }
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(r.tool, &copy)) return r.Fail(kKrMDimpleDetailFailed);
  if (!drawn)
    if (int status = Cut(r, copy)) return status;
  if (p.thickness < tw::kLinearTolerance) return r.Fail(kFaceNotFound);

  TAG_LIST open_, none;
  open_.add(r.startCap);
  if (r.featureType == kKrMDrawnCutoutFeature) open_.add(r.endCap);
  for (int f : r.extensions) open_.add(f);
  int kernelStatus = 0, pairs = 0;
  TWKernelArray<int> sources, products;
  const int walled = KrMApiThinWall({.body = r.tool,
                                     .offsetMode = kKrMThinWallNegated,
                                     .defaultOffset = p.thickness,
                                     .groupFaces = &none,
                                     .openCount = open_.valid_count(),
                                     .openFaces = &open_,
                                     .namingContext = p.featureTag,
                                     .ownerWord = p.featureId,
                                     .kernelStatus = &kernelStatus,
                                     .pairCount = &pairs,
                                     .sourceFaces = sources.out(),
                                     .offsetFaces = products.out(),
                                     .computeVersion = p.computeVersion,
                                     .featureType = r.featureType});
  if (walled < 0) return r.Fail(kKrMDimpleDetailFailed, "Error in KrMApiThinWall\n");
  for (int i = 0; i < pairs; ++i) {
    const int a = sources[i], b = products[i];
    if (TWVYIsPlanar(a) && TWVYIsPlanar(b)) {
      double pa[3], na[3], pb[3], nb[3];
      if (TWGetFaceMidPointAndNormal(a, pa, na) || TWGetFaceMidPointAndNormal(b, pb, nb)) continue;
      if (std::fabs(TWDot(TWVectorFrom(na), TWVectorFrom(nb)) + 1.0) > tw::kPointTolerance) continue;
    }
    r.toolFaces.push_back(a);
    r.offsetFaces.push_back(b);
  }

  if (drawn) {
    if (!KrMCreateDrawnToolBody(r.entry, r.startCap, pivot)) return r.Fail(kFaceNotFound);
    if (int status = Cut(r, copy)) return status;
  }
  // The hollow leaves the start cap open; a cap it kept is named.
  if (Exists(r.startCap) && KrMMNKRUpdateFaceMoniker(p.featureTag, r.startCap, r.startCap, p.featureId, 1, r.tool) < 0)
    return TW_E_FAIL;
  if (int status = AttributeWalls(r)) return status;
  if (int status = Unite(r)) return status;

  if (p.roundsCode == kKrMDimpleMakeRounds)
    if (int status = Rounds(r)) return status;

  if (p.splitFlag & 0xff) {
    const int split = KrMSMSplitDeformedFeatureThicknessFace(p.part, p.featureId);
    if (split < 0) {
      TWPrintMessage("Error in SplitDimpleThicknessFace\n");
      return split;
    }
  }
  if (p.syncData) {
    p.syncData->words[TWSMSyncFeatureCodeWord] = r.featureType;
    const bool layerOne = (p.dimensionSide == kKrMDimpleInsideDimension && r.entryLayer == 1) ||
                          (p.dimensionSide == kKrMDimpleOutsideDimension && r.exitLayer == 1);
    p.syncData->value = layerOne ? 1 : 2;
    return KrMBuildDeformLayerFaceMap(p.part, p.featureId, &p.syncData->layerFaceMap);
  }
  return 0;
}

}  // namespace

int KrMCreateDimpleDrawnCutout(KrMDimpleParams p) {
  Run r(p);
  const int status = Build(r);
  (void)KrMCleanUpTempParentFaceAttribs(p.part);
  if (r.tool && r.tool != p.part && Exists(r.tool)) (void)KrMCleanUpTempParentFaceAttribs(r.tool);
  return status;
}
