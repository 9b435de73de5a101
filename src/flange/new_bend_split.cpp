#include "flange/new_bend_split.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/working_attributes.h"
#include "sheetmetal/flange_bind_data.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

constexpr char kNoMergeDefinition[] = "RMB/ZIRA_EDGE_NO_MERGE";
// New-bend-relief names of the slab's end walls: kind 1, variant 2, end 110 (against the bend
// line) or 111 (along it), position 114.
constexpr int kReliefKind = 1, kReliefVariant = 2, kStartEnd = 110, kFinishEnd = 111, kReliefPosition = 114;

QZ_BODY_boolean_o_t SplitOptions(int function, bool allowDisjoint) {
  return TWBooleanOptions(function, true, allowDisjoint, tw::kPointTolerance);
}

bool Normal(int face, double n[3]) { return TWGetFaceNormalAtPoint(face, nullptr, n) != 0; }

bool IsEdge(int entity) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge;
}

// A plane through a point, its normal unit and pointing out of the slab it bounds.
struct Plane {
  double point[3], normal[3];
  [[nodiscard]] double Distance(const double x[3]) const {
    return (x[0] - point[0]) * normal[0] + (x[1] - point[1]) * normal[1] + (x[2] - point[2]) * normal[2];
  }
};

// The lowest and highest distance of a box's corners from the plane.
std::pair<double, double> SpanOfBox(const QZ_BOX_t &box, const Plane &plane) {
  double lowest = HUGE_VAL, highest = -HUGE_VAL;
  for (int corner = 0; corner < 8; ++corner) {
    const double x[3] = {box.coord[corner & 1 ? 3 : 0], box.coord[corner & 2 ? 4 : 1], box.coord[corner & 4 ? 5 : 2]};
    lowest = std::min(lowest, plane.Distance(x));
    highest = std::max(highest, plane.Distance(x));
  }
  return {lowest, highest};
}

// Area and centroid of a face; false when the kernel cannot measure it.
bool AreaAndCentroid(int face, double *area, double centroid[3]) {
  const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_no_c};
  const QZ_tag_t topol[1] = {static_cast<QZ_tag_t>(face)};
  QZ_VECTOR_t c{};
  if (QZ_TOPOL_eval_mass_props(1, topol, 1.0, &options, area, nullptr, &c, nullptr, nullptr) != QZ_ERROR_no_errors)
    return false;
  for (int k = 0; k < 3; ++k) centroid[k] = c.coord[k];
  return true;
}

// The faces of a body whose boxes reach the plane or its back (within the point tolerance), the
// only ones a cut along the plane can change, with their area and their moment: the sum of each
// face's area times the distance of its plane from the plane's point along the face's normal
// (three times the volume they bound, closed by the plane). False when one of them is not planar
// or cannot be measured.
struct FacesBehind {
  double area = 0, moment = 0;
  std::set<int> faces;
  std::vector<int> inPlane;  // lying in the plane
  std::set<int> ahead;       // reaching in front of it as well
  std::set<int> edges;       // of all the faces
  bool Measure(int body, const Plane &plane) {
    int n = 0;
    TWKernelArray<QZ_tag_t> all;
    if (QZ_BODY_ask_faces(body, &n, all.out()) != QZ_ERROR_no_errors) return false;
    for (int i = 0; i < n; ++i) {
      const int face = all[i];
      QZ_BOX_t box{};
      if (QZ_TOPOL_find_box(face, &box) != QZ_ERROR_no_errors) return false;
      const auto [lowest, highest] = SpanOfBox(box, plane);
      if (lowest > tw::kPointTolerance) continue;
      bool planar = false;
      TWDirection3 normal{};
      TWGetPlanarFaceNormal(&normal, face, &planar);
      double a = 0, c[3];
      if (!planar || !AreaAndCentroid(face, &a, c)) return false;
      area += a;
      moment += a * ((c[0] - plane.point[0]) * normal.x + (c[1] - plane.point[1]) * normal.y +
                     (c[2] - plane.point[2]) * normal.z);
      faces.insert(face);
      if (highest >= tw::kPointTolerance) ahead.insert(face);
      else if (lowest > -tw::kPointTolerance) inPlane.push_back(face);
      int nEdges = 0;
      TWKernelArray<QZ_tag_t> own;
      if (QZ_FACE_ask_edges(face, &nEdges, own.out()) != QZ_ERROR_no_errors) return false;
      edges.insert(own.get(), own.get() + nEdges);
    }
    return true;
  }
};

bool HasAttributes(int entity) {
  int n = 0;
  TWKernelArray<QZ_tag_t> attribs;
  return QZ_ENTITY_ask_attribs(entity, 0, &n, attribs.out()) != QZ_ERROR_no_errors || n > 0;
}

// True when the face, its edges or its vertices carry an attribute (or cannot be asked).
bool FaceOrBoundaryHasAttributes(int face) {
  if (HasAttributes(face)) return true;
  for (auto ask : {QZ_FACE_ask_edges, QZ_FACE_ask_vertices}) {
    int n = 0;
    TWKernelArray<QZ_tag_t> items;
    if (ask(face, &n, items.out()) != QZ_ERROR_no_errors) return true;
    for (int i = 0; i < n; ++i)
      if (HasAttributes(items[i])) return true;
  }
  return false;
}

enum class WallSplit { kTaken, kNotTaken, kFailed };

// The slab's volume and area, read off the one face of the sheet it is swept from: a prism of
// the thickness square to that face. known is false for a sheet of several faces.
struct SlabSize {
  bool known = false;
  double volume = 0, area = 0;
  SlabSize(int sheet, double thickness) {
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_BODY_ask_faces(sheet, &n, faces.out()) != QZ_ERROR_no_errors || n != 1) return;
    const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_yes_c};
    double profile = 0, perimeter = 0;
    if (QZ_TOPOL_eval_mass_props(1, faces.get(), 1.0, &options, &profile, nullptr, nullptr, nullptr, &perimeter) !=
        QZ_ERROR_no_errors)
      return;
    known = true;
    volume = profile * thickness;
    area = 2 * profile + perimeter * thickness;
  }
};

// What the cut along the wall left is what the subtraction of the slab leaves: the faces that
// reach in front of the wall are all there, with no new face but the one the wall's copy made
// and no new edge off that face, and what went behind has the slab's volume and area.
bool CutTookTheSlab(int body, const Plane &plane, const FacesBehind &before, double wallArea, const SlabSize &slab) {
  FacesBehind after;
  if (!after.Measure(body, plane) || after.inPlane.size() != 1) return false;
  const int cut = after.inPlane.front();
  if (before.faces.count(cut) || after.faces.size() != before.ahead.size() + 1) return false;
  for (int face : after.faces)
    if (face != cut && !before.ahead.count(face)) return false;
  int nCutEdges = 0;
  TWKernelArray<QZ_tag_t> cutEdges;
  if (QZ_FACE_ask_edges(cut, &nCutEdges, cutEdges.out()) != QZ_ERROR_no_errors) return false;
  const std::set<int> onCut(cutEdges.get(), cutEdges.get() + nCutEdges);
  for (int edge : after.edges)
    if (!before.edges.count(edge) && !onCut.count(edge)) return false;
  double cutArea = 0, centroid[3];
  if (!AreaAndCentroid(cut, &cutArea, centroid)) return false;
  const double volume = (before.moment - after.moment) / 3, area = before.area - after.area + 2 * cutArea;
  const auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y)); };
  return near(cutArea, wallArea) && near(volume, slab.volume) && near(area, slab.area);
}

// Where the part behind the slab's far wall is the slab itself, the subtraction leaves what a cut
// of the part along that wall keeps in front of it, and the kernel makes such a cut directly: the
// part keeps its tags and a copy of the wall (which carries nothing a copy could lose) closes it
// as the slab's wall does in the subtraction. The faces reaching behind the wall must be planar,
// and the cut must be seen to have taken the slab (CutTookTheSlab); on any doubt the part goes
// back to where it was and the subtraction runs.
WallSplit SplitAtFarWall(int body, const QZ_BOX_t &slabBox, int wall, int version, const SlabSize &size) {
  Plane plane{};
  bool planar = false;
  TWDirection3 normal{};
  TWGetPlanarFaceNormal(&normal, wall, &planar);
  double wallArea = 0;
  if (!planar || !AreaAndCentroid(wall, &wallArea, plane.point) || FaceOrBoundaryHasAttributes(wall))
    return WallSplit::kNotTaken;
  plane.normal[0] = normal.x;
  plane.normal[1] = normal.y;
  plane.normal[2] = normal.z;
  if (SpanOfBox(slabBox, plane).second > tw::kPointTolerance) return WallSplit::kNotTaken;
  FacesBehind before;
  if (!before.Measure(body, plane) || !before.inPlane.empty()) return WallSplit::kNotTaken;

  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return WallSplit::kNotTaken;
  CTWScratchBody sheet;
  if (TW_QZ_FACE_make_sheet_body(1, &wall, sheet.Out()) != 0) return WallSplit::kNotTaken;
  // The newer boolean in every version, with the version's tolerance: this try must not take the
  // older one's kernel call, whose refusals are meant for the subtraction and the booleans after.
  QZ_BODY_boolean_o_t options = SplitOptions(QZ_boolean_subtract_c, true);
  if (version == 2) options.default_tol = 0.0;
  options.fence = QZ_boolean_fence_front_c;
  const QZ_tag_t tools[1] = {sheet.Get()};
  bool same = false;
  {
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    same = TW_QZ_BODY_boolean_2(body, 1, tools, &options, tracking.Out(), results.Out()) == 0 &&
           results->result != QZ_boolean_result_failed_c && results->n_bodies == 1 &&
           results->bodies[0] == static_cast<QZ_tag_t>(body) && CutTookTheSlab(body, plane, before, wallArea, size);
  }
  // Cut or refused, the sheet is no longer ours to delete: the cut consumes it, the rollback
  // takes it with everything else made since the mark.
  sheet.Release();
  if (same) return mark.Commit() == QZ_ERROR_no_errors ? WallSplit::kTaken : WallSplit::kFailed;
  return mark.RollBack() == QZ_ERROR_no_errors ? WallSplit::kNotTaken : WallSplit::kFailed;
}

// The two strips of the part copied into one sheet and merged across their common edge: the one
// face their copies' union would give, without the union. 0 when they do not merge into one.
QZ_tag_t JoinedStrips(int bendFace, int cutFace) {
  const QZ_tag_t faces[2] = {static_cast<QZ_tag_t>(bendFace), static_cast<QZ_tag_t>(cutFace)};
  CTWScratchBody sheet;
  int n = 0;
  if (TW_QZ_FACE_make_sheet_body(2, faces, sheet.Out()) != 0 || QZ_TOPOL_delete_redundant(sheet.Get()) != 0 ||
      QZ_BODY_ask_faces(sheet.Get(), &n, nullptr) != QZ_ERROR_no_errors || n != 1)
    return 0;
  return sheet.Release();
}

}  // namespace

bool TWSMFaceHasNonLinearEdge(int face) {
  if (!face) return false;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, &n, edges.out()) != QZ_ERROR_no_errors) return false;
  for (int i = 0; i < n; ++i)
    if (!TWVYIsLinearEdge(edges[i])) return true;
  return false;
}

void TWSMMarkNoMergeEdgesAtFace(int body, int face) {
  if (!body || !face) return;
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(kNoMergeDefinition, &definition) != QZ_ERROR_no_errors || !definition) return;
  int nEdges = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, &nEdges, edges.out()) != QZ_ERROR_no_errors || nEdges == 0) return;
  QZ_EDGE_make_wire_body_o_t wireOptions{1, QZ_LOGICAL_false, tw::kPointTolerance};
  CTWScratchBody wireBody;  // a probe only
  int nNew = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  if (QZ_EDGE_make_wire_body(nEdges, edges.get(), &wireOptions, wireBody.Out(), &nNew, newEdges.out()) !=
      QZ_ERROR_no_errors)
    return;
  const QZ_tag_t wire = wireBody.Get();
  // This kernel reports a body against a wire as one clash of the whole body, so the body's edges
  // are clashed one by one; an edge counts when it runs along the wire (its middle lies on it).
  int nBodyEdges = 0;
  TWKernelArray<QZ_tag_t> bodyEdges;
  if (QZ_BODY_ask_edges(body, &nBodyEdges, bodyEdges.out()) == QZ_ERROR_no_errors && nBodyEdges > 0) {
    QZ_TOPOL_clash_o_t clashOptions{};
    clashOptions.o_t_version = 2;
    clashOptions.find_all = QZ_LOGICAL_true;
    clashOptions.report_touch = QZ_LOGICAL_true;
    int nClashes = 0;
    TWKernelArray<QZ_clash_t> clashes;
    const QZ_tag_t second[1] = {wire};
    if (TW_QZ_TOPOL_clash(nBodyEdges, bodyEdges.get(), 1, second, &clashOptions, &nClashes, clashes.out()) == 0) {
      std::set<int> handled;
      for (int i = 0; i < nClashes; ++i) {
        const QZ_clash_t &c = clashes[i];
        const int edge = c.topol_1;
        if (handled.count(edge) || !IsEdge(edge) || (c.type != QZ_clash_abut_c && c.type != QZ_clash_cross_c)) continue;
        double mid[3];
        if (TWSMGetEdgeMidPoint(edge, mid) != 0 ||
            TWSMGetDistanceFromPointToTopol(TWPoint3{mid[0], mid[1], mid[2]}, wire) > tw::kPointTolerance)
          continue;
        int nFins = 0;
        TWKernelArray<QZ_tag_t> fins;
        if (QZ_EDGE_ask_fins(edge, &nFins, fins.out()) != QZ_ERROR_no_errors || nFins != 2) continue;
        for (int k = 0; k < 2; ++k) {
          if (!TWSMFaceHasNonLinearEdge(TWSMFindFaceOwningCoedge(fins[k]))) continue;
          TWPutHintMarker(edge, definition);  // an edge left unmarked may merge later
          handled.insert(edge);
          break;
        }
      }
    }
  }
}

int TWSMSplitBodyAtNewBend(const TWSMSplitArgs &a) {
  if (!a.body) return TW_E_INVALIDARG;
  QZ_tag_t start = 0;
  if (QZ_FACE_ask_body(a.sideFace, &start) != QZ_ERROR_no_errors) return TW_E_FAIL;
  double nS[3] = {0, 0, 0};
  const bool sideKnown = Normal(a.sideFace, nS);
  double nF[3];
  if (!Normal(a.bendFace, nF)) return TW_E_FAIL;
  QZ_tag_t cutBody = 0;
  if (a.cutFace && QZ_FACE_ask_body(a.cutFace, &cutBody) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The sheet and then the slab are deleted on failure; the subtraction consumes the slab.
  CTWScratchBody slab(a.cutFace && cutBody == start ? JoinedStrips(a.bendFace, a.cutFace) : 0);
  const int version = TWGetBooleanVersionForFeature(&a.featureType, &a.computeVersion, 0);
  if (!slab.Get()) {
    if (TW_QZ_FACE_make_sheet_body(1, &a.bendFace, slab.Out()) != 0) return TW_E_FAIL;
    if (a.cutFace) {
      QZ_tag_t cutSheet = cutBody;
      CTWScratchBody cutCopy;  // only a copy is ours to remove
      if (cutBody == start) {
        if (TW_QZ_FACE_make_sheet_body(1, &a.cutFace, cutCopy.Out()) != 0) return TW_E_FAIL;
        cutSheet = cutCopy.Get();
      }
      const QZ_BODY_boolean_o_t unite = SplitOptions(QZ_boolean_unite_c, false);
      int n = 0;
      int *bodies = nullptr;
      const int tools[1] = {static_cast<int>(cutSheet)};
      const int status = TW_QZ_BODY_boolean_by_version(slab.Get(), 1, tools, &unite, version, &n, &bodies);
      TWKernelArray<int> owned(bodies);
      if (status != 0) return TW_E_FAIL;
      cutCopy.Release();  // united into the sheet
    }
  }
  const QZ_tag_t sheet = slab.Get();
  const SlabSize size(sheet, a.thickness);
  const QZ_VECTOR_t path{{-a.thickness * nF[0], -a.thickness * nF[1], -a.thickness * nF[2]}};
  int nLaterals = 0, localCheck = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (TW_QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, &nLaterals, laterals.out(), bases.out(), &localCheck) != 0)
    return TW_E_FAIL;
  const double base[3] = {a.baseDirection.x, a.baseDirection.y, a.baseDirection.z};
  // The slab's planar wall facing away from the side face: the only one, square to the strips,
  // is where the part can be cut instead of the slab subtracted.
  int farFace = 0, nFarFaces = 0;
  bool farFaceSquare = false;
  for (int i = 0; i < nLaterals; ++i) {
    const int face = laterals[i];
    if (!face || !TWVYIsPlanar(face)) continue;
    double n[3];
    if (!Normal(face, n)) return TW_E_FAIL;
    if (sideKnown && std::fabs(TWDotProductXYZ(n, nS) + 1) < tw::kParallelTolerance) {
      farFace = face;
      ++nFarFaces;
      farFaceSquare = std::fabs(TWDotProductXYZ(n, nF)) < tw::kParallelTolerance;
    }
    const double along = TWDotProductXYZ(n, base);
    if (std::fabs(along) < tw::kLinearTolerance) continue;  // a wall along the bend line
    const bool before = along < 0;
    const int status = KrMRegisterNewBRBindData(face, a.secondNamingTag, a.partBody, kReliefKind, kReliefVariant,
                                                before ? kStartEnd : kFinishEnd, kReliefPosition, a.firstNamingTag,
                                                before ? a.segmentId1 : a.segmentId2, 0);
    if (status < 0) return status;
  }
  if (a.wantSyncData && *a.body && farFace) TWSMMarkNoMergeEdgesAtFace(*a.body, farFace);
  QZ_BOX_t slabBox{};
  if (size.known && nFarFaces == 1 && farFaceSquare && QZ_TOPOL_find_box(sheet, &slabBox) == QZ_ERROR_no_errors) {
    const WallSplit cut = SplitAtFarWall(*a.body, slabBox, farFace, version, size);
    if (cut == WallSplit::kFailed) return TW_E_FAIL;
    if (cut == WallSplit::kTaken) return TW_OK;  // the slab, not consumed, goes with its owner
  }
  const QZ_BODY_boolean_o_t subtract = SplitOptions(QZ_boolean_subtract_c, true);
  int n = 0;
  int *bodies = nullptr;
  const int tools[1] = {static_cast<int>(sheet)};
  const int status = TW_QZ_BODY_boolean_by_version(*a.body, 1, tools, &subtract, version, &n, &bodies);
  TWKernelArray<int> results(bodies);
  if (status != 0) return TW_E_FAIL;
  slab.Release();  // consumed by the subtraction
  if (n == 0) {
    // Nothing left of the part is no split: the caller must not go on with a dead tag.
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(*a.body, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_body) return TW_E_FAIL;
  } else if (n == 1) {
    *a.body = results[0];
  } else if (n == 2) {
    const int doomed = results[0] == static_cast<int>(start) ? 0 : 1;
    const CTWScratchBody cutOff(results[doomed]);  // not wanted either way
    *a.body = results[1 - doomed];
    TW_BODY_save_to_file(*a.body, "splitbody");
  } else if (n > 2) {
    return TW_E_FAIL;
  }
  return TW_OK;
}
