/*
 * Sweeps a planar section along a path wire into one body and hands it out with its tracking
 * record. KrMSweepAlongWire runs straight down: the section's faces get surfaces, the path gets a
 * start vertex and is turned to leave it, one of two kernel calls sweeps, and the record is
 * matched to the merged faces before names are made. Feature type and version steer the branches
 * through InS, InL and the two selector functions. The order matters, since imprinting a start
 * vertex changes the path that later steps read. The body and record go out only after the last
 * step that can fail.
 */
#include "surfacing/sweep_along_wire.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/naming_tables.h"
#include "loft/naming_transfer.h"
#include "loft/parent_faces.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "math/tolerances.h"
#include "surfacing/sweep_start_vertex.h"
#include "surfacing/sweep_tracking.h"
#include "surfacing/swept_surface_naming.h"
#include "taglist/tag_list.h"

namespace {

constexpr int kFailed = 3;
// Kernel option words the sweep passes as they are.
constexpr int kTopologyForm = 21832;
// Only the first kernel call is given an update word, so these have no effect for a type and
// version that KrMUsesSecondSweepCall sends to the second call.
constexpr int kUpdateOriginal = 22210, kUpdateSmooth = 22211, kUpdateExact6 = 22212, kUpdateExact7 = 22213;
constexpr int kScaleNone = 22542, kScaleAboutPoint = 22541;
constexpr int kSecondToken1 = 24310, kSecondToken2 = 23600, kSecondToken3 = 23150;
// Section fitting tolerances.
constexpr double kFitToleranceLate = tw::kPointTolerance;
// Tolerances of the kernel's sweep.
constexpr double kSweepTolerance = tw::kPointTolerance;
constexpr double kSweepToleranceFine = tw::kKernelFitTolerance;
// Cap-list kind of the solid naming: mark every face of the list as a cap.
constexpr int kCapsMarked = 3;
// The two groups of feature types whose variants the sweep chooses alike.
bool InS(int t) { return t == 21 || t == 22 || t == 43; }
// Types 88 and 109 belong to neither group and are tested by number. Type 43 is in InS, yet some
// steps give it an earlier version threshold than 21 and 22.
bool InL(int t) { return t == 47 || t == 106; }

int Say(const char *line, int code) {
  std::printf("%s", line);
  return code;
}
// Reports the code to the trace hook under the sweep's name, where Say would print a line, and
// returns it unchanged.
int Hook(int code) {
  TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, "KrMSweepAlongWire");
  return code;
}

// The list counts only when *err is 0, so callers test that first. Each call asks the body afresh,
// which matters once an imprint may have split an edge.
std::vector<int> AskEdges(int body, int *err) {
  TWKernelArray<QZ_tag_t> edges;
  *err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out());
  return edges.take();
}

// Every face of the section lacking a surface gets one fitted to its edges.
int FitSectionGeometry(int section) {
  TWKernelArray<QZ_tag_t> faces;
  int err = QZ_BODY_ask_faces(section, faces.count_out(), faces.out());
  if (err) return err;
  // An error on one face ends the loop and fails the sweep, unlike in DeleteRubberFaces, where a
  // face that cannot be asked is treated as having no surface.
  for (QZ_tag_t face : faces) {
    QZ_tag_t surf = 0;
    if ((err = QZ_FACE_ask_surf(face, &surf))) return err;
    if (!surf && (err = QZ_FACE_attach_surf_fitting(face, 0, nullptr))) return err;
  }
  return TW_OK;
}

// Faces of the path body without a surface (or whose surface cannot be asked) are deleted.
int DeleteRubberFaces(int path) {
  TWKernelArray<QZ_tag_t> faces;
  int err = QZ_BODY_ask_faces(path, faces.count_out(), faces.out());
  if (err) return err;
  // The faces are gathered first and deleted in one call afterwards, so no face vanishes while the
  // list is still being walked.
  std::vector<QZ_tag_t> rubber;
  for (QZ_tag_t face : faces) {
    QZ_tag_t surf = 0;
    if (QZ_FACE_ask_surf(face, &surf) || !surf) rubber.push_back(face);
  }
  return TWDeleteSheetFaces(static_cast<int>(rubber.size()), rubber.data(), false);
}

}  // namespace

// The tests run in order and the first match wins. Type 21 gives the original update at version 2,
// the smooth one at 3 to 5, kUpdateExact6 at 6 and kUpdateExact7 from 7 on. Type 47 goes from the
// original update at 16 straight to kUpdateExact7 at 17, so it never sees kUpdateExact6. Type 109
// is smooth at every version.
KrMSweepVariant KrMSelectSweepVariant(unsigned version, int type) {
  const unsigned v = version;
  if ((v < 3 && InS(type)) || (v < 17 && InL(type))) return {kUpdateOriginal, kSweepTolerance, false, false};
  if ((v > 5 && InS(type)) || (v >= 17 && InL(type)))
    return {v <= 6 ? kUpdateExact6 : kUpdateExact7, kSweepToleranceFine, true, true};
  if (InS(type) || type == 109) return {kUpdateSmooth, kSweepToleranceFine, true, false};
  return {kUpdateOriginal, kSweepTolerance, false, false};
}

// The InS and InL types switch at version 19 and type 88 at version 4, while type 109 stays with
// the first call. The laws, the lock direction, thirdOption and optionWord are read only on the
// second call's route.
bool KrMUsesSecondSweepCall(unsigned version, int type) {
  return (version > 18 && (InS(type) || InL(type))) || (version > 3 && type == 88);
}

int KrMSweepAlongWireFromTo() {
  std::printf("Failed in sweep : KrMSweepAlongWireFromTo\n");
  return kFailed;
}

namespace {

// The law of one sweep quantity from start to end: values at the two path ends on an open path,
// a linear law function on a closed one.
int MakeLaw(KrMSweepLaw *law, bool open, int firstEnd, int secondEnd, double start, double end) {
  // The start value belongs to firstEnd and the end value to secondEnd, so the caller must pass
  // the end where the sweep begins first. The count is set only once both arrays exist, so a
  // failed allocation never leaves a law that claims two entries.
  if (open) {
    law->kind = QZ_sweep_law_at_vertices_c;
    int err = QZ_MEMORY_alloc(2 * sizeof(QZ_tag_t), reinterpret_cast<void **>(law->vertices.out()));
    if (!err) err = QZ_MEMORY_alloc(2 * sizeof(double), reinterpret_cast<void **>(law->vertexValues.out()));
    if (err) return err;
    law->vertexCount = 2;
    law->vertices[0] = firstEnd, law->vertices[1] = secondEnd;
    law->vertexValues[0] = start, law->vertexValues[1] = end;
    return TW_OK;
  }
  // A closed path has no pair of ends to hold the values, so the end arguments are ignored here.
  law->kind = QZ_sweep_law_function_c;
  return KrMMakeLinearLaw(law, start, end);
}

// The amount of a section or path, with its centroid when asked.
QZ_TOPOL_eval_mass_props_o_t MassOptions(bool centroid) {
  // Only the amount and the centroid are read by the callers, so the other properties are switched
  // off.
  return {.o_t_version = 2,
          .mass = QZ_mass_no_c,
          .c_of_g = centroid ? QZ_c_of_g_yes_c : QZ_c_of_g_no_c,
          .inertia = QZ_inertia_no_c,
          .periphery = QZ_periphery_no_c};
}

}  // namespace

int KrMSweepAlongWire(int feature, int featureId, int part, int *section, const KrMSectionPlane *plane, int path, int,
                      int, int context, unsigned char naming, int firstOption, int *sweptBody,
                      KrMLoftSweepTrackRecord **recordOut, unsigned version, int type, int, int, int,
                      const TWVector3 *lockDirection, const void *, const void *, const int *thirdOption,
                      const int *optionWord, const void *, const KrMSweepLawSpec *laws) {
  if (!section || !sweptBody) return kFailed;
  const unsigned V = version;
  const int T = type;
  int err = 0;
  // 1. The section's faces get their surfaces.
  if ((V >= 13 && InS(T)) || (V >= 11 && T == 43) || (V >= 17 && InL(T)) || (V >= 1 && T == 109)) {
    // Types 21 and 22 come here from version 13, 43 from 11, 47 and 106 from 17, and 109 from 1.
    // The late tolerance applies to the InS types alone, from version 23.
    const double tolerance = (V >= 23 && InS(T)) ? kFitToleranceLate : tw::kExactOperationTolerance;
    if ((err = TW_SHEET_fit_geometry_new1(section, feature, featureId, &tolerance)))
      return Say("Failed in TW_SHEET_fit_geometry_new : \n", err);
  } else if ((err = FitSectionGeometry(*section))) {
    return Say("Failed in TW_SHEET_fit_geometry : \n", err);
  }
  // Read only now, because the fitting above takes the section by pointer and may have put another
  // body in its place.
  const int sectionBody = *section;
  // 2.-4. A ring path gets a vertex; faces of the path without a surface go.
  std::vector<int> edges = AskEdges(path, &err);
  if (err) return Say("Failed in QZ_BODY_ask_edges : \n", err);
  if ((err = TW_SWEEP_check_for_ring_edge_and_imprint_vertex(path, static_cast<int>(edges.size()), edges.data(),
                                                             sectionBody, plane)))
    return Say("Failed in TW_SWEEP_check_for_ring_edge_and_imprint_vertex : \n", err);
  if ((err = DeleteRubberFaces(path))) return Say("Failed in TW_MODEL_delete_rubber_faces : \n", err);
  // Asked again, since the ring step and the face deletion can both change the path.
  edges = AskEdges(path, &err);
  if (err) return Say("Failed in QZ_BODY_ask_edges : \n", err);
  const int n = static_cast<int>(edges.size());
  // These vertices are noted after the ring step and before the start search. A vertex given to a
  // ring therefore counts as initial, and one made by the search below does not.
  std::vector<int> initialVertices;
  {
    TWKernelArray<QZ_tag_t> vertices;
    if ((err = QZ_BODY_ask_vertices(path, vertices.count_out(), vertices.out())))
      return Say("Failed in QZ_BODY_ask_edges : \n", err);
    initialVertices = vertices.take();
  }
  // 5. The start vertex.
  int start = 0;
  // From version 19 the InS and InL types use the common-point search, which may answer without a
  // vertex and still succeed; the test for a missing start further down covers that. Its last
  // switch, the fallback to the nearest path vertex, comes on at version 31.
  if (V > 18 && (InS(T) || InL(T))) {
    KrMCommonPointResult common;
    if ((err = KrMGetSweepPathSectionCommonPoint(path, sectionBody, plane, false, V > 30, &common))) return Hook(err);
    start = common.vertex;
  } else if ((V >= 2 && InS(T)) || (V >= 1 && T == 109) || (V >= 17 && InL(T))) {
    unsigned char imprinted = 0;
    int found = 0;
    if (plane) {
      // Versions above 18 never get here for the InS and InL types, so the open-ended tests stop
      // at 18. Type 21 at version 15, for example, has nearestToPlanePoint off and the other two
      // on; at version 5 it has only nearestToPlanePoint on, as type 109 has at every version.
      const KrMStartVertexSwitches switches{
          .nearestToPlanePoint = !((V > 9 && InS(T)) || (V >= 17 && InL(T))),
          .proximityFirst = InS(T) && V >= 12 && V <= 16,
          .ignoreSharedOnPlane = (V > 13 && InS(T)) || (V >= 17 && InL(T))};
      found = KrMGetSweepStartVertexWithPlane(path, n, sectionBody, edges.data(), *plane, switches, &imprinted, &start);
    } else {
      found = KrMGetSweepStartVertex(path, sectionBody, &start, static_cast<int>(V), T, &imprinted);
    }
    if (found < 0) return Say("Failed in KrMGetSweepStartVertex : \n", kFailed);
    // A search that ends without a vertex and without a negative code falls back to the path
    // vertex nearest the section.
    if (!start && KrMGetNearestVertex(path, sectionBody, &start) < 0)
      return Say("Failed in KrMGetNearestVertex : \n", kFailed);
  } else if (plane) {
    if ((err = KrMGetStartingVertex(n, edges.data(), plane, &start)))
      return Say("Failed in KrMGetStartingVertex : \n", err);
  } else if (KrMGetNearestVertex(path, sectionBody, &start) < 0) {
    return Say("Failed in KrMGetNearestVertex : \n", kFailed);
  }
  if (!start) {
    // With a single edge either of its ends can serve as the start; with more edges there is no
    // telling which vertex is meant, so the sweep stops.
    if (n != 1) return Say("No Start Vertex Found for Sweep. Bailing Out.: \n", kFailed);
    QZ_tag_t ends[2] = {0, 0};
    if ((err = QZ_EDGE_ask_vertices(edges[0], ends))) return Say("Failed in QZ_EDGE_ask_vertices : \n", err);
    start = ends[0] ? ends[0] : ends[1];
    if (!start) return Say("Null Vertices returned by QZ_EDGE_ask_vertices : \n", kFailed);
  }
  // 6.-7. The path leaves the start vertex; its open ends.
  const KrMPathOrientation choice{.section = sectionBody, .plane = plane, .pathEdges = edges.data(), .pathEdgeCount = n};
  // OrientTracePath reports its own failures, so the code goes back without another line. It must
  // run before the kernel sweeps, as the path has to leave the start vertex.
  if ((err = OrientTracePath(start, choice))) return err;
  int open = 0, firstEnd = 0, secondEnd = 0;
  if ((err = KrMOpenWire(path, &open, &firstEnd, &secondEnd))) return Say("Failed in KrMOpenWire : \n", err);
  // 9.-10. The options of the kernel's sweep.
  const KrMSweepVariant variant = KrMSelectSweepVariant(V, T);
  const bool imprintedStart =
      std::find(initialVertices.begin(), initialVertices.end(), start) == initialVertices.end();
  const QZ_tag_t startTag = start;
  // A start vertex that the search added is also listed to the kernel as a path vertex, from
  // version 18 on and for the InS and InL types only.
  const int extraVertices = (V > 17 && (InS(T) || InL(T)) && imprintedStart) ? 1 : 0;
  // 11.-14. The kernel's sweep.
  CTWResultRecord<QZ_BODY_swept_r_t, QZ_BODY_swept_r_f> result;
  KrMSweepLaw twist, scale;
  if (KrMUsesSecondSweepCall(V, T)) {
    QZ_BODY_make_swept_body_2_o_t options{};
    options.o_t_version = 12;
    options.alignment = firstOption;
    options.simplify = QZ_sweep_simplify_yes_c;
    options.topology_form = thirdOption ? *thirdOption : kTopologyForm;
    options.n_path_vertices = extraVertices;
    options.path_vertices = extraVertices ? &startTag : nullptr;
    options.scale_type = kScaleNone;
    options.token_1 = kSecondToken1;
    options.tolerance = variant.tolerance;
    options.flag_1 = variant.flag1;
    options.flag_2 = variant.flag2;
    options.flag_3 = 0;
    options.have_lock_direction = lockDirection != nullptr;
    if (lockDirection) options.lock_direction = TWToKernel(*lockDirection);
    options.token_2 = kSecondToken2;
    options.token_3 = optionWord ? *optionWord : kSecondToken3;
    if (laws) {
      if (laws->scaleKind == KrMSweepScaleLinear) {
        const QZ_tag_t sectionTag = sectionBody;
        const QZ_TOPOL_eval_mass_props_o_t mass = MassOptions(true);
        double amount = 0.0, m = 0.0, inertia[9], periphery = 0.0;
        QZ_VECTOR_t centroid{};
        if ((err = TW_QZ_TOPOL_eval_mass_props(1, &sectionTag, 1.0, &mass, &amount, &m, &centroid, inertia, &periphery)))
          return Hook(err);
        // The two ends are swapped when the sweep starts at secondEnd, so startScale holds at the
        // start vertex whichever way KrMOpenWire lists the ends.
        if ((err = MakeLaw(&scale, open, startTag == secondEnd ? secondEnd : firstEnd,
                           startTag == secondEnd ? firstEnd : secondEnd, laws->startScale, laws->endScale)))
          return Hook(err);
        options.scale_type = kScaleAboutPoint;
        options.scale_point = centroid;
      }
      const int kind = laws->twistKind;
      if (kind == KrMSweepTwistTurns || kind == KrMSweepTwistTurnsPerLength || kind == KrMSweepTwistAngles) {
        // Turns become radians: half a turn runs from 0 to pi. This value stands for
        // KrMSweepTwistTurns and is replaced below for the other two kinds.
        double from = 0.0, to = laws->turns * 2.0 * tw::kPi;
        if (kind == KrMSweepTwistTurnsPerLength) {
          std::vector<int> pathEdges = AskEdges(path, &err);
          if (err) return Say("Failed in QZ_BODY_ask_edges : \n", err);
          double length = 0.0;
          for (int e : pathEdges) {
            double l = 0.0;
            const QZ_tag_t tag = e;
            const QZ_TOPOL_eval_mass_props_o_t only = MassOptions(false);
            if ((err = TW_QZ_TOPOL_eval_mass_props(1, &tag, 1.0, &only, &l, nullptr, nullptr, nullptr, nullptr)))
              return Hook(err);
            length += l;
          }
          // The negated comparison also turns away a value that is not a number, which would
          // otherwise spoil the division below.
          if (!(std::fabs(laws->lengthPerTurn) > tw::kLengthTolerance)) return Hook(kFailed);
          // A path of length 100 with lengthPerTurn 50 and turns 1 gives 100 / 50 * 1 * 2 pi, that
          // is two full turns or 4 pi.
          to = length / laws->lengthPerTurn * laws->turns * 2.0 * tw::kPi;
        } else if (kind == KrMSweepTwistAngles) {
          from = laws->startAngle, to = laws->endAngle;
        }
        if ((err = MakeLaw(&twist, open, startTag == secondEnd ? secondEnd : firstEnd,
                           startTag == secondEnd ? firstEnd : secondEnd, from, to)))
          return Hook(err);
      }
    }
    options.twist = twist.View();
    options.scale = scale.View();
    const QZ_tag_t profile = sectionBody;
    err = QZ_BODY_make_swept_body_2(1, &profile, path, &startTag, &options, result.Out());
  } else {
    QZ_BODY_make_swept_body_o_t options{};
    options.o_t_version = 8;
    options.alignment = firstOption;
    options.simplify = QZ_sweep_simplify_yes_c;
    options.topology_form = kTopologyForm;
    options.twist = twist.View();
    options.scale = scale.View();
    options.update = variant.update;
    options.tolerance = variant.tolerance;
    options.flag_1 = variant.flag1;
    options.flag_2 = variant.flag2;
    options.scale_type = kScaleNone;
    options.n_path_vertices = extraVertices;
    options.path_vertices = extraVertices ? &startTag : nullptr;
    err = QZ_BODY_make_swept_body(sectionBody, path, startTag, &options, result.Out());
  }
  if (err) return Say("Failed in QZ_BODY_make_swept_body : \n", err);
  // A body the sweep does not hand out is deleted on every later failure.
  CTWScratchBody swept(result->body);
  // Saved ahead of the status test, so a body that came with a bad status is passed on for saving
  // too.
  TW_BODY_save_to_file(swept.Get(), "sweepnaked");
  switch (result->status) {
    case KrMSweepStatusOk:
      break;
    // These statuses go to the caller as they are; any other status but KrMSweepStatusOk becomes
    // 3.
    case 21582: case 21583: case 21587: case 21588: case 21589: case 21590: case 21592:
      return result->status;
    default:
      return kFailed;
  }
  if (!swept) return kFailed;
  // 15.-18. The tracking record, kept right across the merge of redundant faces.
  KrMLoftSweepTrackRecord *record = nullptr;
  if (TW_SWEEP_build_dependency_list(result->tracking, &record, true))
    return Say("Failed in TW_SWEEP_build_dependency_list : \n", kFailed);
  // Holds the address of the local pointer rather than its value, because the rearranging step
  // receives that address too and may change the record behind it.
  struct RecordOwner {
    KrMLoftSweepTrackRecord **r;
    ~RecordOwner() { KrMFreeLoftSweepTrackRecord(r); }
  } recordOwner{&record};
  // The parent-face attributes come off on every exit.
  struct ParentCleanUp {
    int body;
    ~ParentCleanUp() { KrMCleanUpTempParentFaceAttribs(body); }
  } parentCleanUp{swept.Get()};
  (void)KrMAttachOwnTagAsParentFaceToAllFaces(swept.Get());
  // Types 43 from version 10 and 109 from version 1 keep their redundant faces. For the rest, each
  // face was tagged with itself just before, so that the rearranging step can tell which faces
  // were merged into which.
  if (!((V > 9 && T == 43) || (V >= 1 && T == 109)) && (err = QZ_TOPOL_delete_redundant(swept.Get())))
    return Hook(err);
  if (KrMReArrangeTrackingInformation(&record, swept.Get()))
    return Say("Failed in KrMReArrangeTrackingInformation : \n", kFailed);
  KrMCleanUpTempParentFaceAttribs(swept.Get());
  // 19. Names.
  if (naming == 1) {
    if ((V >= 11 && T == 43) || (V >= 1 && T == 109)) {
      // The path's edges are asked once more because the imprinted start vertex may have split one
      // since the last list was made.
      std::vector<int> pathEdges = AskEdges(path, &err);
      if (err) return Say("Failed in QZ_BODY_ask_edges : \n", err);
      const KrMEdgeSet set{static_cast<int>(pathEdges.size()), pathEdges.data()};
      if (KrMCreateMonikerAttributeForLoftSweptSurface(context, feature, featureId, swept.Get(), record, 1, &set, true,
                                                       static_cast<int>(V), T, nullptr) < 0)
        return Say("Failed in KrMCreateMonikerAttributeForLoftSweptSurface : \n", kFailed);
    }
    // A closed path leaves no start or end faces to mark, so both cap lists are then passed as
    // null with kind 0.
    const bool capsNamed = open != 0;
    if (KrMMonikerTableAttributeSecondarySolidSweepOld(feature, featureId, record, capsNamed ? kCapsMarked : 0,
                                                       capsNamed ? &record->endCaps : nullptr,
                                                       capsNamed ? kCapsMarked : 0,
                                                       capsNamed ? &record->startCaps : nullptr, part))
      return Say("Failed in KrMMonikerTableAttributeSecondarySolidSweepOld : \n", kFailed);
  }
  // 20. Hand out.
  *sweptBody = swept.Release();
  // Taking the pointer leaves null in record, so RecordOwner no longer holds what the caller now
  // owns. Without recordOut the record stays put and is freed on return.
  if (recordOut) *recordOut = std::exchange(record, nullptr);
  return TW_OK;
}
