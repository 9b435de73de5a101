#include "material/thickness_cut.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/body_boolean_version.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "base/debug_switches.h"
#include "base/module_values.h"
#include "kernelaccess/box_overlap.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/model_checks.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/curve_simplify.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/profile_extension.h"
#include "material/closed_profile.h"
#include "material/face_sets.h"
#include "material/imprint_boolean.h"
#include "material/kernel_lists.h"
#include "material/open_profile.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "material/layer_sheets.h"
#include "moniker/material_services.h"

// The boxes of a target's faces and, once asked, of a face's edges, read while the target had the
// faces and edges listed: a cut makes new edges, so while they are the same the boxes stand.
struct KrMTargetBoxes {
  struct FaceEdges {
    bool few = false;  // no more than the test reads
    std::vector<QZ_BOX_t> boxes;
  };
  // A layer face's edges as segments, when every one is a line.
  struct Segments {
    bool straight = false;
    std::vector<std::array<TWPoint3, 2>> ends;
  };
  int target = 0;
  std::vector<int> faces, edges;
  std::vector<QZ_BOX_t> faceBoxes;  // faces[i]'s box at i
  std::map<int, FaceEdges> faceEdges;
  std::map<int, std::pair<bool, TWPlane>> planes;  // a face's plane, when it is one
  std::map<int, Segments> segments;
};

namespace {

constexpr int kRetryLayerCut = 5053;
constexpr int kBooleanOptionVersion1 = 1;
constexpr int kCheckFaceLimit = 32;
constexpr double kThickenTolerance = tw::kKernelFitTolerance;
// The most faces of a part, and edges of a layer face, that the straight-through test by boxes
// reads before leaving the question to the imprint: past them the boxes and the face's point test
// cost more than the imprint (measured: a plate 0.44 M instructions against 1.24 M, even at about
// 13 faces).
constexpr std::size_t kSurelyThroughFaceLimit = 12;
constexpr std::size_t kSurelyThroughEdgeLimit = 8;

// Entities a step made and deletes on every way out.
class Scratch {
 public:
  ~Scratch() {
    for (int tag : tags_) {
      QZ_logical_t alive = QZ_LOGICAL_false;
      if (tag && QZ_ENTITY_is(tag, &alive) == 0 && alive) TWDeleteScratch(tag);
    }
  }
  int Add(int tag) {
    tags_.push_back(tag);
    return tag;
  }

 private:
  std::vector<int> tags_;
};


int ImprintOptionsRun(int target, int tool, bool imprintTool, QZ_imprint_r_t *result) {
  QZ_BODY_imprint_o_t options{};
  options.o_t_version = 3;
  options.imprint_tool = imprintTool ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  options.tokens[0] = 22780;
  options.tokens[1] = 22790;
  options.tokens[2] = 22780;
  options.tokens[3] = 22790;
  return TW_QZ_BODY_imprint_body(target, tool, &options, result);
}

// The faces of a wire of the edges (copied into a new wire body), one per loop, each with a
// surface fitted to its loop; empty when they cannot be made.
std::vector<int> FacesOfEdges(const std::vector<int> &edges, Scratch *scratch) {
  QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_true, tw::kPointTolerance};  // a profile with holes has several loops
  QZ_tag_t wire = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  if (QZ_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &options, &wire, &n, newEdges.out())) return {};
  scratch->Add(wire);
  std::vector<int> wireEdges(newEdges.get(), newEdges.get() + n);
  std::vector<QZ_tag_t> made(wireEdges.size(), 0);
  if (QZ_EDGE_make_faces_from_wire(static_cast<int>(wireEdges.size()), wireEdges.data(), nullptr, nullptr,
                                   made.data()))
    return {};
  std::vector<int> faces;
  for (QZ_tag_t face : made) {
    if (!face || std::find(faces.begin(), faces.end(), face) != faces.end()) continue;
    // A face made from a wire has no surface until one is fitted to its loop.
    if (QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr)) return {};
    faces.push_back(face);
  }
  return faces;
}

int BodyOf(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

bool Normal(int face, double n[3]) { return TWGetFaceNormalAtPoint(face, nullptr, n) == 1; }

bool SameArea(int a, int b) {
  const double areaA = KrMFaceArea(a), areaB = KrMFaceArea(b);
  return std::isfinite(areaA) && std::isfinite(areaB) &&
         std::fabs(areaA - areaB) <= tw::kPointTolerance * std::max(areaA, areaB);
}

bool Parallel(const double a[3], const double b[3]) {
  return std::fabs(1.0 - std::fabs(TWDotProductXYZ(a, b))) < tw::kPointTolerance;
}

// The profile's plane, from a point of its first edge and its first face's normal; false when
// the face has no surface to give the normal.
bool ProfilePlane(const std::vector<int> &profileEdges, const std::vector<int> &profileFaces, TWPoint3 *on,
                  TWVector3 *normal) {
  double p[3], n[3];
  if (profileEdges.empty() || profileFaces.empty() || TWGetEdgeMidPoint(profileEdges[0], p) != 0 ||
      !Normal(profileFaces[0], n))
    return false;
  *on = TWMathMakePoint(p[0], p[1], p[2]);
  *normal = TWMathMakeVector(n[0], n[1], n[2]);
  return true;
}

// How far the edge lies from the profile's plane when it lies in a plane parallel to it (its ends
// and middle at one height), else -1. The tool's walls stand on the profile's loops, so an edge
// they imprint lies over a loop and this is its distance from the profile, found without
// measuring it against every loop of the profile (which grows with the square of the loops).
double HeightOverProfile(int edge, const TWPoint3 &on, const TWVector3 &normal) {
  const double at[3] = {0, 0.5, 1};
  double points[3][3];
  if (TWEvalEdgeAtFractions(edge, 3, at, points) != 0) return -1;
  double heights[3];
  for (int i = 0; i < 3; ++i)
    heights[i] = TWDot(TWMathPointDifference(TWMathMakePoint(points[i][0], points[i][1], points[i][2]), on), normal);
  if (std::fabs(heights[1] - heights[0]) > tw::kLinearTolerance || std::fabs(heights[2] - heights[0]) > tw::kLinearTolerance)
    return -1;
  return std::fabs(heights[0]);
}

// The edge's distance from the profile: its height over the profile's plane where that is it,
// else measured.
int DistanceFromProfile(int edge, int profile, const TWPoint3 *on, const TWVector3 *normal, double *distance) {
  if (on && normal) {
    *distance = HeightOverProfile(edge, *on, *normal);
    if (*distance >= 0) return 0;
  }
  QZ_range_r_t range{};
  const int status = QZ_TOPOL_range(edge, profile, nullptr, &range);
  *distance = range.distance;
  return status;
}

// The width of the gap between two parallel faces and the move that takes face b across it onto
// face a's surface. Two planes give them along their normal, without measuring the faces against
// each other edge by edge (which, on faces with many holes, costs more than the cut); other faces
// are measured, and the move joins their nearest points.
int GapAcross(int a, int b, double *width, QZ_VECTOR_t *shift) {
  TWPlane planeA, planeB;
  if (TWGetFacePlane(a, &planeA) && TWGetFacePlane(b, &planeB)) {
    const TWVector3 normalA = TWAsVector(planeA.normal);
    const double h = TWDot(TWMathPointDifference(planeA.point, planeB.point), normalA);
    *width = std::fabs(h);
    *shift = QZ_VECTOR_t{{h * normalA.x, h * normalA.y, h * normalA.z}};
    return 0;
  }
  QZ_range_r_t range{};
  const int status = QZ_TOPOL_range(a, b, nullptr, &range);
  *width = range.distance;
  KrMVec3Subtract(shift->coord, range.end[0].vector.coord, range.end[1].vector.coord);
  return status;
}

// Whether the faces B, moved onto the faces A across the gap between them (which must be the
// thickness), cover them one for one. The kernel calls faces coincident once they share any area,
// so a tool that narrows or widens through the sheet would pass: a face must also be as large
// as its partner.
bool CoincideAcrossThickness(const std::vector<int> &facesA, const std::vector<int> &facesB, double thickness) {
  if (facesA.empty() || facesA.size() != facesB.size()) return false;
  double na[3], nb[3];
  if (!Normal(facesA[0], na) || !Normal(facesB[0], nb) || !Parallel(na, nb)) return false;
  double gap = 0;
  QZ_VECTOR_t shift{};
  if (GapAcross(facesA[0], facesB[0], &gap, &shift) || std::fabs(gap - thickness) >= tw::kPointTolerance) return false;
  QZ_tag_t move = 0;
  if (QZ_TRANSF_create_translation(&shift, &move)) return false;
  const int status = QZ_BODY_transform(BodyOf(facesB[0]), move, tw::kLinearTolerance);
  TWDeleteScratch(move);
  if (status) return false;
  // Faces that share area have meeting boxes: only those pairs are asked whether they coincide.
  std::vector<QZ_BOX_t> boxesB(facesB.size());
  for (std::size_t i = 0; i < facesB.size(); ++i)
    if (QZ_TOPOL_find_box(facesB[i], &boxesB[i])) return false;
  for (int a : facesA) {
    QZ_BOX_t boxA{};
    if (QZ_TOPOL_find_box(a, &boxA)) return false;
    bool covered = false;
    for (std::size_t i = 0; i < facesB.size() && !covered; ++i) {
      if (!TWBoxesMeet(boxA, boxesB[i], tw::kLinearTolerance)) continue;
      int result = QZ_FACE_coi_no_c;
      if (TWFaceCoincidence(a, facesB[i], tw::kLinearTolerance, nullptr, &result) == 0 &&
          (result == QZ_FACE_coi_same_c || result == QZ_FACE_coi_opposed_c) && SameArea(a, facesB[i]))
        covered = true;
    }
    if (!covered) return false;
  }
  return true;
}

bool IsLinearBetween(int edge, QZ_tag_t a, QZ_tag_t b) {
  QZ_tag_t curve = 0, vertices[2] = {0, 0};
  QZ_class_t cls = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || QZ_ENTITY_ask_class(curve, &cls) || cls != QZ_CLASS_line ||
      QZ_EDGE_ask_vertices(edge, vertices))
    return false;
  return (vertices[0] == a && vertices[1] == b) || (vertices[0] == b && vertices[1] == a);
}

// function: QZ_boolean_subtract_c, or QZ_boolean_subtract_direct_c for a cut only the kernel's
// direct prism cut may make (refused at once, nothing changed, otherwise). *missed (when asked):
// the kernel found the tool clear of the target, which it left as it was.
int Subtract(int target, int *tool, int function, bool *missed = nullptr) {
  TWTidyRedundantTopology(*tool);
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(function);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  int status = TW_QZ_BODY_boolean_2(target, 1, tool, &options, tracking.Out(), results.Out());
  if (status == 0 && results->result == QZ_boolean_result_failed_c) status = TW_BOOLEAN_FAILED;
  if (status == 0) *tool = 0;
  if (missed) *missed = status == 0 && results->result == QZ_boolean_result_no_clash_c;
  return status;
}

// Through the next and through all run the tool until it has passed the part: a tool that still
// took nothing missed it, where a finite depth may stop short of the material as drawn.
bool PromisesMaterial(int extent) { return extent == KrMExtentThrough || extent == KrMExtentThroughAll; }

// Cuts the target with one thickened solid (older boolean, version 1): the solid's side faces
// matched with the part's side faces through the thicken-track pairs, retried once without them.
int CutWithSolid(int target, int solid, int versionA, int *pmark) {
  TWTidyRedundantTopology(solid);
  int status = 0;
  // A precision that cannot come down is reported by the reset itself and does not stop the cut.
  for (int edge : KrMAskTags(QZ_BODY_ask_edges, solid, &status)) (void)KrMResetEdgePrecision(edge);
  if (status) return status;
  std::vector<int> solidFaces, partFaces;
  // Without the pairs the cut runs without matched topology.
  if (KrMCollectThickenTrackPairs(solid, &solidFaces, &partFaces)) {
    solidFaces.clear();
    partFaces.clear();
  }
  std::vector<QZ_boolean_match_region_t> regions;
  for (std::size_t i = 0; i < solidFaces.size(); ++i) {
    QZ_boolean_match_region_t r{};
    r.o_t_version = 1;
    r.regions[0] = partFaces[i];
    r.regions[1] = solidFaces[i];
    r.match_type = QZ_boolean_match_overlap_c;
    r.tolerance = tw::kPointTolerance;
    regions.push_back(r);
  }
  (void)TWSMStripSMBendAndFaceAttributes(solid);  // the solid's layer attributes must not reach the part
  auto attempt = [&](bool matched) {
    QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_subtract_c);
    QZ_boolean_matched_region_t match{};
    if (matched && !regions.empty()) {
      match.o_t_version = 1;
      match.n_match_regions = static_cast<int>(regions.size());
      match.match_regions = regions.data();
      options.matched_region = &match;
    }
    int n = 0;
    TWKernelArray<QZ_tag_t> bodies;
    int code = TW_QZ_BODY_boolean_by_version(target, 1, &solid, &options, kBooleanOptionVersion1, &n, bodies.out());
    if (code == KrMFaceBooleanNoChange) code = 0;
    if (code == 0 && n > 1) code = KrMNotSheetMetal;
    bool fault = false;
    if (code == 0) {
      int faces = 0;
      const std::vector<int> all = KrMAskTags(QZ_BODY_ask_faces, target, &faces);
      if (all.size() < static_cast<std::size_t>(kCheckFaceLimit)) {
        bool ok = true;
        TWCheckBodiesAfterCall(1, &target, &ok);
        fault = !ok;
      }
    }
    return std::pair{code, fault};
  };
  int mark = 0;
  QZ_tag_t partition = 0;
  if (QZ_ENTITY_ask_partition(target, &partition) == 0) (void)TWRenewMarkInSlot(partition, &mark);
  auto [code, fault] = attempt(true);
  const bool retry = versionA < 8 ? (code == 5060 || code == 5059 || fault) : (code != 0 || fault);
  if (retry && mark && TWPmarkGoto(mark, 0) == 0) std::tie(code, fault) = attempt(false);
  if (pmark) TWReplaceMarkInSlot(pmark, mark);
  else TWDropMark(mark);
  return code;
}

// Sheets of the face sets of one layer that the tool takes out.
int LayerPieces(const KrMThicknessCut &c, int layer, int toolCopy, int driverFlag, std::vector<int> *sheets,
                bool *imprinted, bool *nearestOnly, Scratch *scratch) {
  TAG_LIST faces;
  if (KrMGetFacesOnLayer(c.target, layer, &faces) < 0) return KrMNotSheetMetal;
  const std::vector<int> layerFaces = faces.to_vector();
  if (layerFaces.empty()) return KrMNotSheetMetal;
  int status = KrMTagThicknessEdgesNearTool(static_cast<int>(layerFaces.size()), layerFaces.data(), toolCopy);
  if (status) return status;
  int sheet = 0;
  status = KrMMakeLayerSheet(layerFaces, &sheet);
  if (status) return status;
  scratch->Add(sheet);
  const std::vector<int> sheetFaces = KrMAskTags(QZ_BODY_ask_faces, sheet, &status);
  const std::vector<int> toolFaces = KrMAskTags(QZ_BODY_ask_faces, toolCopy, &status);
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  status = QZ_FACE_imprint_faces(static_cast<int>(sheetFaces.size()), sheetFaces.data(),
                                 static_cast<int>(toolFaces.size()), toolFaces.data(), &options, imprint.Out());
  if (status && status != 1067 && status != QZ_ERROR_no_change) return status;
  *imprinted = imprint->n_target_edges > 0 || KrMAskTags(QZ_BODY_ask_faces, sheet, &status).size() > sheetFaces.size();
  if (*imprinted) {
    status = KrMNameImprintedEdges(imprint->tool_edges, imprint->n_tool_edges, imprint->target_edges, c.namingId, c.oid,
                                   toolCopy);
    std::vector<std::vector<int>> sets;
    const KrMImprintEdgePairs pairs{imprint->target_edges, imprint->tool_edges,
                                    std::min(imprint->n_target_edges, imprint->n_tool_edges)};
    if (!status)
      status = driverFlag ? KrMGroupLayerFaceSets(sheet, toolCopy, c.extent, c.throughFlag && c.versionA > 2, pairs, &sets,
                                                  nearestOnly)
                          : KrMGroupLayerFaceSetsSimple(sheet, toolCopy, c.extent, pairs, &sets);
    for (std::size_t i = 0; i < sets.size() && !status; ++i) {
      QZ_tag_t piece = 0;
      status = QZ_FACE_make_sheet_body(static_cast<int>(sets[i].size()), sets[i].data(), &piece);
      if (!status) sheets->push_back(scratch->Add(piece));
    }
  }
  return status;
}

// Points along a line or circle edge, flattened onto the profile's plane (their ends, quarters
// and middle fix such an edge), and the edge's height along the normal. False for any other
// curve and for an edge not at one height.
bool FlatPointsOfEdge(int edge, const TWVector3 &normal, std::array<TWPoint3, 5> *out, double *height) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &cls) ||
      (cls != QZ_CLASS_line && cls != QZ_CLASS_circle))
    return false;
  const double at[5] = {0, 0.25, 0.5, 0.75, 1};
  double points[5][3];
  if (TWEvalEdgeAtFractions(edge, 5, at, points) != 0) return false;
  for (int i = 0; i < 5; ++i) {
    const TWPoint3 p = TWMathMakePoint(points[i][0], points[i][1], points[i][2]);
    const double h = TWDot(TWMathPointDifference(p, TWMathMakePoint(0, 0, 0)), normal);
    if (i == 0) *height = h;
    else if (std::fabs(h - *height) > tw::kLinearTolerance) return false;
    (*out)[i] = TWMathMakePoint(p.x - h * normal.x, p.y - h * normal.y, p.z - h * normal.z);
  }
  return true;
}

bool SamePoint(const TWPoint3 &a, const TWPoint3 &b) {
  return TWMathLength(TWMathPointDifference(a, b)) <= tw::kLinearTolerance;
}

// Whether the two levels of section edges are the same closed loops seen along the normal, edge
// for edge (lines and circles only): then the faces the general test would make of them coincide
// across the gap with the same areas, and it would answer yes. False means "not known": the
// general test decides.
bool SameLoopsAcross(const std::vector<int> &levelA, const std::vector<int> &levelB, const TWVector3 &normal,
                     double thickness) {
  std::vector<std::array<TWPoint3, 5>> a(levelA.size()), b(levelB.size());
  double heightA = 0, heightB = 0;
  for (std::size_t i = 0; i < levelA.size(); ++i) {
    double h = 0;
    if (!FlatPointsOfEdge(levelA[i], normal, &a[i], &h) || (i && std::fabs(h - heightA) > tw::kLinearTolerance)) return false;
    heightA = h;
  }
  for (std::size_t i = 0; i < levelB.size(); ++i) {
    double h = 0;
    if (!FlatPointsOfEdge(levelB[i], normal, &b[i], &h) || (i && std::fabs(h - heightB) > tw::kLinearTolerance)) return false;
    heightB = h;
  }
  if (std::fabs(std::fabs(heightA - heightB) - thickness) >= tw::kPointTolerance) return false;
  // Closed: each end meets an even number of ends (a ring edge meets itself).
  for (const auto &edge : a)
    for (int end : {0, 4}) {
      int meeting = 0;
      for (const auto &other : a) meeting += SamePoint(edge[end], other[0]) + SamePoint(edge[end], other[4]);
      if (meeting % 2) return false;
    }
  std::vector<bool> taken(a.size(), false);
  for (const auto &edge : b) {
    bool found = false;
    for (std::size_t i = 0; i < a.size() && !found; ++i) {
      if (taken[i]) continue;
      bool along = true, against = true;
      for (int k = 0; k < 5; ++k) {
        along = along && SamePoint(edge[k], a[i][k]);
        against = against && SamePoint(edge[k], a[i][4 - k]);
      }
      found = taken[i] = along || against;
    }
    if (!found) return false;
  }
  return true;
}

// The edges and faces of a profile: a sheet, or the one face standing for it. False when the kernel
// does not answer.
bool ProfileEdgesAndFaces(int profile, std::vector<int> *edges, std::vector<int> *faces) {
  QZ_class_t cls = 0;
  int status = QZ_ENTITY_ask_class(profile, &cls);
  if (status == 0 && cls == QZ_CLASS_face) {
    *edges = KrMAskTags(QZ_FACE_ask_edges, profile, &status);
    *faces = {profile};
  } else if (status == 0) {
    *edges = KrMAskTags(QZ_BODY_ask_edges, profile, &status);
    if (status == 0) *faces = KrMAskTags(QZ_BODY_ask_faces, profile, &status);
  }
  return status == 0;
}

// The target's face boxes in *boxes: those read before when keep is set and the target still has
// the faces and edges it had then, else read now. False when the kernel does not answer.
bool ReadTargetBoxes(int target, const std::vector<int> &faces, bool keep, KrMTargetBoxes *boxes) {
  std::vector<int> edges;
  if (keep) {
    int status = 0;
    edges = KrMAskTags(QZ_BODY_ask_edges, target, &status);
    if (status) return false;
    if (boxes->target == target && boxes->faces == faces && boxes->edges == edges) return true;
  }
  *boxes = KrMTargetBoxes{.target = target,
                          .faces = faces,
                          .edges = std::move(edges),
                          .faceBoxes = {},
                          .faceEdges = {},
                          .planes = {},
                          .segments = {}};
  boxes->faceBoxes.resize(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (QZ_TOPOL_find_box(faces[i], &boxes->faceBoxes[i])) {
      boxes->target = 0;
      return false;
    }
  return true;
}

// The boxes of the face's edges, read once for the boxes kept; null when the face has more edges
// than the test reads or the kernel does not answer.
const std::vector<QZ_BOX_t> *FaceEdgeBoxes(int face, KrMTargetBoxes *boxes) {
  auto found = boxes->faceEdges.find(face);
  if (found == boxes->faceEdges.end()) {
    int status = 0;
    const std::vector<int> edges = KrMAskTags(QZ_FACE_ask_edges, face, &status);
    if (status) return nullptr;
    KrMTargetBoxes::FaceEdges read;
    read.few = edges.size() <= kSurelyThroughEdgeLimit;
    for (std::size_t i = 0; read.few && i < edges.size(); ++i) {
      QZ_BOX_t box{};
      if (QZ_TOPOL_find_box(edges[i], &box)) return nullptr;
      read.boxes.push_back(box);
    }
    found = boxes->faceEdges.emplace(face, std::move(read)).first;
  }
  return found->second.few ? &found->second.boxes : nullptr;
}

// The face's plane (false when it is none), read once for the boxes kept.
bool KeptFacePlane(int face, KrMTargetBoxes *boxes, TWPlane *plane) {
  auto found = boxes->planes.find(face);
  if (found == boxes->planes.end()) {
    TWPlane read;
    const bool isPlane = TWGetFacePlane(face, &read);
    found = boxes->planes.emplace(face, std::pair{isPlane, read}).first;
  }
  *plane = found->second.second;
  return found->second.first;
}

double Coordinate(const TWPoint3 &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Whether the point, on the plane face square to the axis and clear of its edges, lies inside the
// face: crossings of a ray along the first other axis with its edges, when all are lines (their
// ends read once for the boxes kept). 1 inside, 0 outside, -1 not told (a curved edge, or the
// kernel did not answer).
int InsideByStraightEdges(int face, const TWPoint3 &point, int axis, KrMTargetBoxes *boxes) {
  auto found = boxes->segments.find(face);
  if (found == boxes->segments.end()) {
    KrMTargetBoxes::Segments read;
    int status = 0;
    const std::vector<int> edges = KrMAskTags(QZ_FACE_ask_edges, face, &status);
    read.straight = status == 0 && !edges.empty();
    const double ends[2] = {0, 1};
    for (std::size_t i = 0; read.straight && i < edges.size(); ++i) {
      QZ_tag_t curve = 0;
      QZ_class_t cls = 0;
      double at[2][3];
      read.straight = QZ_EDGE_ask_curve(edges[i], &curve) == 0 && curve && QZ_ENTITY_ask_class(curve, &cls) == 0 &&
                      cls == QZ_CLASS_line && TWEvalEdgeAtFractions(edges[i], 2, ends, at) == 0;
      if (read.straight)
        read.ends.push_back({TWMathMakePoint(at[0][0], at[0][1], at[0][2]), TWMathMakePoint(at[1][0], at[1][1], at[1][2])});
    }
    if (!read.straight) read.ends.clear();
    found = boxes->segments.emplace(face, std::move(read)).first;
  }
  if (!found->second.straight) return -1;
  const int u = (axis + 1) % 3, w = (axis + 2) % 3;
  const double pu = Coordinate(point, u), pw = Coordinate(point, w);
  bool inside = false;
  for (const auto &[a, b] : found->second.ends) {
    const double au = Coordinate(a, u), aw = Coordinate(a, w), bu = Coordinate(b, u), bw = Coordinate(b, w);
    if ((aw > pw) != (bw > pw) && pu < au + (pw - aw) * (bu - au) / (bw - aw)) inside = !inside;
  }
  return inside ? 1 : 0;
}

// Whether a face stands along the direction or square to it: a plane whose normal is square to it
// or along it, or a cylinder whose axis is along it. Such faces are what sweeping a loop of lines
// and arcs along the direction makes, walls and caps.
bool AlongOrAcross(int face, const TWVector3 &direction) {
  QZ_tag_t surface = 0;
  QZ_class_t cls = 0;
  if (QZ_FACE_ask_surf(face, &surface) || !surface || QZ_ENTITY_ask_class(surface, &cls)) return false;
  if (cls == QZ_CLASS_plane) {
    TWPlane plane;
    if (!TWGetFacePlane(face, &plane)) return false;
    const double d = std::fabs(TWDot(plane.normal, direction));
    return d < tw::kPointTolerance || std::fabs(1 - d) < tw::kPointTolerance;
  }
  QZ_CYL_sf_t cyl{};
  if (cls != QZ_CLASS_cyl || QZ_CYL_ask(surface, &cyl)) return false;
  const QZ_VECTOR_t &a = cyl.basis_set.axis;
  return std::fabs(1 - std::fabs(TWDot(TWMathMakeVector(a.coord[0], a.coord[1], a.coord[2]), direction))) <
         tw::kPointTolerance;
}

// A tool read as its profile swept straight along the profile's normal, which lies along a
// coordinate axis: walls along the normal and caps square to it.
struct StraightTool {
  TWPoint3 on{};  // on the profile's plane
  TWVector3 normal{};
  int axis = -1;
  std::vector<int> walls, caps;
  std::vector<double> capHeights;  // over the profile's plane
  double low = HUGE_VAL, high = -HUGE_VAL;  // the lowest and highest cap
};

// The tool as that sweep, one wall per profile edge (two when swept both ways); false when it is
// none, or the kernel does not answer.
bool ReadStraightTool(int tool, int profile, StraightTool *t) {
  std::vector<int> profileEdges, profileFaces;
  if (!ProfileEdgesAndFaces(profile, &profileEdges, &profileFaces) ||
      !ProfilePlane(profileEdges, profileFaces, &t->on, &t->normal))
    return false;
  t->normal = TWUnitVector(t->normal);
  // Along an axis, so that boxes tell heights along it.
  const double components[3] = {t->normal.x, t->normal.y, t->normal.z};
  for (int k = 0; k < 3; ++k)
    if (std::fabs(1 - std::fabs(components[k])) < tw::kPointTolerance) t->axis = k;
  if (t->axis < 0) return false;
  int status = 0;
  for (int face : KrMAskTags(QZ_BODY_ask_faces, tool, &status)) {
    if (!AlongOrAcross(face, t->normal)) return false;
    TWPlane cap;
    if (TWGetFacePlane(face, &cap) && std::fabs(1 - std::fabs(TWDot(cap.normal, t->normal))) < tw::kPointTolerance) {
      const double h = TWDot(cap.point - t->on, t->normal);
      t->low = std::min(t->low, h);
      t->high = std::max(t->high, h);
      t->capHeights.push_back(h);
      t->caps.push_back(face);
    } else {
      t->walls.push_back(face);
    }
  }
  // A tool swept both ways has each wall in two, split at the profile's plane.
  const std::size_t k = profileEdges.size();
  return status == 0 && (t->walls.size() == k || t->walls.size() == 2 * k);
}

// Whether the tool surely passes straight through the sheet, told without imprinting: the tool is
// the profile swept along its normal (walls along it, caps square to it) across both layers; the
// only faces of the target that come near the tool's box are two planes square to the normal, the
// thickness apart, whose edges all stay clear of the box and whose insides hold the profile. The
// imprint would then cut the profile's loops into both layers and nothing else. False means "not
// known": the imprint decides.
bool SurelyStraightThrough(int target, int tool, int profile, double thickness, const QZ_BOX_t *toolBoxKnown,
                           KrMTargetBoxes *kept) {
  int status = 0;
  const std::vector<int> targetFaces = KrMAskTags(QZ_BODY_ask_faces, target, &status);
  // Boxing every face and both layers' edges costs more than the imprint on a part of many faces.
  if (status || targetFaces.size() > kSurelyThroughFaceLimit) return false;
  StraightTool t;
  if (!ReadStraightTool(tool, profile, &t)) return false;
  const TWPoint3 &on = t.on;
  const TWVector3 &normal = t.normal;
  const int axis = t.axis;
  // The boxes of the tool and the profile square to the normal are one.
  QZ_BOX_t toolBox = toolBoxKnown ? *toolBoxKnown : QZ_BOX_t{}, profileBox{};
  if ((!toolBoxKnown && QZ_TOPOL_find_box(tool, &toolBox)) || QZ_TOPOL_find_box(profile, &profileBox)) return false;
  for (int k = 0; k < 3; ++k)
    if (k != axis && (std::fabs(toolBox.coord[k] - profileBox.coord[k]) > tw::kPointTolerance ||
                      std::fabs(toolBox.coord[k + 3] - profileBox.coord[k + 3]) > tw::kPointTolerance))
      return false;
  const double reach = 10 * tw::kPointTolerance;
  KrMTargetBoxes fresh;
  KrMTargetBoxes &boxes = kept ? *kept : fresh;
  if (!ReadTargetBoxes(target, targetFaces, kept != nullptr, &boxes)) return false;
  std::vector<std::pair<int, double>> layers;  // the faces near the tool, with their heights
  for (std::size_t i = 0; i < targetFaces.size(); ++i) {
    const int face = targetFaces[i];
    if (!TWBoxesMeet(boxes.faceBoxes[i], toolBox, reach)) continue;
    TWPlane plane;
    if (layers.size() == 2 || !KeptFacePlane(face, &boxes, &plane) ||
        std::fabs(1 - std::fabs(TWDot(plane.normal, normal))) >= tw::kPointTolerance)
      return false;
    layers.emplace_back(face, TWDot(plane.point - on, normal));
  }
  if (status || layers.size() != 2 ||
      std::fabs(std::fabs(layers[0].second - layers[1].second) - thickness) >= tw::kPointTolerance)
    return false;
  // The imprint's test tells the two levels by their distances from the profile: a profile
  // between the layers leaves them alike, and that test answers no.
  if (layers[0].second * layers[1].second < 0 && std::fabs(layers[0].second) > tw::kPointTolerance &&
      std::fabs(layers[1].second) > tw::kPointTolerance)
    return false;
  // No step of the tool between the layers: its section there is the profile's.
  const double bottom = std::min(layers[0].second, layers[1].second), top = std::max(layers[0].second, layers[1].second);
  for (double h : t.capHeights)
    if (h > bottom + reach && h < top - reach) return false;
  for (const auto &[face, height] : layers) {
    // A cap may lie on a layer: a through tool starts at the profile's plane.
    if (height < t.low - reach || height > t.high + reach) return false;
    const std::vector<QZ_BOX_t> *edgeBoxes = FaceEdgeBoxes(face, &boxes);
    if (!edgeBoxes) return false;
    for (const QZ_BOX_t &box : *edgeBoxes)
      if (TWBoxesMeet(box, toolBox, reach)) return false;
  }
  // No other face comes near the tool and no edge of the layers comes into its box, so the box's
  // span over either layer is all inside it or all outside, and the material under one layer in the
  // box reaches the other (no other face could end it): one point of the profile, taken onto one
  // layer, tells for both.
  const TWPoint3 onLayer = on + layers[0].second * normal;
  // A batch asks the same layer for every tool: its edges read once tell the point's side.
  if (kept)
    if (const int inside = InsideByStraightEdges(layers[0].first, onLayer, axis, kept); inside >= 0) return inside == 1;
  const QZ_VECTOR_t v = TWToKernel(onLayer);
  const QZ_FACE_contains_vectors_o_t options{2, 0.0};
  TWKernelArray<QZ_tag_t> where;
  return QZ_FACE_contains_vectors(layers[0].first, &options, 1, &v, where.out()) == 0 && where[0] == layers[0].first;
}

// The test by boxes when the shortcuts are on, counted when it answers.
bool StraightThroughByBoxes(int target, int tool, int profile, double thickness, const QZ_BOX_t *toolBox,
                            KrMTargetBoxes *kept) {
  if (!TWLibraryShortcutsOn() || !SurelyStraightThrough(target, tool, profile, thickness, toolBox, kept)) return false;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::StraightThroughByBoxes);
  return true;
}

// Whether a point inside the first of the faces lies inside the part's material.
bool InsidePart(int target, const std::vector<int> &faces) {
  double p[3], n[3];
  if (faces.empty() || TWGetFaceMidPointAndNormal(faces[0], p, n) != 0) return false;
  const QZ_VECTOR_t at = TWToKernel(TWPointFrom(p));
  int containment = 0;
  QZ_tag_t on = 0;
  return QZ_BODY_contains_vector(target, &at, &containment, &on) == 0 && containment == QZ_containment_in_c;
}

// Whether the tool passes straight through the sheet: the target imprinted on a copy of the tool
// crosses it in a copy of the profile, one layer or both layers away, the thickness apart.
// toolBox: the tool's box when the caller has it already; kept: the target's boxes a batch keeps;
// boxesAsked: the test by boxes has answered "not known" already. *uncrossed (when asked): the
// imprint found no crossing at all, so the tool either misses the part or has its caps on the
// layers; only the cut tells which.
int PassesStraightThrough(int target, int tool, int profileCopy, double thickness, bool *through,
                          const QZ_BOX_t *toolBox = nullptr, KrMTargetBoxes *kept = nullptr, bool boxesAsked = false,
                          bool *uncrossed = nullptr) {
  *through = false;
  if (uncrossed) *uncrossed = false;
  if (!boxesAsked && StraightThroughByBoxes(target, tool, profileCopy, thickness, toolBox, kept)) {
    *through = true;
    return 0;
  }
  int status = 0;
  Scratch scratch;
  const int profile = profileCopy;  // only read: the faces made of its edges are new bodies
  const std::vector<int> profileEdges = KrMAskTags(QZ_BODY_ask_edges, profile, &status);
  if (status) return status;
  std::vector<int> profileFaces = KrMAskTags(QZ_BODY_ask_faces, profile, &status);
  if (profileFaces.empty()) profileFaces = FacesOfEdges(profileEdges, &scratch);
  QZ_tag_t toolCopy = 0;
  status = QZ_ENTITY_copy(tool, &toolCopy);
  if (status) return status;
  scratch.Add(toolCopy);
  // Only the copy is imprinted: the part stays as it is until the cut.
  std::vector<int> edges, vertices;
  {
    CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
    status = ImprintOptionsRun(toolCopy, target, false, imprint.Out());
    edges.assign(imprint->target_edges, imprint->target_edges + imprint->n_target_edges);
    vertices.assign(imprint->target_vertices, imprint->target_vertices + imprint->n_target_vertices);
  }
  if (status == QZ_ERROR_no_change) status = 0;
  if (status) return status;
  const std::size_t k = profileEdges.size();
  if (edges.empty()) {
    // Crossing nothing, a tool whose profile lies inside the part lies wholly in the material: a
    // pocket no sheet-metal cut makes, where the subtraction would leave a void.
    *through = !InsidePart(target, profileFaces);
    if (uncrossed) *uncrossed = *through;
  } else {
    if (k == 1 && edges.size() == 3 && vertices.size() == 2) {
      for (std::size_t i = 0; i < edges.size(); ++i)
        if (IsLinearBetween(edges[i], vertices[0], vertices[1])) {
          edges.erase(edges.begin() + static_cast<long>(i));
          break;
        }
    }
    if (!profileFaces.empty() && edges.size() == k) {
      *through = CoincideAcrossThickness(profileFaces, FacesOfEdges(edges, &scratch), thickness);
    } else if (!profileFaces.empty() && edges.size() == 2 * k) {
      std::vector<int> groupA, groupB;
      double d0 = 0;
      TWPoint3 on{};
      TWVector3 normal{};
      const bool planar = ProfilePlane(profileEdges, profileFaces, &on, &normal);
      for (int edge : edges) {
        double distance = 0;
        status = DistanceFromProfile(edge, profile, planar ? &on : nullptr, planar ? &normal : nullptr, &distance);
        if (status) return status;
        if (groupA.empty()) {
          d0 = distance;
          groupA.push_back(edge);
        } else if (std::fabs(d0 - distance) < tw::kPointTolerance && groupA.size() < k) {
          groupA.push_back(edge);
        } else if (std::fabs(thickness - std::fabs(d0 - distance)) < tw::kPointTolerance && groupB.size() < k) {
          groupB.push_back(edge);
        }
      }
      if (groupA.size() == k && groupB.size() == k) {
        // The loops compared edge by edge first: making faces of them costs more than the rest
        // of the test.
        *through = (planar && SameLoopsAcross(groupA, groupB, normal, thickness)) ||
                   CoincideAcrossThickness(FacesOfEdges(groupB, &scratch), FacesOfEdges(groupA, &scratch), thickness);
      }
    }
  }
  return 0;
}

// The part's faces before a cut: how many, and the highest tag (any face a cut makes has a
// higher one: tags are handed out upwards and never again).
struct FaceTally {
  std::size_t count = 0;
  int highest = 0;
};

// Whether the part the cut left shows that the tool went straight through the sheet, as the
// imprint's test would have found before the cut: the part lost no face and gained only walls of
// the tool (its caps lay outside the material, no face was split), and the walls' other
// neighbours are two planes square to the normal, the thickness apart and not either side of the
// profile: the walls then span the sheet between them. Any other face the tool met would have
// been cut, split or taken away, and would border a wall or be missing.
bool CutWentStraightThrough(const StraightTool &t, const FaceTally &before, const std::vector<int> &after,
                            double thickness) {
  std::vector<int> walls = t.walls, added;
  std::sort(walls.begin(), walls.end());
  for (int face : after) {
    if (std::binary_search(walls.begin(), walls.end(), face)) added.push_back(face);
    else if (face > before.highest || std::find(t.caps.begin(), t.caps.end(), face) != t.caps.end()) return false;
  }
  // What is left of after lies among the faces before; as many of them as before: none went.
  if (added.empty() || after.size() - added.size() != before.count) return false;
  std::sort(added.begin(), added.end());
  std::vector<int> layers;
  int status = 0;
  for (int wall : added)
    for (int edge : KrMAskTags(QZ_FACE_ask_edges, wall, &status))
      for (int face : KrMAskTags(QZ_EDGE_ask_faces, edge, &status)) {
        if (std::binary_search(added.begin(), added.end(), face) ||
            std::find(layers.begin(), layers.end(), face) != layers.end())
          continue;
        if (layers.size() == 2) return false;
        layers.push_back(face);
      }
  if (status || layers.size() != 2) return false;
  double levels[2];
  for (int i = 0; i < 2; ++i) {
    TWPlane plane;
    if (!TWGetFacePlane(layers[i], &plane) ||
        std::fabs(1 - std::fabs(TWDot(plane.normal, t.normal))) >= tw::kPointTolerance)
      return false;
    levels[i] = Coordinate(plane.point, t.axis);
  }
  const double bottom = std::min(levels[0], levels[1]), top = std::max(levels[0], levels[1]);
  if (std::fabs(top - bottom - thickness) >= tw::kPointTolerance) return false;
  // The imprint's test tells the layers by their distances from the profile, which one between
  // them leaves alike: such a cut goes by the layers' sheets.
  const double profile = Coordinate(t.on, t.axis);
  return profile <= bottom + tw::kPointTolerance || profile >= top - tw::kPointTolerance;
}

// The cut made first and kept when the part it leaves shows the tool went straight through the
// sheet: the imprint's test on a copy of the tool reads every face of the part, where the cut's
// result tells it from the few faces beside the tool. Otherwise the part goes back to how it was
// and *cut stays false. Only a straight tool along an axis, inside the part's box across it (when
// given), on a part of more faces than the boxes' test reads, with the shortcuts on.
int CutIfSeenStraightThrough(int target, int *tool, int profileCopy, double thickness, const QZ_BOX_t *targetBox,
                             bool *cut) {
  *cut = false;
  StraightTool t;
  if (!TWLibraryShortcutsOn() || !ReadStraightTool(*tool, profileCopy, &t)) return 0;
  // A tool reaching over the part's box across the normal cuts its side: not straight through,
  // and no try is needed to tell.
  QZ_BOX_t toolBox{};
  if (targetBox && QZ_TOPOL_find_box(*tool, &toolBox) == 0)
    for (int k = 0; k < 3; ++k)
      if (k != t.axis && (toolBox.coord[k] < targetBox->coord[k] + tw::kPointTolerance ||
                          toolBox.coord[k + 3] > targetBox->coord[k + 3] - tw::kPointTolerance))
        return 0;
  int status = 0;
  FaceTally before;
  for (int face : KrMAskTags(QZ_BODY_ask_faces, target, &status)) {
    ++before.count;
    before.highest = std::max(before.highest, face);
  }
  // The mark must bring the tool back too.
  QZ_tag_t partition = 0, toolPartition = 0;
  if (status || QZ_ENTITY_ask_partition(target, &partition) || QZ_ENTITY_ask_partition(*tool, &toolPartition) ||
      partition != toolPartition)
    return 0;
  // On a part the boxes read, a cut they leave open is seldom straight through, and a try that
  // fails costs more than the imprint there.
  if (before.count <= kSurelyThroughFaceLimit) return 0;
  CTWPartitionMark mark = CTWPartitionMark::OnPartition(partition);
  if (!mark.Valid()) return 0;
  const int toolTag = *tool;
  // Only a cut the kernel makes directly can have gone straight through; any other is refused
  // before the modeller runs, where a general boolean would be built only to be undone.
  if (Subtract(target, tool, QZ_boolean_subtract_direct_c) == 0) {
    const std::vector<int> after = KrMAskTags(QZ_BODY_ask_faces, target, &status);
    if (status == 0 && CutWentStraightThrough(t, before, after, thickness)) {
      // The cut stands; a mark the kernel would not drop goes with its partition's next goto.
      (void)mark.Commit();
      *cut = true;
      TWNoteLibraryShortcutTaken(TWLibraryShortcut::StraightThroughSeenInTheCut);
      return 0;
    }
  }
  *tool = toolTag;  // back with the part
  return mark.RollBack();
}

}  // namespace

int KrMCutWithPlanarToolThroughThickness(int target, int *tool, int profileCopy, double thickness, bool retry,
                                         const QZ_BOX_t *targetBox) {
  int status = 0;
  if (KrMAskTags(QZ_BODY_ask_shells, target, &status).size() > 2) return KrMPlanarCutNotThrough;
  if (status) return status;
  if (!retry) {
    // On a part of few faces the boxes tell before any cut; past those the cut itself tells.
    bool through = StraightThroughByBoxes(target, *tool, profileCopy, thickness, nullptr, nullptr);
    if (!through) {
      bool cut = false;
      status = CutIfSeenStraightThrough(target, tool, profileCopy, thickness, targetBox, &cut);
      if (status || cut) return status;
      status = PassesStraightThrough(target, *tool, profileCopy, thickness, &through, nullptr, nullptr, true);
      if (status) return status;
    }
    if (!through) return KrMPlanarCutNotThrough;
  }
  bool missed = false;
  status = Subtract(target, tool, QZ_boolean_subtract_c, &missed);
  return status == 0 && missed ? KrMSubtractNoResult : status;
}

namespace {

// Tools whose boxes come nearer than this may touch the same faces of the part: the later one is
// tested and cut only after the earlier one (ten times the boolean's reach).
constexpr double kHeldToolGap = 10 * tw::kPointTolerance;

// A cut that is not held runs after the held ones, as it would have one profile at a time.
int CutHeldFirst(const KrMThicknessCut &c) { return c.batch ? c.batch->Cut() : 0; }

// The box of a tool swept straight from the profile's face: its caps' box, which holds every wall
// (a point of a wall lies between a point of one cap and the same point moved onto the other), so
// the walls' surfaces need not be boxed. False for a cut without both caps.
bool CapsBox(const KrMThicknessCut &c, QZ_BOX_t *box) {
  QZ_BOX_t far{};
  if (!c.profileFace || !c.farCap || QZ_TOPOL_find_box(c.profileFace, box) || QZ_TOPOL_find_box(c.farCap, &far))
    return false;
  for (int k = 0; k < 3; ++k) {
    box->coord[k] = std::min(box->coord[k], far.coord[k]);
    box->coord[k + 3] = std::max(box->coord[k + 3], far.coord[k + 3]);
  }
  return true;
}

// The profile copy of a cut handed only the profile's face, made of that face; a copy the kernel
// refuses leaves the cut without one, as a refused copy of the profile did.
void CopyProfileFromFace(KrMThicknessCut *c) {
  if (c->profileCopy || !c->profileFace) return;
  const QZ_FACE_make_sheet_bodies_o_t options{.o_t_version = 2};
  int n = 0;
  TWKernelArray<QZ_tag_t> sheets;
  if (QZ_FACE_make_sheet_bodies(1, &c->profileFace, &options, &n, sheets.out()) == 0 && n == 1) c->profileCopy = sheets[0];
  else if (n > 0) TWDeleteScratch(n, sheets.get());
  c->profileFace = 0;
}

bool BoxesApart(const double a[6], const double b[6]) {
  for (int k = 0; k < 3; ++k)
    if (a[k] > b[k + 3] + kHeldToolGap || b[k] > a[k + 3] + kHeldToolGap) return true;
  return false;
}

// The layer sheets whose sheet holds the profile inside its material; none when the profile's
// plane cannot be read.
void SheetsHoldingProfile(const KrMThicknessCut &c, const std::vector<int> (&layerSheets)[2], std::vector<int> *out) {
  std::vector<int> edges, faces;
  TWPoint3 on{};
  TWVector3 normal{};
  if (!c.profileCopy || !ProfileEdgesAndFaces(c.profileCopy, &edges, &faces) || !ProfilePlane(edges, faces, &on, &normal))
    return;
  normal = TWUnitVector(normal);
  for (const std::vector<int> &layer : layerSheets)
    for (int sheet : layer)
      if (KrMProfileLiesInSheet(sheet, on, normal, c.thickness)) out->push_back(sheet);
}

}  // namespace

KrMThroughCutBatch::KrMThroughCutBatch() = default;

KrMThroughCutBatch::~KrMThroughCutBatch() {
  Scratch scratch;
  for (const Held &h : held_) {
    scratch.Add(h.tool);
    scratch.Add(h.cut.profileCopy);
  }
}

int KrMThroughCutBatch::HoldIfStraightThrough(KrMThicknessCut *c, bool *held) {
  *held = false;
  QZ_BOX_t box{};
  if (!c->tool || !*c->tool || (!CapsBox(*c, &box) && QZ_TOPOL_find_box(*c->tool, &box)))
    return 0;  // the driver cuts it alone
  // Every held tool cuts one target; only tools starting along x within the widest held box's
  // reach of this one can come near it.
  bool near = !held_.empty() && held_.front().cut.target != c->target;
  const double from = box.coord[0] - kHeldToolGap - widestHeld_, to = box.coord[3] + kHeldToolGap;
  for (auto it = heldByStart_.lower_bound(from); !near && it != heldByStart_.end() && it->first <= to; ++it)
    near = !BoxesApart(held_[it->second].box, box.coord);
  if (near) {
    const int status = Cut();
    if (status) return status;
  }
  int status = 0;
  if (KrMAskTags(QZ_BODY_ask_shells, c->target, &status).size() > 2 || status) return 0;
  if (!targetBoxes_) targetBoxes_ = std::make_unique<KrMTargetBoxes>();
  // The profile's face answers the test by boxes as its copy would; the copy is made only for the
  // imprint's test, should the boxes not tell.
  const bool byFace = !c->profileCopy;
  bool through = byFace && StraightThroughByBoxes(c->target, *c->tool, c->profileFace, c->thickness, &box,
                                                  targetBoxes_.get());
  if (!through) {
    CopyProfileFromFace(c);
    // A tool that promises material and crossed nothing may miss the part: held, its miss would
    // be lost in the joint subtraction, so the driver cuts it alone and the kernel tells.
    bool uncrossed = false;
    if (!c->profileCopy ||
        PassesStraightThrough(c->target, *c->tool, c->profileCopy, c->thickness, &through, &box, targetBoxes_.get(),
                              byFace, &uncrossed) ||
        !through || (uncrossed && PromisesMaterial(c->extent)))
      return 0;
  }
  Held h{*c, *c->tool, {}};
  std::copy(box.coord, box.coord + 6, h.box);
  h.cut.batch = nullptr;
  h.cut.errorCode = nullptr;
  h.cut.targetBox = nullptr;  // read on the builder's stack, for this cut only
  held_.push_back(h);
  heldByStart_.emplace(box.coord[0], held_.size() - 1);
  widestHeld_ = std::max(widestHeld_, box.coord[3] - box.coord[0]);
  *c->tool = 0;
  *held = true;
  return 0;
}

int KrMThroughCutBatch::Cut() {
  // Whoever cuts the target next has it changed: the boxes read of it go.
  targetBoxes_.reset();
  if (held_.empty()) return 0;
  std::vector<Held> held;
  held.swap(held_);
  heldByStart_.clear();
  widestHeld_ = 0;
  std::vector<int> tools;
  for (const Held &h : held) {
    TWTidyRedundantTopology(h.tool);
    tools.push_back(h.tool);
  }
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_subtract_c);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  int status = TW_QZ_BODY_boolean_2(held[0].cut.target, static_cast<int>(tools.size()), tools.data(), &options,
                                    tracking.Out(), results.Out());
  if (status == 0 && results->result == QZ_boolean_result_failed_c) status = TW_BOOLEAN_FAILED;
  if (status == 0) {
    for (const Held &h : held) TWDeleteScratch(h.cut.profileCopy);  // 0 for a cut held by its face
    return 0;
  }
  // The failed subtraction left the part as it was: each tool is cut on its own, as the driver
  // cuts a single tool (its direct cut, else the layer cut).
  for (std::size_t i = 0; i < held.size(); ++i) {
    KrMThicknessCut c = held[i].cut;
    int tool = held[i].tool, result = 0;
    c.tool = &tool;
    c.errorCode = &result;
    status = KrMThicknessCutoutDriver(c);  // deletes the profile copy
    held[i].cut.profileCopy = 0;
    if (tool) TWDeleteScratch(tool);  // a tool the cut did not take
    if (status && result == 0) result = status;
    if (result) {
      held.erase(held.begin(), held.begin() + static_cast<long>(i) + 1);
      held_ = std::move(held);  // the destructor deletes the tools never tried
      for (std::size_t k = 0; k < held_.size(); ++k) {
        heldByStart_.emplace(held_[k].box[0], k);
        widestHeld_ = std::max(widestHeld_, held_[k].box[3] - held_[k].box[0]);
      }
      return result;
    }
  }
  return 0;
}

int KrMCutByThickenedLayerSheets(const KrMThicknessCut &c, int driverFlag) {
  if (!c.tool || !*c.tool) return TW_E_INVALIDARG;
  Scratch scratch;
  QZ_tag_t toolCopies[2] = {0, 0};
  for (QZ_tag_t &copy : toolCopies) {
    const int status = QZ_ENTITY_copy(*c.tool, &copy);
    if (status) return status;
    scratch.Add(copy);
  }
  std::vector<int> layerSheets[2];
  bool imprinted[2] = {false, false}, nearestOnly[2] = {false, false};
  for (int layer = 1; layer <= 2; ++layer) {
    const int status = LayerPieces(c, layer, toolCopies[layer - 1], driverFlag, &layerSheets[layer - 1],
                                   &imprinted[layer - 1], &nearestOnly[layer - 1], &scratch);
    if (status) return status;
  }
  // Two layer sheets that coincide after the shift are one: the second goes.
  auto dropCoincident = [&c](std::vector<int> *pair) {
    int flag = 0;
    if (pair->size() == 2 && KrMAreSheetsCoincidentAfterShift((*pair)[1], c.thickness, &flag, (*pair)[0]) == 0 && flag)
      pair->pop_back();
  };
  // The sheet the tool starts in reaches the tool on one face only, so it has no partner across the
  // thickness: through the next takes it and nothing else, through all takes it with the rest.
  std::vector<int> own;
  if (driverFlag && PromisesMaterial(c.extent)) SheetsHoldingProfile(c, layerSheets, &own);
  std::vector<int> sheets;
  if (own.empty() || c.extent != KrMExtentThrough) {
    for (std::vector<int> &layer : layerSheets)
      std::erase_if(layer, [&own](int sheet) { return std::find(own.begin(), own.end(), sheet) != own.end(); });
    if (imprinted[0] && imprinted[1]) {
      sheets = layerSheets[0];
      sheets.insert(sheets.end(), layerSheets[1].begin(), layerSheets[1].end());
    }
    // Through the next picks each layer's nearest sets on its own, so with a profile inside the
    // material the two layers can pick faces of different sheets: only sets paired across the
    // thickness are a sheet the cut may take.
    const bool nearestPerLayer = nearestOnly[0] || nearestOnly[1];
    if (c.versionB > 8 || nearestPerLayer) {
      const int status = KrMPairLayerSheets(layerSheets[0], layerSheets[1], c.thickness, nearestPerLayer, &sheets);
      if (status) return status;
    }
    if (sheets.size() >= 3 && c.throughFlag && c.versionA > 2 && c.profileCopy) {
      const int status = KrMOrderSheetsByDistance(c.profileCopy, c.thickness, &sheets);
      if (status) return KrMNotSheetMetal;
    }
    dropCoincident(&sheets);
  }
  dropCoincident(&own);
  sheets.insert(sheets.end(), own.begin(), own.end());
  if (sheets.empty()) return KrMNotSheetMetal;

  std::vector<int> solids;
  for (int sheet : sheets) {
    int status = KrMPrepareLayerSheetForThicken(sheet, c.thickness);
    if (status) return status;
    TW_BODY_save_to_file(sheet, "thkSheets");
    int count = 0;
    TWKernelArray<int> sources, products;
    status = TW_QZ_BODY_thicken_by_version(sheet, 0.0, c.thickness, kThickenTolerance, 0, 1, &count, sources.out(),
                                           products.out());
    for (int i = 0; i < count && !status; ++i)
      status = KrMNameThickenedFace(products[i], sources[i], c.namingId, c.oid, c.target);
    if (status) return status;
    TW_BODY_save_to_file(sheet, "thkSolids");
    solids.push_back(sheet);
  }
  TW_BODY_save_to_file(solids[0], "normsolid");

  if (solids.size() >= 2) {
    QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
    int n = 0;
    TWKernelArray<QZ_tag_t> bodies;
    int status = TW_QZ_BODY_boolean_by_version(solids[0], static_cast<int>(solids.size()) - 1, solids.data() + 1,
                                               &options, kBooleanOptionVersion1, &n, bodies.out());
    if (status == KrMFaceBooleanNoChange) status = 0;
    if (status) {
      // Cut with each solid in turn instead.
      for (int solid : solids) {
        status = CutWithSolid(c.target, solid, c.versionA, c.pmarkSlot);
        if (status) return status;
      }
      return 0;
    }
  }
  return CutWithSolid(c.target, solids[0], c.versionA, c.pmarkSlot);
}

int KrMCutByOffsetLayerSheet(const KrMThicknessCut &c, int driverFlag, bool midThickness) {
  if (!c.tool || !*c.tool) return TW_E_INVALIDARG;
  Scratch scratch;
  int layer = 1;
  if (!midThickness) {
    const int status = KrMChooseLayerFacingTool(c.target, *c.tool, *c.tool, &layer);
    if (status) return status;
  }
  TAG_LIST faces;
  if (KrMGetFacesOnLayer(c.target, layer, &faces) < 0) return KrMNotSheetMetal;
  const std::vector<int> layerFaces = faces.to_vector();
  int status = KrMTagThicknessEdgesNearTool(static_cast<int>(layerFaces.size()), layerFaces.data(), *c.tool);
  if (status) return status;
  int sheet = 0;
  status = KrMMakeLayerSheet(layerFaces, &sheet);
  if (status) return status;
  scratch.Add(sheet);
  if (midThickness) {
    QZ_BODY_offset_o_t options{};
    options.o_t_version = 11;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> local;
    status = QZ_BODY_offset_2(sheet, -0.5 * c.thickness, tw::kPointTolerance, &options, nullptr, local.Out());
    const bool ok = status == 0 && (local->status == QZ_local_status_ok_c || local->status == QZ_local_status_nocheck_c ||
                                    local->status == 0);
    if (!ok) return status ? status : KrMNotSheetMetal;
  }
  if (KrMDeleteInnerLoopsOfSheet(0, sheet)) return KrMNotSheetMetal;
  std::vector<int> pieces;
  bool imprinted = false;
  // The offset sheet stands in for the layer: its pieces inside the tool are the cut.
  QZ_tag_t toolCopy = 0;
  status = QZ_ENTITY_copy(*c.tool, &toolCopy);
  if (status) return status;
  scratch.Add(toolCopy);
  const std::vector<int> sheetFaces = [&] {
    int s = 0;
    return KrMAskTags(QZ_BODY_ask_faces, sheet, &s);
  }();
  const std::vector<int> toolFaces = [&] {
    int s = 0;
    return KrMAskTags(QZ_BODY_ask_faces, toolCopy, &s);
  }();
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  status = QZ_FACE_imprint_faces(static_cast<int>(sheetFaces.size()), sheetFaces.data(),
                                 static_cast<int>(toolFaces.size()), toolFaces.data(), &options, imprint.Out());
  if (status && status != 1067 && status != QZ_ERROR_no_change) return status;
  {
    int faces = 0;
    imprinted = imprint->n_target_edges > 0 || KrMAskTags(QZ_BODY_ask_faces, sheet, &faces).size() > sheetFaces.size();
  }
  std::vector<std::vector<int>> sets;
  bool nearestOnly = false;  // one sheet at mid-thickness: no second layer to pair with
  if (imprinted) {
    status = KrMNameImprintedEdges(imprint->tool_edges, imprint->n_tool_edges, imprint->target_edges, c.namingId, c.oid,
                                   toolCopy);
    const KrMImprintEdgePairs pairs{imprint->target_edges, imprint->tool_edges,
                                    std::min(imprint->n_target_edges, imprint->n_tool_edges)};
    if (!status)
      status = driverFlag ? KrMGroupLayerFaceSets(sheet, toolCopy, c.extent, false, pairs, &sets, &nearestOnly)
                          : KrMGroupLayerFaceSetsSimple(sheet, toolCopy, c.extent, pairs, &sets);
  }
  if (status) return status;
  for (const auto &set : sets) {
    QZ_tag_t piece = 0;
    status = QZ_FACE_make_sheet_body(static_cast<int>(set.size()), set.data(), &piece);
    if (status) return status;
    pieces.push_back(scratch.Add(piece));
  }
  if (pieces.size() >= 2 && c.throughFlag && c.versionB > 2 && c.profileCopy)
    if (KrMOrderSheetsByDistance(c.profileCopy, c.thickness, &pieces)) return KrMNotSheetMetal;
  for (int piece : pieces) {
    const double front = midThickness ? 0.5 * c.thickness : 0.0;
    const double back = midThickness ? 0.5 * c.thickness : c.thickness;
    status = TW_QZ_BODY_thicken_simple_by_version(piece, front, back, kThickenTolerance, 0, 1);
    if (status) return status;
    status = CutWithSolid(c.target, piece, c.versionB, c.pmarkSlot);
    if (status) return status;
  }
  return pieces.empty() ? KrMNotSheetMetal : 0;
}

int KrMThicknessCutoutDriver(const KrMThicknessCut &given) {
  KrMThicknessCut c = given;
  const bool offsetLayer = c.sheetMetalMode == KrMCutMidThickness || c.sheetMetalMode == KrMCutFacingLayer;
  if (c.batch && (c.profileCopy || c.profileFace) && !offsetLayer) {
    bool held = false;
    const int status = c.batch->HoldIfStraightThrough(&c, &held);
    if (held) return 0;  // the batch owns the tool and the profile copy now
    if (status) {
      TWDeleteScratch(c.profileCopy);
      return status;
    }
  }
  CopyProfileFromFace(&c);
  Scratch scratch;
  if (c.profileCopy) scratch.Add(c.profileCopy);
  if (const int status = CutHeldFirst(c)) return status;
  if (offsetLayer) return KrMCutByOffsetLayerSheet(c, 1, c.sheetMetalMode == KrMCutMidThickness);
  int status = c.profileCopy
                   ? KrMCutWithPlanarToolThroughThickness(c.target, c.tool, c.profileCopy, c.thickness, false, c.targetBox)
                   : KrMPlanarCutNotThrough;
  if (status == KrMSubtractNoResult) return PromisesMaterial(c.extent) ? status : 0;
  if (status == 0) return 0;
  status = KrMCutByThickenedLayerSheets(c, 1);
  // The retry cuts with a copy: neither failed cut took the tool, and the common way through never
  // needs one.
  QZ_tag_t retryTool = 0;
  if (status == kRetryLayerCut && QZ_ENTITY_copy(*c.tool, &retryTool) == 0) {
    scratch.Add(retryTool);
    status = KrMCutWithPlanarToolThroughThickness(c.target, &retryTool, c.profileCopy, c.thickness, true);
  }
  return status;
}

bool KrMProfileCopyDeferred(const KrMBuildRecord &r) {
  if (!r.throughCuts || !TWLibraryShortcutsOn() || r.extensionMode != KrMNoProfileExtension || !r.tool || !*r.tool)
    return false;
  for (const KrMTreatmentData *t : {r.startTreatment, r.endTreatment})
    if (t && t->type != KrMTreatmentNone) return false;
  int status = 0;
  return KrMAskTags(QZ_BODY_ask_faces, *r.tool, &status).size() == 1 && status == 0;
}

int KrMCutSheetMetalByTool(const KrMBuildRecord &r, int profileCopy, int extent, int throughFlag, int versionA,
                           bool byLayers, int profileFace, int farCap) {
  double thickness = 0.0;
  if (KrMGetPartThicknessOf(*r.target, &thickness) != 0) thickness = 0.0;
  int result = 0;
  const KrMThicknessCut cut{.target = *r.target,
                            .tool = r.tool,
                            .profileCopy = profileCopy,
                            .profileFace = profileFace,
                            .farCap = farCap,
                            .extensionMode = r.extensionMode,
                            .extent = extent,
                            .throughFlag = throughFlag,
                            .thickness = thickness,
                            .sheetMetalMode = r.sheetMetalMode,
                            .namingId = r.namingId,
                            .oid = r.oid,
                            .errorCode = &result,
                            .pmarkSlot = r.pmarkSlot,
                            .versionA = versionA,
                            .versionB = static_cast<int>(r.computeVersion),
                            .batch = r.throughCuts,
                            .targetBox = r.targetBox};
  const int status = byLayers ? KrMThicknessCutoutByLayers(cut) : KrMThicknessCutoutDriver(cut);
  if (status && result == 0) result = status;
  const int gone = KrMTargetGoneStatus(*r.target);
  return gone ? gone : result;
}

int KrMThicknessCutoutByLayers(const KrMThicknessCut &given) {
  KrMThicknessCut c = given;
  CopyProfileFromFace(&c);
  Scratch scratch;
  if (c.profileCopy) scratch.Add(c.profileCopy);
  if (const int status = CutHeldFirst(c)) return status;
  if (c.sheetMetalMode == KrMCutMidThickness || c.sheetMetalMode == KrMCutFacingLayer)
    return KrMCutByOffsetLayerSheet(c, 0, c.sheetMetalMode == KrMCutMidThickness);
  return KrMCutByThickenedLayerSheets(c, 0);
}

int KrMThroughThicknessCutout(const KrMBuildRecord &r) {
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  int flag = 0;
  if (!r.sheetMetalMode || r.operation != 0 || r.extent == KrMExtentFinite || !TWSMIsSheetMetalPart(*r.target, &flag) ||
      !flag)
    return KrMNotSheetMetal;
  int status = KrMMarkProfileEdges(*r.tool, nullptr);
  if (status) return status;
  double thickness = 0.0;
  if (KrMGetPartThicknessOf(*r.target, &thickness) != 0) thickness = 0.0;

  Scratch scratch;
  QZ_tag_t profileCopy = 0;
  status = QZ_ENTITY_copy(*r.tool, &profileCopy);
  if (status) return status;
  scratch.Add(profileCopy);  // the thickness cut deletes it when it gets that far
  int open = 0, firstEnd = 0, secondEnd = 0;
  status = TWisOpenWire(*r.tool, &open, &firstEnd, &secondEnd);
  if (status) return status;
  const double along[3] = {r.plane->normal[0], r.plane->normal[1], r.plane->normal[2]};
  const double against[3] = {-along[0], -along[1], -along[2]};
  if (!open && r.extensionMode != KrMNoProfileExtension) {
    const double start6[6] = {r.start->point[0],   r.start->point[1],   r.start->point[2],
                              r.start->tangent[0], r.start->tangent[1], r.start->tangent[2]};
    for (const double *direction : {along, against}) {
      int replaced = 0;
      status = TWExtendProfileSheetIfNeeded(*r.target, r.tool, r.extensionMode, start6, r.plane->normal, direction,
                                            r.namingId, r.oid, &replaced);
      if (status) return status;
    }
  } else if (open) {
    int joined = 0, reversed = 0, throughOut = 1;
    const KrMOpenExtension extension =
        KrMExtensionOf(r, firstEnd, secondEnd, r.plane->normal, r.start, 1, &joined, &reversed, &throughOut);
    status = KrMExtendOpenProfileToBody(extension);
    if (status) return status;
  }
  double diagonal = 0, box[6];
  status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  if (status) return status;
  QZ_tag_t back = 0;
  status = QZ_ENTITY_copy(*r.tool, &back);
  if (status) return status;
  scratch.Add(back);
  for (auto [sheet, direction] : {std::pair{*r.tool, along}, std::pair{back, against}}) {
    int n = 0;
    TWKernelArray<int> laterals;
    status = TW_SHEET_sweep(sheet, direction, diagonal, r.namingId, r.oid, *r.target, nullptr, nullptr, &n, laterals.out(),
                            nullptr, nullptr, false, true, nullptr, false);
    const int merge = TW_get_merge_attribute_definition();
    for (int i = 0; i < n && !status && merge; ++i) {
      int es = 0;
      const std::vector<int> faceEdges = KrMAskTags(QZ_FACE_ask_edges, laterals[i], &es);
      for (int e : faceEdges)
        if (!KrMHasAttribute(merge, e)) status = KrMPutAttributeOnEntities(1, &e, merge);
    }
    if (status) return status;
  }
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  status = TW_QZ_BODY_boolean_2(*r.tool, 1, &back, &options, tracking.Out(), results.Out());
  if (status == 0 && results->result == QZ_boolean_result_failed_c) status = TW_BOOLEAN_FAILED;
  if (status) return status;
  TW_BODY_save_to_file(*r.tool, "body2");
  return KrMCutSheetMetalByTool(r, profileCopy, r.extent, 0, static_cast<int>(r.computeVersion), open != 0);
}
