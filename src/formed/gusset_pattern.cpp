/*
 * Places the further gussets of a pattern along the bend. The pattern type gives a step and a
 * number of copies; for each copy a translation is made, the section wire is copied and moved by
 * it, and the moved line is intersected with both flanges to get its end points. Results gather in
 * a local list and reach the caller after the whole run has succeeded, so a failure can undo
 * everything made so far.
 */
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "formed/gusset.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

constexpr const char *kSource = "gusset_pattern";
// Each flange face is searched for the section line this far either side of its origin.
constexpr double kFlangeSearchRange = 500.0;

void DeleteIfAlive(int tag) {
  if (tag && TWEntityExists(tag)) (void)QZ_ENTITY_delete(1, &tag);
}

// The copy of the section wire moved by the translation; 0 or the kernel's code.
int MovedWireCopy(int wire, int transform, int *copy) {
  *copy = 0;
  QZ_tag_t c = 0;
  if (int err = QZ_ENTITY_copy(wire, &c)) return err;
  const QZ_BODY_transform_o_t options{.o_t_version = 2, .flag = QZ_LOGICAL_true, .check_fa_fa = 18341, .token = 24330};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  int err = TW_QZ_BODY_transform_2(c, transform, tw::kPointTolerance, &options, tracking.Out(), results.Out());
  // A zero return code is not enough, because the transform also reports a status of its own. A
  // copy that fails either test is deleted and *copy stays 0.
  if (!err && results->status != QZ_local_status_ok_c) err = TW_E_FAIL;
  if (err) {
    (void)QZ_ENTITY_delete(1, &c);
    return err;
  }
  *copy = c;
  return 0;
}

}  // namespace

int ValidateSectionProfiles(int sectionWire, int flange1, int flange2, TWPoint3 *pointA, TWPoint3 *pointB,
                            bool *both) {
  *both = false;
  // A missing flange is not an error: the points are left alone and both stays false.
  if (!flange1 || !flange2) return 0;
  QZ_tag_t edge = 0, curve = 0;
  if (int err = QZ_BODY_ask_first_edge(sectionWire, &edge)) return err;
  if (int err = QZ_EDGE_ask_curve(edge, &curve)) return err;
  // The search runs on the curve under the wire's first edge, not on the edge, so the wire itself
  // need not reach the flanges.
  const QZ_INTERVAL_t range{{-kFlangeSearchRange, kFlangeSearchRange}};
  const QZ_intersect_o_t options{1, 0.0};
  const int faces[2] = {flange1, flange2};
  TWPoint3 *points[2] = {pointA, pointB};
  int hits = 0;
  for (int i = 0; i < 2; ++i) {
    TWKernelArray<QZ_VECTOR_t> found;
    TWKernelArray<QZ_UV_t> uvs;
    TWKernelArray<double> params;
    TWKernelArray<int> types;
    int n = 0;
    if (int err = QZ_FACE_intersect_curve(faces[i], curve, &range, &options, &n, found.out(), uvs.out(), params.out(),
                                          types.out()))
      return err;
    // The first hit is taken. A point can be written even though the other flange is missed and
    // both ends up false.
    if (n > 0) {
      *points[i] = TWPointFrom(found[0]);
      ++hits;
    }
  }
  *both = hits == 2;
  return 0;
}

void KrMDeleteGussetOccurrenceEntities(KrMGussetOccurrences *occurrences) {
  for (KrMGussetOccurrence &o : *occurrences) {
    // Tags are zeroed once deleted, so a second call on the same list does nothing.
    DeleteIfAlive(o.wireCopy);
    o.wireCopy = 0;
    DeleteIfAlive(o.transform);
    o.transform = 0;
  }
}

int KrMCreateGussetOccurrences(const KrMGussetPatternRequest &request) {
  // Copies share the length beyond the first gusset, which stands at the offset.
  const double remaining = request.bendLength - request.offset;
  KrMGussetOccurrences made;
  if (request.patternType != kKrMGussetPatternNone && request.sectionWire && request.includeFirst) {
    KrMGussetOccurrence first;
    first.wireCopy = request.sectionWire;
    made.push_back(std::move(first));
  }
  double s = request.spacing;
  int n = 0;
  switch (request.patternType) {
    case kKrMGussetPatternFit:
      n = request.count;
      // With 90 remaining and a count of 2 the step is 30: copies at 30 and 60, and a gap of 30
      // before the end.
      if (n > 0) s = remaining / (n + 1);
      break;
    case kKrMGussetPatternCountSpacing:
      n = request.count;
      break;
    case kKrMGussetPatternFill:
      // A copy exactly at the bend's end is left out: 100 remaining at spacing 30 gives ceil(3.33)
      // - 1 = 3 copies, while 90 remaining gives 2.
      n = s > tw::kLinearTolerance ? static_cast<int>(std::ceil(remaining / s)) - 1 : 0;
      break;
    default:
      break;
  }
  if (n < 0) n = 0;
  if (n > 0) {
    // A step smaller than the gusset's width would make neighbours overlap. With no copies to make
    // the step is not tested.
    if (s < request.width || s < tw::kLinearTolerance) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, kSource, 0, "KrMCreateGussetOccurrences");
      return TW_E_FAIL;
    }
  }
  int status = 0;
  for (int i = 0; i < n && !status; ++i) {
    KrMGussetOccurrence o;
    // The shift is measured from the first gusset, so i = 0 moves by one full step.
    const TWVector3 shift = ((i + 1) * s) * request.axis;
    const QZ_VECTOR_t t = TWToKernel(shift);
    if (QZ_TRANSF_create_translation(&t, &o.transform)) {
      status = TW_E_FAIL;
      break;
    }
    if (request.sectionWire) {
      if (MovedWireCopy(request.sectionWire, o.transform, &o.wireCopy) ||
          ValidateSectionProfiles(o.wireCopy, request.flange1, request.flange2, &o.pointA, &o.pointB, &o.valid))
        status = TW_E_FAIL;
    }
    // Added even when the step above failed, so that the cleanup below also finds this entry's
    // transform and copy.
    made.push_back(std::move(o));
  }
  if (status) {
    // A failed call leaves no wire copy or transform behind; the first gusset's own wire is the
    // caller's.
    for (KrMGussetOccurrence &o : made)
      if (o.wireCopy == request.sectionWire) o.wireCopy = 0;
    KrMDeleteGussetOccurrenceEntities(&made);
    TWTraceError(0, 0, status, nullptr, kSource, 0, "KrMCreateGussetOccurrences");
    return status;
  }
  if (request.patternType != kKrMGussetPatternNone && request.out)
    for (KrMGussetOccurrence &o : made) request.out->push_back(std::move(o));
  return 0;
}
