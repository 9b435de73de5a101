#include "unfold/faces_on_bends.h"

#include <qz/qz.h>

#include <algorithm>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "sheetmetal/face_delete_heal.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/face_on_bend.h"
#include "moniker/fab_accessors.h"

namespace {

bool IsBendLike(int f) { return TWSMHasSMBendAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr); }

int Trace(int code, const char *function) {
  TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, function);
  return code;
}

}  // namespace

int KrMGetEdgeCurveAndInterval(int edge, int *curve, double interval[2]) {
  // This kernel keeps no nominal curves: the edge's own curve is the one.
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  const int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, curve, &klass, ends, &range, &sense);
  if (err) return Trace(err, "KrMGetEdgeCurveAndInterval");
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  return TW_OK;
}

int TWSMMoveConnectedFacesFromList(int face, TAG_LIST *list, TAG_LIST *out) {
  list->remove(face);
  out->add(face);
  TAG_LIST neighbours;
  if (!query_topology(face, TWFaceClass, &neighbours)) return TW_OK;
  for (int n : neighbours.to_vector())
    if (list->find(n) >= 0) TWSMMoveConnectedFacesFromList(n, list, out);
  return TW_OK;
}

int AddMissingFacesToBeImprintedOn(const std::set<int> &group, TAG_LIST *tabFaces) {
  for (int f : group) {
    TAG_LIST neighbours;
    if (!query_topology(f, TWFaceClass, &neighbours)) return Trace(TW_E_FAIL, "AddMissingFacesToBeImprintedOn");
    for (int n : neighbours.to_vector())
      if (!group.count(n) && tabFaces->find(n) < 0 && !IsBendLike(n)) tabFaces->add(n);
  }
  return TW_OK;
}

void PickUpInternalLoopFaces(TAG_LIST *faces) {
  std::vector<int> found;
  for (int f : faces->to_vector()) {
    std::vector<int> loops;
    if (TWAskKernelList(QZ_FACE_ask_loops, f, &loops)) continue;
    for (int loop : loops) {
      int type = 0;
      if (QZ_LOOP_ask_type(loop, &type)) {
        Trace(TW_E_FAIL, "PickUpInternalLoopFaces");
        return;
      }
      if (type != QZ_LOOP_type_inner_c && type != QZ_LOOP_type_likely_inner_c) continue;
      std::vector<int> edges;
      if (TWAskKernelList(QZ_LOOP_ask_edges, loop, &edges)) continue;
      for (int e : edges) {
        std::vector<int> across;
        if (TWAskKernelList(QZ_EDGE_ask_faces, e, &across)) continue;
        for (int a : across)
          if (a != f) found.push_back(a);
      }
    }
  }
  for (int f : found) faces->add(f);
}

int TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces(int body, int, int, int, const TAG_LIST &tabFaces,
                                                        const TAG_LIST &groupFaces, TWSMImprintRecords *records,
                                                        TWSMStrikeLineCurves *strikeLines) {
  KrStrikeLineGroups groups;
  int err = KrGetStrikeLineAttributesFromBodyInGroups(body, &groups);
  if (err) return Trace(err, "TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces");
  TAG_LIST rest = groupFaces;
  while (rest.valid_count() > 0) {
    TAG_LIST component;
    TWSMMoveConnectedFacesFromList(rest.to_vector().front(), &rest, &component);
    for (int f : component.to_vector()) {
      std::vector<int> edges;
      if ((err = TWAskKernelList(QZ_FACE_ask_edges, f, &edges))) return Trace(err, "TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces");
      for (int e : edges) {
        std::vector<int> faces;
        if ((err = TWAskKernelList(QZ_EDGE_ask_faces, e, &faces))) return Trace(err, "TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces");
        for (int tab : faces) {
          if (tabFaces.find(tab) < 0) continue;
          TWSMImprintRecord record;
          int curve = 0;
          if ((err = KrMGetEdgeCurveAndInterval(e, &curve, record.interval)) ||
              (err = QZ_ENTITY_copy(curve, &record.curve)))
            return Trace(err, "TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces");
          record.tabFace = tab;
          (*records)[e] = record;
          // The edge's own lines and the removed face's: a gusset's centre line is kept on its
          // faces only, and the flat pattern draws it from the flats it stood on.
          for (const auto &[info, group] : groups)
            if (group.entities.count(e) || group.entities.count(f)) (*strikeLines)[info].insert(record.curve);
        }
      }
    }
  }
  return TW_OK;
}

int KrMValidateImprintFaceOnBendData(const TAG_LIST &tabFaces, int *stationaryFace, TWSMImprintRecords *records) {
  for (auto &[edge, record] : *records) {
    if (TWEntityExists(record.tabFace)) continue;
    QZ_VECTOR_t at{};
    int err = QZ_CURVE_eval(record.curve, record.interval[0], 0, &at);
    if (err) return Trace(err, "KrMValidateImprintFaceOnBendData");
    for (int f : tabFaces.to_vector()) {
      if (!TWEntityExists(f)) continue;
      QZ_range_r_t range{};
      if ((err = QZ_TOPOL_range_vector(f, &at, nullptr, &range))) return Trace(err, "KrMValidateImprintFaceOnBendData");
      if (range.result == QZ_range_result_found_c && range.distance < tw::kLinearTolerance) {
        if (*stationaryFace == record.tabFace) *stationaryFace = f;
        record.tabFace = f;
        break;
      }
    }
  }
  return TW_OK;
}

int KrMTransferStrikeLineAttributesToImprintedFacesOV(int, const TWSMStrikeLineCurves &strikeLines,
                                                      const TWSMImprintRecords &records) {
  std::map<int, int> tabOfCurve;
  for (const auto &[edge, record] : records)
    if (TWEntityExists(record.tabFace)) tabOfCurve[record.curve] = record.tabFace;
  for (const auto &[info, curves] : strikeLines) {
    TAG_LIST faces;
    for (int c : curves) {
      const auto t = tabOfCurve.find(c);
      if (t != tabOfCurve.end()) faces.add(t->second);
    }
    if (faces.valid_count() == 0) continue;
    const int err = KrSetStrikeLineAttributesOnFaces(faces, info);
    if (err) return Trace(err, "KrMTransferStrikeLineAttributesToImprintedFacesOV");
  }
  return TW_OK;
}

int KrMTransferStrikeLineAttributesToImprintedFaces(int, const TWSMStrikeLineCurves &strikeLines,
                                                    const std::map<int, int> &edgeOfCurve) {
  constexpr const char *kName = "KrMTransferStrikeLineAttributesToImprintedFaces";
  // Edges between the same faces stand for one place: the smallest of those faces takes it.
  std::map<std::set<int>, int> chosenOfFaces;
  std::map<int, int> faceOfCurve;
  for (const auto &[curve, edge] : edgeOfCurve) {
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces) || faces.valid_count() == 0) return Trace(TW_E_FAIL, kName);
    const std::vector<int> list = faces.to_vector();
    const std::set<int> key(list.begin(), list.end());
    auto chosen = chosenOfFaces.find(key);
    if (chosen == chosenOfFaces.end()) {
      int smallest = 0;
      double least = 0;
      for (int f : key) {
        const QZ_tag_t face = f;
        const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
        double amount = 0, mass = 0, periphery = 0, inertia[9];
        QZ_VECTOR_t centre{};
        if (const int err = TW_QZ_TOPOL_eval_mass_props(1, &face, 0.9, &options, &amount, &mass, &centre, inertia,
                                                        &periphery))
          return Trace(err, kName);
        if (!smallest || amount < least) smallest = f, least = amount;
      }
      chosen = chosenOfFaces.emplace(key, smallest).first;
    }
    faceOfCurve[curve] = chosen->second;
  }
  for (const auto &[info, curves] : strikeLines) {
    std::set<int> faces;
    for (int c : curves)
      if (const auto f = faceOfCurve.find(c); f != faceOfCurve.end()) faces.insert(f->second);
    if (faces.empty()) continue;
    TAG_LIST list;
    for (int f : faces) list.add(f);
    if (const int err = KrSetStrikeLineAttributesOnFaces(list, info)) return Trace(err, kName);
  }
  return TW_OK;
}

namespace {

// Takes the rounds among the faces off (their neighbours grow back to meet) and the rounds out of
// the list; 0 when there were none or they went, else the kernel's code with the body unchanged.
int DeleteRoundsAmong(TAG_LIST *faces) {
  const std::vector<int> listed = faces->to_vector();
  QZ_FACE_identify_blends_o_t options{};
  options.o_t_version = 4;
  CTWResultRecord<QZ_FACE_identify_blends_r_t, QZ_FACE_identify_blends_r_f> found;
  if (int err = TW_QZ_FACE_identify_blends(static_cast<int>(listed.size()), listed.data(), QZ_identify_blends_of_faces_c,
                                           &options, found.Out()))
    return err;
  // A curved face of the feature's own (a gusset's top drawn as an arc, between its sides) looks
  // like a blend to the kernel but carries an id of its own; the rounds the feature made carry none.
  const auto ownFace = [](int f) {
    TWSMID id{};
    return TWSMGetSMID(f, &id) == 0 && !TWSMIsSMIDNull(id);
  };
  std::vector<int> rounds;
  for (int b = 0; b < found->n_blends; ++b)
    for (int k = 0; k < found->blends[b].n_faces; ++k)
      if (!ownFace(found->blends[b].faces[k])) rounds.push_back(found->blends[b].faces[k]);
  if (rounds.empty()) return 0;
  QZ_FACE_delete_blends_o_t deleteOptions{};
  deleteOptions.o_t_version = 1;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  if (int err = TW_QZ_FACE_delete_blends(static_cast<int>(rounds.size()), rounds.data(), &deleteOptions,
                                         tracking.Out(), result.Out()))
    return err;
  if (result->status != QZ_local_status_ok_c && result->status != QZ_local_status_nocheck_c) return TW_E_FAIL;
  for (int r : rounds) faces->remove(r);
  return 0;
}

// Deletes the faces with healing: all at once, else one connected set at a time, a set that does
// not heal while others stand tried again after them (a hollow feature's inner skin heals only
// once its outer skin has gone). Rounds among the faces (a formed radius on the feature's edges)
// go first: the kernel does not heal a set that holds its own rounds. Each set is healed whole
// before the repair that leaves faces as holes and heals them one by one is tried: OpenCASCADE
// loses memory when it fails to remove one face of a tapered skin alone. 0, or the last
// deletion's code with the sets left on the body.
int DeleteGroupAndHeal(int body, const TAG_LIST &faces) {
  if (TWSMDeleteFacesAndHealAtOnce(body, faces) == 0) return 0;
  TAG_LIST rest = faces;
  if (int err = DeleteRoundsAmong(&rest)) return err;
  if (rest.valid_count() < faces.valid_count() && TWSMDeleteFacesAndHealAtOnce(body, rest) == 0) return 0;
  std::vector<TAG_LIST> sets;
  while (rest.valid_count() > 0) {
    TAG_LIST set;
    TWSMMoveConnectedFacesFromList(rest.to_vector().front(), &rest, &set);
    sets.push_back(set);
  }
  if (sets.size() < 2) return TWSMDeleteFacesAndHeal(body, rest);
  int last = 0;
  const auto deleteSets = [&](int (*remove)(int, TAG_LIST)) {
    for (bool progress = true; progress && !sets.empty();) {
      progress = false;
      for (auto it = sets.begin(); it != sets.end();) {
        last = remove(body, *it);
        if (last == 0) {
          it = sets.erase(it);
          progress = true;
        } else {
          ++it;
        }
      }
    }
  };
  deleteSets(TWSMDeleteFacesAndHealAtOnce);
  deleteSets(TWSMDeleteFacesAndHeal);
  return sets.empty() ? 0 : (last ? last : TW_E_FAIL);
}

}  // namespace

int TWSMHandleFacesOnBend(int, int, int body, int *stationaryFace, TAG_LIST *bends) {
  if (!stationaryFace || !bends) return TW_E_FAIL;
  const auto fail = [](int code) {
    Trace(code, "TWSMHandleFacesOnBend");  // the hook only names the failure
    return TW_E_FAIL;
  };
  TAG_LIST onBend, tabs;
  if (KrGetFacesWithFaceOnBendAttributes(body, &onBend)) return fail(TW_E_FAIL);
  for (int bend : bends->to_vector()) {
    TWSMID id{}, other{};
    if (!IsBendLike(bend) || TWSMGetSMID(bend, &id) < 0 || TWSMGetOtherLayerSMID(bend, &other) < 0)
      return fail(TW_E_FAIL);
    TAG_LIST next;
    if (!query_topology(bend, TWFaceClass, &next)) return fail(TW_E_FAIL);
    tabs.add(next);
  }
  std::set<int> group;
  if (onBend.valid_count() > 0) {
    // A feature pressed across a bend lies on both of its faces (a gusset's rib on the inner, its
    // hollow on the outer) and splits them, while a host lists one face per bend: every face with
    // the bend's id or its other-layer id is searched, else a skin or a patterned copy would stay
    // on the bend and the bend could not be developed.
    TAG_LIST searched = *bends;
    for (int bend : bends->to_vector()) {
      TWSMID id{}, other{};
      if (TWSMGetSMID(bend, &id) < 0 || TWSMGetOtherLayerSMID(bend, &other) < 0) return fail(TW_E_FAIL);
      for (const TWSMID &of : {id, other}) {
        TAG_LIST pieces;
        if (!TWSMIsSMIDNull(of) && TWSMConvertIDtoFace(body, of, &pieces)) searched.add(pieces);
      }
    }
    for (int bend : searched.to_vector()) {
      TAG_LIST next;
      if (!query_topology(bend, TWFaceClass, &next)) return fail(TW_E_FAIL);
      for (int f : next.to_vector()) {
        if (!KrFaceHasFaceOnBendAttribute(f) || onBend.find(f) < 0) continue;
        TAG_LIST connected;
        TWSMMoveConnectedFacesFromList(f, &onBend, &connected);
        for (int c : connected.to_vector()) {
          tabs.remove(c);
          group.insert(c);
        }
      }
    }
  }
  TWSMImprintRecords records;
  TWSMStrikeLineCurves strikeLines;
  if (!group.empty()) {
    (void)AddMissingFacesToBeImprintedOn(group, &tabs);  // its result is not needed: missing tabs only lose strike lines
    TAG_LIST doomed;
    for (int f : group) doomed.add(f);
    if (TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces(body, 0, 0, 0, tabs, doomed, &records, &strikeLines))
      return fail(TW_E_FAIL);
    PickUpInternalLoopFaces(&doomed);
    const std::vector<int> before = TWTopologyOf(body, TWFaceClass);
    if (DeleteGroupAndHeal(body, doomed)) return fail(TW_E_FAIL);
    // The healing may put a new face in place of a tab face (the stationary one too): the faces it
    // made are tab faces after those listed.
    for (int f : TWTopologyOf(body, TWFaceClass))
      if (std::find(before.begin(), before.end(), f) == before.end() && !IsBendLike(f)) tabs.add(f);
  }
  if (KrMValidateImprintFaceOnBendData(tabs, stationaryFace, &records)) return fail(TW_E_FAIL);
  if (KrMTransferStrikeLineAttributesToImprintedFacesOV(body, strikeLines, records)) return fail(TW_E_FAIL);
  TAG_LIST live;
  for (int bend : bends->to_vector())
    if (TWEntityExists(bend)) live.add(bend);
  *bends = live;
  return TWEntityExists(*stationaryFace) ? TW_OK : fail(TW_E_FAIL);
}
