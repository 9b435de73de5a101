/*
 * Gives a sheet's first face its surface and repairs what the kernel's face check then reports.
 * Each round checks the face afresh and picks repairs by fault state: a bad orientation turns the
 * surface round, a bad edge loosens edge precisions to those of the paired model edges, and other
 * states go to the kernel's mend. The loop ends early once a check finds no fault.
 */
#include "unfold/sheet_face_repair.h"

#include "base/common.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/pair_arrays.h"

namespace {

constexpr int kRepairRounds = 3;

// Brings each edge of the face up to the precision of its model edge. A precision the kernel
// refuses for a model edge of up to ten times the linear tolerance (which the kernel keeps a hair
// above that) is tried ten times looser.
bool RaiseEdgePrecisions(int face, const TWTagPairArray &map) {
  for (std::int32_t i = 0; i < map.GetSize(); ++i) {
    const TWIntPair p = *map.ElementAt(i);
    int fin = 0;
    // The map may also pair edges that do not lie on this face; these are passed over.
    if (!TWSMFindEdgeFinOnFace(p.second, face, &fin)) continue;
    double model = 0, own = 0;
    if (QZ_EDGE_ask_precision(p.first, &model) || QZ_EDGE_ask_precision(p.second, &own)) return false;
    // Precisions are only ever loosened: an edge already as loose as its model edge keeps its own.
    if (!(own < model)) continue;
    int left = 0;
    TWKernelArray<QZ_tag_t> faults;
    int err = QZ_EDGE_set_precision(p.second, model, &left, faults.out());
    // The factor is 11 so that a value just above ten times the tolerance still qualifies. With a
    // linear tolerance of 1e-8, a refused 1.0001e-7 is below 1.1e-7 and is tried again at
    // 1.0001e-6.
    if ((err == QZ_ERROR_precision_too_tight || err == QZ_ERROR_precision_below_session) &&
        model < 11 * tw::kLinearTolerance)
      err = QZ_EDGE_set_precision(p.second, 10 * model, &left, faults.out());
    if (err || left) return false;
  }
  return true;
}

}  // namespace

bool TWSheetFaceFaults::Has(int state) const {
  for (const QZ_check_fault_t &f : list)
    if (f.state == state) return true;
  return false;
}

bool TWSheetFaceFaults::Only(int state) const { return list.count() == 1 && list[0].state == state; }

int TWSMCheckSheetFace(int face, TWSheetFaceFaults *faults) {
  const QZ_FACE_check_o_t options{2, 5, {18280, 18290, 18303, 18310, 18320, 18331, 23651, 23661}};
  return QZ_FACE_check(face, &options, faults->list.count_out(), faults->list.out());
}

int TWSMMendSheetBody(int body) {
  int status = QZ_BODY_mend_ok_c;
  return QZ_BODY_mend(body, &status) == QZ_ERROR_no_errors && status == QZ_BODY_mend_ok_c ? TW_OK : TW_E_FAIL;
}

int TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs args) {
  if (args.reattached) *args.reattached = 0;
  QZ_tag_t face = 0, surface = 0;
  if (QZ_BODY_ask_first_face(args.sheet, &face) || !face || QZ_FACE_ask_surf(face, &surface)) return 0;
  if (surface) return 1;
  QZ_logical_t sense = args.firstSense ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  if (QZ_FACE_attach_surfs(1, &face, &args.surface, &sense)) return 0;
  for (int round = 0; round < kRepairRounds; ++round) {
    TWSheetFaceFaults faults;
    if (TWSMCheckSheetFace(face, &faults)) return 0;
    if (faults.Empty()) return 1;
    bool mend = false;
    for (const QZ_check_fault_t &f : faults.list)
      if (f.state != QZ_check_state_bad_orient_c && f.state != QZ_check_state_bad_edge_c) mend = true;
    if (faults.Has(QZ_check_state_bad_orient_c)) {
      // The sense lives outside the loop, so a later round that finds the same fault turns it
      // back. The old surface has to be detached before the face can take it again.
      sense = sense ? QZ_LOGICAL_false : QZ_LOGICAL_true;
      if (QZ_TOPOL_detach_geom(1, &face) || QZ_FACE_attach_surfs(1, &face, &args.surface, &sense)) return 0;
      if (args.reattached) *args.reattached = 1;
    }
    if (faults.Has(QZ_check_state_bad_edge_c) && args.edgeMap && !RaiseEdgePrecisions(face, *args.edgeMap)) return 0;
    if (mend && TWSMMendSheetBody(args.sheet)) return 0;
  }
  return 1;
}
