// The bodies of loft sections before and after the loft: sheets trimmed to the faces inside the
// section edges, interior sections reduced to wires, the end caps made from the first and last
// sections, and the loft's sheets sewn with their caps into one checked body; and the readers of
// the moniker-table attribute that recover the model faces and edges lofted entities came from.
#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>
#include <qz/qz_local.h>

#include <algorithm>
#include <new>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/body_check.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "loft/cross_section.h"
#include "loft/fin_chains.h"
#include "loft/lofted_body.h"
#include "loft/lofted_flange_steps.h"
#include "loft/nested_sections.h"
#include "math/tolerances.h"
#include "moniker/moniker_table.h"
#include "sheetmetal/curve_simplify.h"

namespace {

// Selects the branches of TrimSheetToSection and MakeWireBody in which a flagged section keeps its
// sheet uncut and then swaps it for a copy of its wire.
constexpr int kThickenFeatureType = 109;

int BodyTypeOf(int body) {
  int type = 0;
  return body && QZ_BODY_ask_type(body, &type) == 0 ? type : 0;
}

// The first integer of the entity's moniker-table attribute: 1 with it, 0 without, -1 when it
// cannot be read.
int FirstTableInteger(int entity, int def, int *value) {
  QZ_tag_t attrib = 0;
  // A failed question counts as no attribute. An attribute without integers is the -1 case, on
  // which the face reader stops and the edge reader fails.
  if (QZ_ENTITY_ask_first_attrib(entity, def, &attrib) || !attrib) return 0;
  TWKernelArray<int> values;
  if (QZ_ATTRIB_ask_ints(attrib, 0, values.count_out(), values.out()) || values.count() < 1) return -1;
  *value = values[0];
  return 1;
}

// With body checking switched on, a lofted body the kernel finds faults in is refused before it is
// simplified: the simplification would hide where the loft went wrong.
int CheckLoftedBodyIfAsked(int body) {
  if (TWGetDebugSwitchValue(SWITCH_CHECK_BODY) != 1) return TW_OK;
  QZ_BODY_check_o_t options;
  int faults = 0;
  TWKernelArray<QZ_check_fault_t> list;
  // A check that cannot be carried out counts as a fault too.
  return TWCheckBody(body, TWInitCheckOptions(&options), &faults, list.out(), 1) || faults ? TW_E_FAIL : TW_OK;
}

// Appends a track entry: the face as new, its edges as origins.
int RecordCap(KrMLoftSweepTrackRecord *track, int face) {
  // The slot at count is written without a test, so the record must have been made with room for
  // it. Count goes up last, which leaves the record as it was on failure.
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, edges.count_out(), edges.out())) return TW_E_FAIL;
  const int i = track->count;
  // At least one element, so a face without edges still gets an array; the record holds it from
  // here on.
  int *origins = new (std::nothrow) int[edges.count() > 0 ? edges.count() : 1]();
  if (!origins) return TW_E_OUTOFMEMORY;
  for (int k = 0; k < edges.count(); ++k) origins[k] = edges[k];
  track->newFaces[i] = face;
  track->originCounts[i] = edges.count();
  track->origins[i] = origins;
  ++track->count;
  return TW_OK;
}

int FacesOf(int body, std::vector<QZ_tag_t> *faces) {
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_faces(body, all.count_out(), all.out())) return TW_E_FAIL;
  faces->assign(all.begin(), all.end());
  return TW_OK;
}

}  // namespace

// Removes the faces and leaves the boundary as a wire running the way its fins did. A body without
// faces is taken as a wire already and passes unchanged, so calling this twice gives the same
// wire.
int KrMConvertSheetToBoundaryWire(int body) {
  TWKernelArray<QZ_tag_t> faces;
  if (int err = QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return err;
  if (faces.count() == 0) return TW_OK;
  TWKernelArray<QZ_tag_t> edges;
  if (int err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return err;
  int laminar = 0;
  QZ_logical_t positive = 1;
  for (QZ_tag_t e : edges) {
    QZ_tag_t fin = 0, next = 0;
    if (QZ_EDGE_ask_first_fin(e, &fin) || !fin || QZ_FIN_ask_next_of_edge(fin, &next)) continue;
    // An edge with a single fin borders one face only, so it lies on the boundary. One such edge
    // is enough, because its direction is spread to the others at the end.
    if (next == fin || !next) {
      laminar = e;
      // The sense has to be read before the faces are deleted.
      if (int err = QZ_FIN_is_positive(fin, &positive)) return err;
      break;
    }
  }
  // A sheet without a boundary has nothing to become a wire of.
  if (!laminar) return TW_E_FAIL;
  if (int err = TWDeleteSheetFacesInPasses(faces.count(), faces.get())) return err;
  // A negative fin ran against its edge, so the edge is turned to keep the fin's direction before
  // it leads the others.
  if (!positive)
    if (int err = QZ_EDGE_reverse(laminar)) return err;
  return QZ_EDGE_propagate_orientation(laminar);
}

int KrMLoftCrossSection::MakeWireBody(unsigned char *flag, unsigned, unsigned featureType) {
  // A failure here is only noted: the sheet is still dealt with, and the error comes at the end.
  bool failed = wireBody && KrMConvertSheetToBoundaryWire(wireBody) != 0;
  if (sheetBody) {
    if (featureType == kThickenFeatureType && flag && *flag) {
      // The sheet gives way to a copy of the wire; it is the section's, so it goes first.
      QZ_tag_t copy = 0;
      // The copy is made before the sheet is deleted, so a failed copy leaves the section its
      // sheet. The wire body has already lost its faces above.
      if (QZ_ENTITY_copy(wireBody, &copy)) {
        failed = true;
      } else {
        TWDeleteScratch(sheetBody);
        sheetBody = copy;
      }
    } else if (KrMConvertSheetToBoundaryWire(sheetBody)) {
      failed = true;
    }
  }
  if (failed) {
    TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "KrMLoftCrossSection::MakeWireBody");
    return TW_E_FAIL;
  }
  return TW_OK;
}

int KrMLoftCrossSection::TrimSheetToSection(unsigned char *flag, unsigned, unsigned featureType) {
  if (!sheetBody) return TW_OK;
  TAG_LIST inside;
  bool single = false;
  const int found = KrMGetFacesInsideEdgeList(&edges, &inside, &single, static_cast<int>(featureType));
  // Set even when the search failed, and read again by MakeWireBody for the same section.
  if (flag) *flag = single ? 1 : 0;
  if (found == 1 || found < 0) return found;
  if (found) return found;
  if (featureType == kThickenFeatureType && flag && *flag) return TW_OK;
  if (!startFin) return TW_E_FAIL;
  QZ_logical_t before = 1;
  // The start fin's sense is noted before faces go and compared afterwards; if the deletion has
  // turned it, the section is reversed to match.
  if (QZ_FIN_is_positive(startFin, &before)) return TW_E_FAIL;
  std::vector<QZ_tag_t> faces;
  if (FacesOf(sheetBody, &faces)) return TW_E_FAIL;
  std::vector<QZ_tag_t> outside;
  // A negative index means the face is not among those inside the edges.
  for (QZ_tag_t f : faces)
    if (inside.find(f) < 0) outside.push_back(f);
  if (TWDeleteSheetFaces(static_cast<int>(outside.size()), outside.data(), false)) return TW_E_FAIL;
  QZ_logical_t after = before;
  if (QZ_FIN_is_positive(startFin, &after) == 0 && after != before) Reverse();
  return TW_OK;
}

// Gives the caller a new body made from the faces inside the edges or, without a sheet or edges,
// from a copy of the wire. The section keeps its own bodies, but its sheetFaces list may be moved
// over to the new body's faces.
int KrMLoftCrossSection::MakeCapSheet(bool reverse, int *out) {
  *out = 0;
  int made = 0;
  if (sheetBody && edges.count() > 0) {
    TAG_LIST inside;
    bool single = false;
    const int found = KrMGetFacesInsideEdgeList(&edges, &inside, &single, 0);
    if (found < 0) return found;
    if (found || inside.count() == 0) return TW_E_FAIL;
    std::vector<QZ_tag_t> given;
    for (int i = 0; i < inside.count(); ++i) given.push_back(inside[i]);
    QZ_tag_t body = 0;
    if (QZ_FACE_make_sheet_body(static_cast<int>(given.size()), given.data(), &body)) return TW_E_FAIL;
    made = body;
    std::vector<QZ_tag_t> copies;
    if (FacesOf(made, &copies)) {
      TWDeleteScratch(made);
      return TW_E_FAIL;
    }
    // Unless there are as many copies as given faces, sheetFaces keeps its old entries.
    if (copies.size() == given.size()) {
      if (copies.size() == 1) {
        // A single copy takes the first place in sheetFaces, and later entries stay as they are.
        if (sheetFaces.count() > 0) {
          TAG_LIST mapped;
          mapped.add(copies[0]);
          for (int i = 1; i < sheetFaces.count(); ++i) mapped.add(sheetFaces[i]);
          sheetFaces = mapped;
        }
      } else {
        // Each sheet face is followed to its copy: the new face on the same surface.
        TAG_LIST mapped;
        for (int i = 0; i < sheetFaces.count(); ++i) {
          QZ_tag_t own = 0;
          // A face drops out of the list when its surface cannot be read or no copy lies on the
          // same one.
          if (QZ_FACE_ask_surf(sheetFaces[i], &own)) continue;
          for (QZ_tag_t c : copies) {
            QZ_tag_t surf = 0;
            QZ_logical_t same = 0;
            if (QZ_FACE_ask_surf(c, &surf) == 0 && QZ_GEOM_is_coincident(own, surf, &same) == 0 && same) {
              mapped.add(c);
              break;
            }
          }
        }
        sheetFaces = mapped;
      }
    }
  } else {
    QZ_tag_t copy = 0;
    if (!wireBody || QZ_ENTITY_copy(wireBody, &copy)) return TW_E_FAIL;
    made = copy;
    (void)TWAttachMissingFaceSurfaces(made);
  }
  // Only a sheet is turned over; a body of another type is handed out as it is.
  if (reverse && BodyTypeOf(made) == QZ_BODY_type_sheet_c && QZ_BODY_reverse_orientation(made)) {
    TWDeleteScratch(made);
    return TW_E_FAIL;
  }
  *out = made;
  return TW_OK;
}

int KrMLoftCrossSections::MakeWireBodies(bool all, unsigned version, unsigned featureType) {
  if (count_ < 1) return TW_OK;
  const int m = closed ? count_ : count_ - 1;
  unsigned char flag = 0;
  int result = TW_OK;
  for (int i = 0; i < count_; ++i) {
    // The trim comes first because its flag tells MakeWireBody which way to go.
    result = sections_[i].TrimSheetToSection(&flag, version, featureType);
    // In an open loft of four sections, 1 and 2 become wires while 0 and 3 keep their sheets for
    // the caps. A closed loft is not capped, and there 3 becomes a wire too.
    if ((i > 0 && i < m) || all) {
      result = sections_[i].MakeWireBody(&flag, version, featureType);
      if (result < 0) break;
    }
  }
  return result;
}

// Makes one body of the loft's result: several sheets are sewn into a solid, with the sections'
// own caps in place of the loft's, and a single sheet is made solid by itself. The track record is
// built first, gains the caps on the way, and is freed on each later failure.
int KrMLoftCrossSections::CompleteLoftBody(KrMLoftResult *loft, const KrMLoftOriginTable *table1,
                                           const KrMLoftOriginTable *table2, KrMLoftSweepTrackRecord **track,
                                           TAG_LIST *uncappedEndFaces, int *body, bool caps) {
  *body = 0;
  TAG_LIST startCaps, endCaps;
  if (KrMMakeLoftSweepTrackRecord(table1, table2, loft->faces, track, &startCaps, &endCaps)) return TW_E_FAIL;
  auto fail = [&](int err) {
    KrMFreeLoftSweepTrackRecord(track);
    return err;
  };
  // Room for the two caps beside the lofted faces.
  KrMLoftSweepTrackRecord *record = *track;
  if (!loft->sheets.empty()) {
    std::vector<int> bodies = loft->sheets;
    // Emptied at once, because these bodies are deleted or sewn together below and the result must
    // not name them any longer.
    loft->sheets.clear();
    int startBody = -1, endBody = -1;
    for (size_t i = 0; i < bodies.size(); ++i) {
      (void)KrMSimplifyBodyEdges(bodies[i]);
      QZ_tag_t first = 0;
      if (QZ_BODY_ask_first_face(bodies[i], &first)) continue;
      // The first face alone tells whether a sheet is a cap. The first match is kept, and -1 means
      // the loft made no sheet for that end.
      if (startBody < 0 && startCaps.find(first) >= 0) startBody = static_cast<int>(i);
      if (endBody < 0 && endCaps.find(first) >= 0) endBody = static_cast<int>(i);
    }
    if (!closed && caps) {
      // The cap of a section put in place of the loft's own (or added), recorded when it is one
      // face: whether it was made.
      auto place = [&](int section, bool reverse, int *slot, int *err) {
        int cap = 0;
        // When no cap can be made, the loft's own sheet stays in its place.
        if (sections_[section].MakeCapSheet(reverse, &cap) || !cap) return false;
        if (*slot >= 0) {
          // The slot is overwritten and not removed, so the index kept for the other end stays
          // right.
          TWDeleteScratch(bodies[static_cast<size_t>(*slot)]);
          bodies[static_cast<size_t>(*slot)] = cap;
        } else {
          bodies.push_back(cap);
          *slot = static_cast<int>(bodies.size()) - 1;
        }
        std::vector<QZ_tag_t> faces;
        // A cap of several faces is still sewn in but gets no track entry.
        if (FacesOf(cap, &faces) == 0 && faces.size() == 1) *err = RecordCap(record, faces[0]);
        return true;
      };
      int err = TW_OK;
      // The first section's cap is turned over and the last one's is not. Failing to make the
      // start cap matters only when the loft has no sheet of its own there.
      if (!place(0, true, &startBody, &err) && startBody < 0) return fail(TW_E_FAIL);
      if (err) return fail(err);
      const bool endMade = count_ >= 2 && place(count_ - 1, false, &endBody, &err);
      if (err) return fail(err);
      // The loft's own sheet closes this end, so its faces are reported to the caller as not
      // coming from the section.
      if (!endMade && endBody >= 0 && uncappedEndFaces) {
        std::vector<QZ_tag_t> faces;
        if (FacesOf(bodies[static_cast<size_t>(endBody)], &faces) == 0)
          for (QZ_tag_t f : faces) uncappedEndFaces->add(f);
      }
    }
    int made = bodies[0];
    // One body alone is passed on without sewing.
    if (bodies.size() > 1 && KrMSewLoftBodies(bodies, QZ_BODY_sewing_solid_c, &made)) return fail(TW_E_FAIL);
    *body = made;
  } else {
    *body = loft->singleSheet;
    // The sheet passes to *body here, so the result must stop naming it.
    loft->singleSheet = 0;
    if (!*body || KrMMakeInnerRegionSolid(*body)) return fail(TW_E_FAIL);
  }
  TWKernelArray<QZ_tag_t> simplified;
  if (CheckLoftedBodyIfAsked(*body) || QZ_BODY_simplify_geom(*body, 1, simplified.count_out(), simplified.out()))
    return fail(TW_E_FAIL);
  return TW_OK;
}

// Fills two lists in step, so that ids[i] belongs to faces[i]. The answer is TW_OK even when the
// definition or the faces cannot be had, so empty lists do not prove that the body carries no ids.
int KrMGetFaceIdsFromMonikerTable(int body, TAG_LIST *ids, TAG_LIST *faces) {
  ids->purge();
  faces->purge();
  const int def = KrMMonikerTableGetAttribDef();
  if (!def) return TW_OK;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_faces(body, all.count_out(), all.out())) return TW_OK;
  for (QZ_tag_t f : all) {
    int id = 0;
    const int has = FirstTableInteger(f, def, &id);
    // Ends the walk but keeps the pairs found so far.
    if (has < 0) break;
    if (has) {
      // Repeated ids are kept: two faces that both carry 7 give 7 twice, and the lists stay
      // equally long.
      ids->add_no_check(id);
      faces->add(f);
    }
  }
  return TW_OK;
}

// Unlike the face reader, this one fails when there is no attribute definition or an edge's
// attribute cannot be read. Edges without the attribute are passed over.
int KrMGetEdgeIdsFromMonikerTable(int body, TAG_LIST *ids, TAG_LIST *edges, int *allDistinct) {
  ids->purge();
  edges->purge();
  *allDistinct = 1;
  const int def = KrMMonikerTableGetAttribDef();
  if (!def) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_edges(body, all.count_out(), all.out())) return TW_E_FAIL;
  for (QZ_tag_t e : all) {
    int id = 0;
    const int has = FirstTableInteger(e, def, &id);
    if (has < 0) return TW_E_FAIL;
    if (!has) continue;
    // Looked up before it is added, or each id would find itself.
    if (ids->find(id) >= 0) *allDistinct = 0;
    ids->add_no_check(id);
    edges->add(e);
  }
  return TW_OK;
}

namespace {

// One section as the tracking of a loft sees it: the body whose faces a new face may come from,
// and the edges such a face is named after.
struct TrackedSection {
  int body;
  std::vector<int> edges;
};

// One entry per new face of the loft: its origins are the record's edges, or the edges of the
// section whose face it came from (the first and last section's faces are caps when asked).
int TrackRecordFromLoft(const QZ_BODY_lofted_r_t *loft, const std::vector<TrackedSection> &sections, bool caps,
                        KrMLoftSweepTrackRecord **record) {
  const QZ_TOPOL_track_r_t &tracking = loft->tracking;
  // A new record gets one slot per tracking entry, the most this loop can fill. A record passed in
  // is filled from its first slot, and a later failure frees it just the same.
  if (!*record) {
    *record = KrMNewLoftSweepTrackRecord(tracking.n_track_records);
    if (!*record) return TW_E_OUTOFMEMORY;
  }
  KrMLoftSweepTrackRecord *r = *record;
  auto fail = [&](int err) {
    KrMFreeLoftSweepTrackRecord(record);
    return err;
  };
  r->count = 0;
  auto classOf = [](int entity) {
    QZ_class_t cls = 0;
    // An unreadable class gives 0, which the tests below take for neither a face nor an edge.
    return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
  };
  const int n = static_cast<int>(sections.size());
  for (int t = 0; t < tracking.n_track_records; ++t) {
    const QZ_TOPOL_track_record_t &rec = tracking.track_records[t];
    // Tested before the class, so an entry with several products fails the whole even when they
    // are not faces.
    if (rec.n_product_topols != 1) return fail(TW_E_FAIL);
    const int face = rec.product_topols[0];
    if (classOf(face) != QZ_CLASS_face) continue;
    if (rec.n_original_topols < 1) return fail(TW_E_FAIL);
    const int first = rec.original_topols[0];
    // The first original decides how the entry is read; the test after the branches makes sure
    // that all the origins gathered are edges.
    const QZ_class_t firstClass = classOf(first);
    std::vector<int> origins;
    if (firstClass == QZ_CLASS_edge) {
      origins.assign(rec.original_topols, rec.original_topols + rec.n_original_topols);
    } else if (firstClass == QZ_CLASS_face) {
      int owner = -1;
      // A face that came from a section's face names no edges itself. Its section is found by
      // searching the faces of each body in turn, and that section's edges become the origins.
      for (int i = 0; i < n && owner < 0; ++i) {
        std::vector<QZ_tag_t> faces;
        if (FacesOf(sections[static_cast<std::size_t>(i)].body, &faces) == 0 &&
            std::find(faces.begin(), faces.end(), static_cast<QZ_tag_t>(first)) != faces.end())
          owner = i;
      }
      if (owner < 0) return fail(TW_E_FAIL);
      if (caps && owner == 0) r->startCaps.add(face);
      if (caps && owner == n - 1) r->endCaps.add(face);
      for (int e : sections[static_cast<std::size_t>(owner)].edges)
        if (e) origins.push_back(e);
    } else {
      return fail(TW_E_FAIL);
    }
    for (int o : origins)
      if (classOf(o) != QZ_CLASS_edge) return fail(TW_E_FAIL);
    // One element at least, so an entry without origins still has an array.
    int *held = new (std::nothrow) int[origins.empty() ? 1 : origins.size()]();
    if (!held) return fail(TW_E_OUTOFMEMORY);
    std::copy(origins.begin(), origins.end(), held);
    // Count goes up only once the array exists, so a record freed after a failure holds complete
    // entries only.
    const int i = r->count++;
    r->newFaces[i] = face;
    r->originCounts[i] = static_cast<int>(origins.size());
    r->origins[i] = held;
  }
  return TW_OK;
}

}  // namespace

int KrMMakeLoftSweepTrackRecordFromSections(const QZ_BODY_lofted_r_t *loft, KrMLoftCrossSections *sections,
                                            KrMLoftSweepTrackRecord **record) {
  std::vector<TrackedSection> tracked;
  for (int i = 0; i < sections->GetCount(); ++i) {
    const KrMLoftCrossSection *cs = sections->GetSection(i);
    TrackedSection t{cs->GetBody(), {}};
    // Zero entries are copied too and skipped when origins are gathered.
    for (int k = 0; k < cs->edges.count(); ++k) t.edges.push_back(cs->edges[k]);
    tracked.push_back(std::move(t));
  }
  // Caps are asked for, so faces that came from the first and last section's faces are also listed
  // in startCaps and endCaps.
  return TrackRecordFromLoft(loft, tracked, true, record);
}

int KrMMakeLoftSweepTrackRecordFromFlangeSections(const QZ_BODY_lofted_r_t *loft, int count,
                                                  const KrMLoftedFlangeSection *sections,
                                                  KrMLoftSweepTrackRecord **record) {
  std::vector<TrackedSection> tracked;
  for (int i = 0; i < count; ++i) tracked.push_back(TrackedSection{sections[i].wire, sections[i].edges});
  // No caps are asked for, so startCaps and endCaps gain nothing here.
  return TrackRecordFromLoft(loft, tracked, false, record);
}

int KrMLoftCrossSections::FinishLoftBody(const QZ_BODY_lofted_r_t *loft, KrMLoftSweepTrackRecord **track, int *body) {
  *body = 0;
  // No cleanup is needed here, as the track builder frees the record when it fails.
  if (int err = KrMMakeLoftSweepTrackRecordFromSections(loft, this, track)) return err;
  TWKernelArray<QZ_tag_t> simplified;
  // On failure *body stays 0, and loft->body is not deleted here but left to the caller.
  if (CheckLoftedBodyIfAsked(loft->body) ||
      QZ_BODY_simplify_geom(loft->body, 1, simplified.count_out(), simplified.out())) {
    KrMFreeLoftSweepTrackRecord(track);
    return TW_E_FAIL;
  }
  *body = loft->body;
  return TW_OK;
}
