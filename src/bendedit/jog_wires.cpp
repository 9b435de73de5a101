/*
 * Works out where a jog's two bend lines lie and cuts the sheet along them. The wire step turns
 * offset, radius and angle into two shifted copies of the profile, the developed bend length still
 * to be added on each side and the flat length between. The split step imprints a wire on the
 * marked bend strip of one layer, stands a cutting sheet on each imprinted edge and subtracts the
 * sheets; the value on a sheet's face identifies the cut later. For a negative remainder the trim
 * step shifts the wire and cuts again.
 */
#include "bendedit/jog_wires.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/insert_bend.h"
#include "diagnostics/debug_body_save.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/sm_id_array.h"
#include "diagnostics/services.h"

namespace {

// The wire's curve is imprinted this far both ways from its origin, so the cut can cross a face
// that is wider than the profile edge is long.
constexpr double kImprintReach = 500.0;

using flangetools::Snap;

int Status(int status) { return status < 0 ? status : TW_E_FAIL; }

// The boolean options of the split: the library's defaults with the caller's function.
QZ_BODY_boolean_o_t SplitOptions(int function, bool mergeImprinted, bool allowDisjoint) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = function;
  options.fence = QZ_boolean_fence_none_c;
  options.merge_imprinted = mergeImprinted ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  options.allow_disjoint = allowDisjoint ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return options;
}

// The cut's far side on the zone faces of the other layer, imprinted before the split: every
// corner of each cutting sheet is then a vertex of the part, and the kernel splits the part by the
// sheets directly instead of intersecting them with every face. The cut splits those faces along
// the same lines anyway. A line a face does not hold imprints nothing there.
void ImprintFarSides(const std::vector<int> &zone, int layer, const std::vector<std::pair<TWPoint3, TWPoint3>> &lines) {
  if (!TWLibraryShortcutsOn() || lines.empty()) return;
  bool split = false;
  for (int face : zone) {
    int faceLayer = 0;
    if (TWSMGetSMLayer(face, &faceLayer) != 0 || faceLayer == layer) continue;
    for (const auto &[a, b] : lines) {
      // The line starts at a and has a unit axis, so its parameter is the distance from a and the
      // range from 0 to the length of ab covers just the segment.
      QZ_LINE_sf_t sf{};
      sf.basis_set.location = TWToKernel(a);
      sf.basis_set.axis = TWToKernel(TWUnitVector(b - a));
      CTWScratchEntity line;
      int made = 0;
      // A failure here is passed over, because the imprint only prepares the split and the cut
      // gives the same result without it.
      if (QZ_LINE_create(&sf, line.Out()) == QZ_ERROR_no_errors &&
          QZ_FACE_imprint_curve(face, line.Get(), 0, TWDistance(a, b), &made, nullptr, nullptr, nullptr) ==
              QZ_ERROR_no_errors)
        split = split || made > 0;
    }
  }
  if (split) TWNoteLibraryShortcutTaken(TWLibraryShortcut::FarSideImprintedFirst);
}

}  // namespace

// With offset 10 and thickness 2 the result is 12 when the jog rises along the normal and the code
// is not 99, 8 when it does not rise and the code is 99, and 10 otherwise.
double TWSMJogTranslationDistance(int offsetCode, double offset, double thickness, int risesAlongNormal) {
  if (risesAlongNormal && offsetCode != 99) return offset + thickness;
  if (!risesAlongNormal && offsetCode == 99) return offset - thickness;
  return offset;
}

// Solves d = (2R + T)(1 - cos A) + L sin A for L, where the first term is what the two bends climb
// by themselves. With R 1, T 1, A 90 degrees and d 10, L is 7. A negative result means the bends
// alone climb too far. A may not be 0 or pi, where the sine vanishes.
double TWSMJogFlatLength(double height, const TWSMBendNumbers &bend, int risesAlongNormal, int offsetCode) {
  const double d = TWSMJogTranslationDistance(offsetCode, height, bend.thickness, risesAlongNormal);
  return (d - (2 * bend.radius + bend.thickness) * (1 - std::cos(bend.angle))) / std::sin(bend.angle);
}

// The given profile is only copied, never moved. The angle is both input and output: when the flat
// length vanishes it is replaced, and allowance and setback are computed again because they depend
// on it. The wires are handed over only after the last step that can fail.
PartOutcome TWSMComputeJogWires(PartOutcome *outcome, const TWSMJogWireRequest &r, double *bendAngle,
                                TWSMJogWires *out) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  const auto fail = [&](int status) { return KrMSetOutcome(&result, status); };
  const TWVector3 D = TWUnitVector(r.direction);
  const TWVector3 C = Snap(TWCross(r.profileDirection, D));
  const TWVector3 side = r.sideCode == 2 ? C : -C;
  const TWVector3 bendDirection = r.directionCode == 8 ? -D : D;
  const int rises = std::fabs(1.0 - TWDot(TWUnitVector(r.normal), bendDirection)) < tw::kParallelTolerance ? 1 : 0;
  const double T = r.thickness, R = r.radius;
  TWSMBendNumbers bend{.radius = R, .thickness = T, .neutralFactor = r.neutralFactor, .angle = *bendAngle};
  // The allowance takes the angle between the flanges, the jog the angle the sheet turns through.
  const auto between = [](TWSMBendNumbers b) { return b.angle = M_PI - b.angle, b; };
  double A = *bendAngle, setback = 0, arc = 0;
  if (!TWSMComputeBendAllowanceAndSetback(between(bend), &setback, &arc)) return fail(TW_E_FAIL);
  const double L = TWSMJogFlatLength(r.offset, bend, rises, r.offsetCode);
  if (L < kTWSMJogLengthTolerance) {
    // The bends meet: the angle at which the two bends alone climb the translation distance.
    const double I = TWSMJogTranslationDistance(r.offsetCode, r.offset, T, rises);
    const double c = 1.0 - I / (2 * R + T);
    if (!(c >= -1.0 && c <= 1.0)) return fail(TW_E_FAIL);
    A = bend.angle = std::acos(c);
    *bendAngle = A;
    if (!TWSMComputeBendAllowanceAndSetback(between(bend), &setback, &arc)) return fail(TW_E_FAIL);
  }
  const int position = r.positionCode == 9 ? 5 : r.positionCode;
  if (position != 4 && position != 5) return fail(TW_E_FAIL);
  double q = 0, unused = 0;
  TWVector3 vectorOne, vectorTwo;
  int status = ComputeBendLineOffsets(setback, arc, T, A, position, rises, C, side, &q, &vectorOne, &unused, &vectorTwo);
  if (status != 0) return fail(status);
  CTWScratchBody moved, one, two;
  QZ_tag_t base = r.profile;
  // Position 9 uses the offsets of position 5 but first moves the base back by q. The first wire,
  // shifted forward by q below, therefore lands where the given profile lies, and the second is
  // measured from the moved base.
  if (r.positionCode == 9) {
    if (QZ_ENTITY_copy(r.profile, moved.Out()) != QZ_ERROR_no_errors) return fail(TW_E_FAIL);
    status = TranslateBody(moved.Get(), q, -vectorOne);
    if (status != 0) return fail(status);
    base = moved.Get();
  }
  // The far side starts where the second bend leaves it: the bends' run across, (2R + T) sin A,
  // and the flat riser's, L cos A, from the first bend line.
  const double distanceTwo = std::sin(A) * (2 * R + T) + std::max(L, 0.0) * std::cos(A) - q;
  if (QZ_ENTITY_copy(base, one.Out()) != QZ_ERROR_no_errors || QZ_ENTITY_copy(base, two.Out()) != QZ_ERROR_no_errors)
    return fail(TW_E_FAIL);
  status = TranslateBody(one.Get(), q, vectorOne);
  if (status != 0) return fail(status);
  // The wires must go to opposite sides of the base. Their distances then add up to the full run
  // across the jog, which is why q was subtracted from the second one: 0.5 and 2.5 for a run of 3.
  if (TWDot(TWUnitVector(vectorOne), TWUnitVector(vectorTwo)) > 0) vectorTwo = -vectorTwo;
  status = TranslateBody(two.Get(), distanceTwo, vectorTwo);
  if (status != 0) return fail(status);
  out->wireOne = one.Release();
  out->wireTwo = two.Release();
  out->movedProfile = moved.Release();
  // The developed bend length not yet covered by the wire's shift. An arc of 1.2 with q 0.5 leaves
  // 0.7 to add; with a shift of 2.5 it gives -1.3, the negative case TWSMTrimJogSideForShortBend
  // takes.
  out->remainderOne = arc - std::fabs(q);
  out->remainderTwo = arc - std::fabs(distanceTwo);
  out->flatLength = L;
  return result;
}

// Compares the edge with the body's faces that carry a negative value and returns the value of the
// closest, the first one on a tie. Without such a face *index is left untouched.
int TWSMFindNearestSplitIndex(int edge, int *index, int historyFree) {
  QZ_tag_t body = 0;
  if (QZ_EDGE_ask_body(edge, &body) != QZ_ERROR_no_errors || !body) return TW_E_FAIL;
  TAG_LIST owners;
  const int status = KrMSMGetAllAttributeOwners(body, &owners);
  if (status != 0) return Status(status);
  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.opt_level_2 = QZ_range_opt_minimum_c;
  options.bound_type = QZ_range_bound_none_c;
  options.result_kind = QZ_range_report_entities_c;
  double best = std::numeric_limits<double>::max();
  for (int owner : owners.to_vector()) {
    QZ_class_t kind = 0;
    int value = 0;
    if (QZ_ENTITY_ask_class(owner, &kind) != QZ_ERROR_no_errors || kind != QZ_CLASS_face) continue;
    if (!KrMSMGetAttribute(owner, &value) || value >= 0) continue;
    // Values this low are the temporary marks TWSMRecordSplitFaceNeighbours puts on side faces,
    // not slice indices.
    if (historyFree && value <= -kTWSMSliceIndexLimit) continue;
    QZ_range_r_t range{};
    if (QZ_TOPOL_range(edge, owner, &options, &range) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (range.result == QZ_range_result_found_c && range.distance < best) {
      best = range.distance;
      *index = value;
    }
  }
  return 0;
}

// Notes what is needed to recognise faces after the split: layer faces by their sheet-metal id,
// side faces by a temporary value made from the face tag, which differs for each face. It has to
// run before the body is changed.
int TWSMRecordSplitFaceNeighbours(int face, TWSMSplitFaceRecords *records) {
  if (!face || !records) return TW_E_INVALIDARG;
  int twin = 0;
  double thickness = 0;
  TWSMID faceId{}, twinId{};
  if (!TWSMFindOtherLayerFaceAcrossThickness(face, &twin, &thickness) || !twin || TWSMGetSMID(face, &faceId) != 0 ||
      TWSMGetSMID(twin, &twinId) != 0)
    return TW_E_FAIL;
  records->layerFaces[face] = faceId;
  records->layerFaces[twin] = twinId;
  TAG_LIST beside;
  if (GetAdjacentFaces(face, &beside) != 0) return TW_E_FAIL;
  for (int f : beside.to_vector()) {
    if (TWSMHasSMLayerFaceAttribute(f, nullptr)) {
      if (!KrMSMGetAttribute(f, nullptr)) return TW_E_FAIL;
      continue;
    }
    if (records->sideFaces.count(f)) continue;
    const int value = -f - kTWSMSliceIndexLimit;
    if (KrMSMPutAttribute(f, value) != 0) return TW_E_FAIL;
    records->sideFaces[f] = value;
  }
  return 0;
}

// First collects the new faces for each noted old one, then writes one map entry per new face,
// made of that face and its neighbours. An old face split in two therefore gets two entries.
int TWSMMapSplitResultFaces(const std::vector<int> &pieces, const TWSMSplitFaceRecords &records,
                            OldEntityToNewEntitiesMap *map) {
  if (!map) return TW_E_INVALIDARG;
  std::map<int, std::vector<int>> found;
  for (int piece : pieces) {
    TAG_LIST faces;
    if (!query_topology(piece, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int f : faces.to_vector()) {
      TWSMID id{};
      if (TWSMHasSMLayerFaceAttribute(f, nullptr)) {
        if (TWSMGetSMID(f, &id) != 0) return TW_E_FAIL;
        for (const auto &[noted, notedId] : records.layerFaces)
          if (TWSMIsSameSMID(&id, &notedId)) found[noted].push_back(f);
      }
      for (const auto &[noted, value] : records.sideFaces)
        if (KrMSMHasAttributeValue(f, value)) found[noted].push_back(f);
    }
  }
  for (const auto &[noted, faces] : found)
    for (int f : faces) {
      TAG_LIST beside;
      if (GetAdjacentFaces(f, &beside) != 0) return TW_E_FAIL;
      std::vector<int> tags{f};
      for (int b : beside.to_vector()) tags.push_back(b);
      if (AddToOldEntityToNewEntitiesMap(map, noted, static_cast<int>(tags.size()), tags.data()) != 0)
        return TW_E_FAIL;
    }
  return 0;
}

// Imprints the wire on the zone faces of the requested layer, builds one sheet per imprinted edge,
// gives each sheet face its value and subtracts the sheets from the body. The body is changed by
// the imprint already, so a later failure does not restore it. The resulting pieces are added to
// the list before the faces are mapped.
int TWSMSplitBodyAtJogWire(const TWSMJogSplitRequest &r, bool indexed, bool useNearest, int *counter,
                           TAG_LIST *pieces) {
  QZ_tag_t profileEdge = 0, curve = 0;
  if (QZ_BODY_ask_first_edge(r.profile, &profileEdge) != QZ_ERROR_no_errors || !profileEdge ||
      QZ_EDGE_ask_curve(profileEdge, &curve) != QZ_ERROR_no_errors || !curve)
    return TW_E_FAIL;
  const TWVector3 P = TWUnitVector(r.profileDirection), D = TWUnitVector(r.direction);
  const TWVector3 s = r.sideCode == 2 ? P : -P;
  const TWVector3 n = indexed ? Snap(TWCross(s, D)) : TWUnitVector(TWCross(s, D));
  const TWVector3 N = TWUnitVector(r.normal);
  TAG_LIST zone;
  int status = KrMSMFindAttributeWithThisId(r.body, kTWSMBendStripMarker, &zone);
  if (status != 0) return Status(status);
  if (zone.valid_count() == 0) return kTWSMNoBendStrip;
  std::vector<QZ_tag_t> sheets;
  // Sheets not yet handed to the subtract are scratch on every failing path.
  struct Scratch {
    std::vector<QZ_tag_t> *list;
    ~Scratch() { TWDeleteScratch(static_cast<int>(list->size()), list->data()); }
  } scratch{&sheets};
  int value = 0;
  TWSMSplitFaceRecords records;
  std::vector<std::pair<TWPoint3, TWPoint3>> farSides;  // of the cutting sheets, on the other layer
  for (int face : zone.to_vector()) {
    int layer = 0;
    status = TWSMGetSMLayer(face, &layer);
    if (status != 0) return Status(status);
    // Each sheet reaches through the whole thickness, so cutting from both layers would produce
    // every sheet twice.
    if (layer != r.layer) continue;
    if (r.map && (status = TWSMRecordSplitFaceNeighbours(face, &records)) != 0) return status;
    TWKernelArray<QZ_tag_t> edges, faces;
    int nFaces = 0;
    if (QZ_FACE_imprint_curve(face, curve, -kImprintReach, kImprintReach, edges.count_out(), edges.out(), &nFaces,
                              faces.out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (r.map && nFaces > 0) {
      const std::vector<int> made(faces.get(), faces.get() + nFaces);
      if (AddToOldEntityToNewEntitiesMap(r.map, face, nFaces, made.data()) != 0) return TW_E_FAIL;
    }
    for (QZ_tag_t edge : edges) {
      QZ_INTERVAL_t interval{};
      QZ_tag_t edgeCurve = 0;
      QZ_VECTOR_t p0{}, p1{};
      if (QZ_EDGE_find_interval(edge, &interval) != QZ_ERROR_no_errors ||
          QZ_EDGE_ask_curve(edge, &edgeCurve) != QZ_ERROR_no_errors ||
          QZ_CURVE_eval(edgeCurve, interval.value[0], 0, &p0) != QZ_ERROR_no_errors ||
          QZ_CURVE_eval(edgeCurve, interval.value[1], 0, &p1) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      const TWPoint3 a = TWPointFrom(p0), b = TWPointFrom(p1);
      // The sheet hangs from the edge into the material. For an edge from (0,0,0) to (4,0,0), N
      // along z and thickness 2, the centre is (2,0,-1) and the rectangle reaches from z 0 down to
      // -2.
      const TWPoint3 centre = a + 0.5 * (b - a) - 0.5 * r.thickness * N;
      farSides.emplace_back(a - r.thickness * N, b - r.thickness * N);
      const QZ_AXIS2_sf_t basis{TWToKernel(centre), TWToKernel(n), TWToKernel(P)};
      QZ_tag_t sheet = 0, sheetFace = 0;
      if (QZ_BODY_create_sheet_rectangle(interval.value[1] - interval.value[0], r.thickness, &basis, &sheet) !=
          QZ_ERROR_no_errors)
        return TW_E_FAIL;
      sheets.push_back(sheet);
      if (QZ_BODY_ask_first_face(sheet, &sheetFace) != QZ_ERROR_no_errors || !sheetFace) return TW_E_FAIL;
      if (!indexed) {
        value = kTWSMJogCutMarker;
      } else if (useNearest) {
        status = TWSMFindNearestSplitIndex(edge, &value, r.historyFree);
        if (status != 0) return status;
      } else {
        // A counter starting at 0 gives -1, -2 and so on, the indices TWSMJogPuzzleUnite asks for.
        value = -++*counter;
      }
      if (indexed && r.historyFree && value <= -kTWSMSliceIndexLimit) {
        TWPrintMessage(
            "FATAL PROBLEM - SplitBodyAtJogWireEx: Temp SM Index that we place is <= -SM_TEMP_INDEX. Mapping info will "
            "be wrong.\n");
        return TW_E_FAIL;
      }
      status = KrMSMPutAttribute(sheetFace, value);
      if (status != 0) return Status(status);
      TW_BODY_save_to_file(sheet, "slicer");
    }
  }
  if (sheets.empty()) return TW_E_FAIL;
  ImprintFarSides(zone.to_vector(), r.layer, farSides);
  const int version = TWGetBooleanVersionForFeature(&r.featureType, &r.version, 0);
  std::vector<int> tools;
  if (sheets.size() == 1) {
    tools.push_back(sheets.front());
  } else {
    // Imprinted edges are not merged in an indexed cut, since neighbouring sheet faces carry
    // different indices there; a plain cut gives them all the same marker.
    const QZ_BODY_boolean_o_t unite = SplitOptions(QZ_boolean_unite_c, !indexed, true);
    int count = 0;
    int *bodies = nullptr;
    status = TW_QZ_BODY_boolean_by_version(sheets.front(), static_cast<int>(sheets.size() - 1), sheets.data() + 1,
                                           &unite, version, &count, &bodies);
    TWKernelArray<int> held(bodies);
    if (status != 0 || count < 1) return TW_E_FAIL;
    // The unite used up the single sheets, so the scratch list must now hold its results instead.
    sheets.clear();
    for (int i = 0; i < count; ++i) sheets.push_back(held[i]);
    tools.assign(sheets.begin(), sheets.end());
  }
  const QZ_BODY_boolean_o_t subtract = SplitOptions(QZ_boolean_subtract_c, !indexed, true);
  int count = 0;
  int *bodies = nullptr;
  status = TW_QZ_BODY_boolean_by_version(r.body, static_cast<int>(tools.size()), tools.data(), &subtract, version,
                                         &count, &bodies);
  TWKernelArray<int> held(bodies);
  if (status != 0) return TW_E_FAIL;
  sheets.clear();  // consumed
  for (int i = 0; i < count; ++i) pieces->add_no_check(held[i]);
  if (r.map) return TWSMMapSplitResultFaces(std::vector<int>(held.get(), held.get() + count), records, r.map);
  return 0;
}

int SplitBodyAtJogWireEx(const TWSMJogSplitRequest &request, int useNearest, int *counter, TAG_LIST *pieces) {
  return TWSMSplitBodyAtJogWire(request, true, useNearest != 0, counter, pieces);
}

int SplitBodyAtJogWire(const TWSMJogSplitRequest &request, TAG_LIST *pieces) {
  int unused = 0;
  return TWSMSplitBodyAtJogWire(request, false, false, &unused, pieces);
}

// Shifts the wire by the size of the remainder, for the second bend in the opposite direction,
// cuts each piece there and keeps only the parts that hold a face with the side's marker; the
// others are deleted. A remainder of -1.3 moves the wire by 1.3; zero or more is refused.
int TWSMTrimJogSideForShortBend(TAG_LIST *pieces, const TWSMJogSplitRequest &r, bool indexed, int firstBend,
                                double remainder) {
  if (!(remainder < 0)) return TW_E_INVALIDARG;
  const TWVector3 P = TWUnitVector(r.profileDirection);
  TWVector3 v = Snap(TWCross(r.sideCode == 2 ? P : -P, TWUnitVector(r.direction)));
  if (!firstBend) v = -v;
  CTWScratchBody moved;
  if (QZ_ENTITY_copy(r.profile, moved.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int status = TranslateBody(moved.Get(), std::fabs(remainder), v);
  if (status != 0) return status;
  TWSMJogSplitRequest at = r;
  at.profile = moved.Get();
  const int keep = firstBend ? kTWSMBeyondFirstLineMarker : kTWSMMovedSideMarker;
  TAG_LIST kept;
  for (int piece : pieces->to_vector()) {
    at.body = piece;
    TAG_LIST split;
    int counter = 0;
    // In an indexed trim the new cut faces take the nearest existing index instead of a new
    // number, so the slices of both sides still match.
    status = TWSMSplitBodyAtJogWire(at, indexed, true, &counter, &split);
    if (status != 0) return status;
    pieces->remove(piece);
    for (int p : split.to_vector()) {
      TAG_LIST marked;
      status = KrMSMFindAttributeWithThisId(p, keep, &marked);
      if (status != 0) return Status(status);
      if (marked.valid_count()) {
        kept.add(p);
      } else {
        TWDeleteScratch(p);
      }
    }
  }
  pieces->add(kept);
  return 0;
}

int TWSMTrimJogSideForShortBendEx(TAG_LIST *pieces, const TWSMJogSplitRequest &request, int firstBend,
                                  double remainder) {
  return TWSMTrimJogSideForShortBend(pieces, request, true, firstBend, remainder);
}
