#include "material/protrusion_driver.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "base/query_topology.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/extent_drivers.h"
#include "material/fromto_drivers.h"
#include "material/fromto_sheets.h"
#include "material/kernel_lists.h"
#include "material/thickness_cut.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"
#include "diagnostics/services.h"

namespace {

constexpr int kStartId = 6;
constexpr int kEndId = 1;
constexpr unsigned char kTreatmentVersionFrom = 8;
constexpr int kStrictCountFrom = 18;

void Fail(const char *message) { TWPrintMessage("%s", message); }

// The body's faces; *status (when asked) 0 when the body answered for them, no body never does.
std::vector<int> Faces(int body, int *status = nullptr) {
  int answer = -1;
  std::vector<int> faces = body ? KrMAskTags(QZ_BODY_ask_faces, body, &answer) : std::vector<int>{};
  if (status) *status = answer;
  return faces;
}

bool Alive(int tag) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return tag && QZ_ENTITY_is(tag, &alive) == 0 && alive;
}

bool KnownSide(int extent, int side) {
  if (extent == 0 || extent == KrMExtentNone || extent == KrMExtentFromTo) return true;
  return side == KrMSideAgainst || side == KrMSideAlong || side == KrMSideSymmetric || side == KrMSideBoth;
}

// The box of the first body holds the second's.
bool BoxHolds(const QZ_BOX_t &outer, const QZ_BOX_t &inner) {
  for (int k = 0; k < 3; ++k)
    if (inner.coord[k] < outer.coord[k] - tw::kLinearTolerance ||
        inner.coord[k + 3] > outer.coord[k + 3] + tw::kLinearTolerance)
      return false;
  return true;
}

// The ordered pairs (i, j), i != j, of boxes one of which holds the other, in the order of i then
// j. A box holds another only where their spans along x meet, so only the boxes whose span starts
// within another's are compared: a grid of many profiles costs about a column each, not all.
std::vector<std::pair<unsigned, unsigned>> PairsOfHoldingBoxes(const std::vector<QZ_BOX_t> &boxes) {
  std::vector<unsigned> byStart(boxes.size());
  for (unsigned i = 0; i < byStart.size(); ++i) byStart[i] = i;
  std::sort(byStart.begin(), byStart.end(),
            [&](unsigned a, unsigned b) { return boxes[a].coord[0] < boxes[b].coord[0]; });
  std::vector<std::pair<unsigned, unsigned>> pairs;
  for (std::size_t a = 0; a < byStart.size(); ++a) {
    const QZ_BOX_t &first = boxes[byStart[a]];
    for (std::size_t b = a + 1; b < byStart.size(); ++b) {
      const QZ_BOX_t &second = boxes[byStart[b]];
      if (second.coord[0] > first.coord[3] + tw::kLinearTolerance) break;
      if (!BoxHolds(first, second) && !BoxHolds(second, first)) continue;
      pairs.emplace_back(byStart[a], byStart[b]);
      pairs.emplace_back(byStart[b], byStart[a]);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

bool IsSheet(int body) {
  int type = 0;
  return body && QZ_BODY_ask_type(body, &type) == 0 && type == QZ_BODY_type_sheet_c;
}

void RemoveFromAll(KrMProfileRecord *profiles, unsigned count, int index) {
  for (unsigned i = 0; i < count; ++i) {
    for (KrMIntArray *list : {&profiles[i].nested, &profiles[i].containers})
      list->RemoveIf([index](int entry) { return entry == index; });
  }
}

int Find(const KrMIntArray &list, int value) {
  for (int k = 0; k < list.GetSize(); ++k)
    if (list.data[k] == value) return k;
  return -1;
}

QZ_BODY_imprint_o_t NestImprintOptions() {
  return QZ_BODY_imprint_o_t{3, QZ_LOGICAL_true, QZ_LOGICAL_true, nullptr, {22780, 22790, 22780, 22790}};
}

}  // namespace

int KrMIsFinOnInnerLoop(int fin) {
  QZ_tag_t loop = 0;
  int type = 0;
  if (QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_type(loop, &type)) return 0;
  return type == QZ_LOOP_type_inner_c || type == QZ_LOOP_type_likely_inner_c ? 1 : 0;
}

int KrMFindNestedProfileSheet(int sheetA, int sheetB, int *which) {
  *which = -1;
  QZ_tag_t a = 0, b = 0;
  int status = QZ_ENTITY_copy(sheetA, &a);
  if (!status) status = QZ_ENTITY_copy(sheetB, &b);
  if (status) {
    if (a) TWDeleteScratch(a);
    return status;
  }
  QZ_BODY_imprint_o_t options = NestImprintOptions();
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> result;
  status = TW_QZ_BODY_imprint_body(a, b, &options, result.Out());
  auto onInner = [](const QZ_tag_t *edges, int n) {
    if (n < 1 || !edges[0]) return false;
    int count = 0;
    TWKernelArray<QZ_tag_t> fins;
    if (QZ_EDGE_ask_fins(edges[0], &count, fins.out())) return false;
    bool inner = false;
    for (int i = 0; i < count; ++i) inner = inner || KrMIsFinOnInnerLoop(fins[i]);
    return inner;
  };
  if (status == 0) {
    if (onInner(result->target_edges, result->n_target_edges)) *which = 1;
    else if (onInner(result->tool_edges, result->n_tool_edges)) *which = 2;
  }
  QZ_tag_t both[2] = {a, b};
  TWDeleteScratch(2, both);  // the copies served the test only
  return status;
}

int KrMMakeNestedInsideProfileAsHole(KrMNestingRequest request) {
  if (request.profileCount == 0 || !request.profiles) return TW_E_INVALIDARG;
  KrMProfileRecord *p = request.profiles;
  const unsigned n = request.profileCount;
  std::vector<QZ_BOX_t> boxes(n);
  for (unsigned i = 0; i < n; ++i) {
    p[i].absorbedInto = -1;
    if (p[i].sheet) {
      // A face left without a surface only fails its nesting imprints, leaving its pairs unrelated.
      (void)TWAttachMissingFaceSurfaces(p[i].sheet);
      if (QZ_TOPOL_find_box(p[i].sheet, &boxes[i])) return TW_E_FAIL;
    }
  }
  // Only a box that holds the other's can hold its sheet: no copy and imprint otherwise, and no
  // kernel query either, so that many profiles side by side cost no more than their boxes.
  for (const auto &[i, j] : PairsOfHoldingBoxes(boxes)) {
    if (!IsSheet(p[i].sheet) || !IsSheet(p[j].sheet)) continue;
    if (Find(p[i].nested, static_cast<int>(j)) >= 0 || Find(p[j].nested, static_cast<int>(i)) >= 0) continue;
    int which = -1;
    if (KrMFindNestedProfileSheet(p[i].sheet, p[j].sheet, &which) != 0) continue;
    if (which == 1) {
      p[i].nested.Add(static_cast<int>(j));
      p[j].containers.Add(static_cast<int>(i));
    } else if (which == 2) {
      p[j].nested.Add(static_cast<int>(i));
      p[i].containers.Add(static_cast<int>(j));
    }
  }
  for (;;) {
    int b = -1;
    for (unsigned i = 0; i < n && b < 0; ++i)
      if (p[i].nested.GetSize() > 0 && p[i].containers.GetSize() == 0) b = static_cast<int>(i);
    if (b < 0) break;
    std::vector<int> work;
    for (;;) {
      int k = -1;
      for (unsigned i = 0; i < n && k < 0; ++i)
        if (p[i].containers.GetSize() == 1 && p[i].containers.data[0] == b &&
            std::find(work.begin(), work.end(), static_cast<int>(i)) == work.end())
          k = static_cast<int>(i);
      if (k < 0) break;
      QZ_BODY_imprint_o_t options = NestImprintOptions();
      CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> result;
      int status = TW_QZ_BODY_imprint_body(p[b].sheet, p[k].sheet, &options, result.Out());
      if (status == 0 && result->n_target_edges == result->n_tool_edges && result->n_target_edges > 0) {
        for (int e = 0; e < result->n_target_edges && status == 0; ++e)
          if (KrMMNKRRelateEntityToEdge(result->tool_edges[e], result->target_edges[e], 0) < 0) status = TW_E_FAIL;
      }
      if (status) return TW_E_FAIL;
      p[k].absorbedInto = b;
      TWDeleteScratch(p[k].sheet);  // its loop now lives in the outer sheet
      p[k].sheet = 0;
      p[k].nested.FreeData();
      work.push_back(k);
    }
    // The sheet keeps the face that touches its laminar boundary; the faces inside go.
    int nEdges = 0;
    TWKernelArray<QZ_tag_t> edges;
    int status = QZ_BODY_ask_edges(p[b].sheet, &nEdges, edges.out());
    QZ_tag_t laminar = 0;
    for (int e = 0; e < nEdges && !laminar && !status; ++e) {
      int nf = 0;
      TWKernelArray<QZ_tag_t> faces;
      if (QZ_EDGE_ask_faces(edges[e], &nf, faces.out()) == 0 && nf == 1) laminar = edges[e];
    }
    if (status) return TW_E_FAIL;
    if (laminar) {
      int nf = 0;
      TWKernelArray<QZ_tag_t> faces;
      if (QZ_EDGE_ask_faces(laminar, &nf, faces.out()) || nf < 1) {
        return TW_E_FAIL;
      }
      const int keep = faces[0];
      std::vector<int> others;
      for (int face : Faces(p[b].sheet))
        if (face != keep) others.push_back(face);
      if (TWDeleteSheetFaces(static_cast<int>(others.size()), others.data(), true)) return TW_E_FAIL;
    }
    p[b].nested.FreeData();
    if (work.size() == 1) {
      RemoveFromAll(p, n, work[0]);
      RemoveFromAll(p, n, b);
    } else {
      for (int e : work) RemoveFromAll(p, n, e);
      RemoveFromAll(p, n, b);
    }
  }
  for (unsigned i = 0; i < n; ++i)
    if (p[i].absorbedInto != -1) p[p[i].absorbedInto].absorbed.Add(static_cast<int>(i));
  if (request.moveToFirst && p[0].absorbedInto != -1 && !p[0].sheet) {
    for (unsigned i = 0; i < n; ++i) {
      const int c = p[i].absorbedInto;
      if (c == -1 || p[i].sheet || !p[c].sheet) continue;
      p[i].sheet = p[c].sheet;
      p[c].sheet = 0;
      for (int k = 0; k < p[c].absorbed.GetSize(); ++k)
        if (p[c].absorbed.data[k] != static_cast<int>(i)) p[i].absorbed.Add(p[c].absorbed.data[k]);
      p[i].absorbed.Add(c);
    }
  }
  for (unsigned i = 0; i < n; ++i) p[i].curves = nullptr;
  return 0;
}

int KrMDeleteOperationAttributes(int part) {
  if (!part) return 0;
  int storage = 0;
  TW_get_int_storage_class7_attribute_definition(&storage);
  const int definitions[] = {TW_get_mark_attribute_definition(),   TW_get_keep_attribute_definition(),
                             TW_get_delete_attribute_definition(), TW_get_left_attribute_definition(),
                             TW_get_right_attribute_definition(),  TW_get_start_attribute_definition(),
                             TW_get_end_attribute_definition(),    TW_get_temp_storage_attribute_definition(),
                             TW_get_merge_attribute_definition(),  storage};
  // The part is asked once per definition for the markers it carries (one walk inside the
  // kernel): asking every face, edge and vertex in turn made each request cost as much as the
  // part's size times the definitions. Only the faces', edges', vertices' and part's own go.
  // Each such question reads all the part's attributes, so only the definitions the part uses
  // are asked: most requests leave none of these markers behind.
  int nUsed = 0;
  TWKernelArray<QZ_tag_t> used;
  const bool usedKnown = QZ_PART_ask_all_attdefs(part, &nUsed, used.out()) == 0;
  std::vector<QZ_tag_t> doomed;
  for (int def : definitions) {
    if (!def || (usedKnown && std::find(used.get(), used.get() + nUsed, def) == used.get() + nUsed)) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> found;
    // This clean-up answers 0 by design: it removes what it can, and no later step reads a marker.
    if (QZ_PART_ask_all_attribs(part, def, &n, found.out()) != 0) continue;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t owner = 0;
      QZ_class_t cls = 0;
      if (QZ_ATTRIB_ask_owner(found[i], &owner) || QZ_ENTITY_ask_class(owner, &cls)) continue;
      if (owner == part || cls == QZ_CLASS_face || cls == QZ_CLASS_edge || cls == QZ_CLASS_vertex)
        doomed.push_back(found[i]);
    }
  }
  if (!doomed.empty() && QZ_ENTITY_delete(static_cast<int>(doomed.size()), doomed.data()) != 0)
    for (QZ_tag_t a : doomed) (void)QZ_ENTITY_delete(1, &a);  // one refused: the rest still go
  return 0;
}

int KrMCheckFacesChanged(int body, const TAG_LIST *facesBefore, int *changed) {
  if (!body) return TW_E_INVALIDARG;
  if (changed) *changed = 0;
  if (!facesBefore || !changed) return 0;
  const std::vector<int> now = Faces(body);
  if (static_cast<int>(now.size()) != facesBefore->valid_count()) {
    *changed = 1;
    return 0;
  }
  for (int face : now) {
    if (facesBefore->find(face) < 0) {
      *changed = 1;
      break;
    }
  }
  return 0;
}

namespace {

constexpr const char *kProtrusionFailed = "Failed in Protrusion API :KrMProtrusionFunction\n";

// Deletes a tool the extent functions may have consumed already.
void DeleteIfAlive(int *tag) {
  // A copy the kernel will not delete stays behind as a stray sheet; the target is not affected.
  if (*tag && Alive(*tag)) TWDeleteScratch(*tag);
}

// The copies one profile hands to the extent functions; whatever they left is deleted when the
// profile is done.
struct ProfileCopies {
  ProfileCopies() = default;
  ProfileCopies(const ProfileCopies &) = delete;
  ProfileCopies &operator=(const ProfileCopies &) = delete;
  ~ProfileCopies() {
    DeleteIfAlive(&secondTool);
    DeleteIfAlive(&crownCopy);
  }
  int secondTool = 0;  // the tool of the second direction
  int crownCopy = 0;   // the profile as the crown treatments see it
};

// The state of one request, handed from step to step.
struct ProtrusionJob {
  explicit ProtrusionJob(KrMProtrusionData &data) : q(data) {
    errorCode = q.errorCode ? q.errorCode : &localError;
    target = q.target ? q.target : &localTarget;
  }
  ProtrusionJob(const ProtrusionJob &) = delete;
  ProtrusionJob &operator=(const ProtrusionJob &) = delete;

  // Ends the request: the host error code (0 keeps it) and the printed line (none for null).
  void Fail(int code, const char *message) {
    if (code) *errorCode = code;
    if (message) TWPrintMessage("%s", message);
    failed = true;
  }

  KrMProtrusionData &q;
  int localError = 0, localTarget = 0;
  int *errorCode = nullptr;
  int *target = nullptr;
  int status = 0;
  bool failed = false;
  unsigned char faceTrack = 0, modified = 0;
  KrMFromToReferences fromTo{};
  KrMTreatmentData startTreatment, endTreatment;
  bool treated = false;  // either treatment is not none
  std::vector<int> facesBefore;
  int storage = 0;  // the int storage attribute definition
  int pmark = 0;    // the partition-mark slot every face boolean of the request shares
  bool anySuccess = false, anyMiss = false;
  TWVector3 reference{};  // the first profile's normal, for the treatments' reversed flags
  bool haveReference = false;
  KrMThroughCutBatch *throughCuts = nullptr;  // null unless the request's straight-through cuts are held
};

// Face-track flags, the extension mode of several profiles, the limit kinds of faces on other
// bodies, the treatments' version flags and the target's faces before.
void PrepareRequest(ProtrusionJob &j) {
  KrMProtrusionData &q = j.q;
  if (q.faceTrackMap) j.faceTrack |= KrMTrackMap;
  if (q.faceTrackList1) j.faceTrack |= KrMTrackList1;
  if (q.faceTrackList2) j.faceTrack |= KrMTrackList2;
  if (q.profileCount > 1) q.extensionMode = KrMNoProfileExtension;
  j.fromTo = q.fromTo ? *q.fromTo : KrMFromToReferences{};
  if (j.fromTo.fromKind == KrMLimitTargetFace && q.fromBody != *j.target) {
    j.fromTo.fromKind = q.fromIsWholeBody ? KrMLimitBody : KrMLimitOtherFace;
    if (q.fromIsWholeBody) j.fromTo.fromEntity = &q.fromBody;
  }
  if (j.fromTo.toKind == KrMLimitTargetFace && q.toBody != *j.target) {
    j.fromTo.toKind = q.toIsWholeBody ? KrMLimitBody : KrMLimitOtherFace;
    if (q.toIsWholeBody) j.fromTo.toEntity = &q.toBody;
  }
  const KrMTreatmentData noTreatment;
  j.startTreatment = q.startTreatment ? *q.startTreatment : noTreatment;
  j.endTreatment = q.endTreatment ? *q.endTreatment : noTreatment;
  if (q.featureType == 3 && q.computeVersion >= kTreatmentVersionFrom)
    j.startTreatment.versionFlag = j.endTreatment.versionFlag = 1;
  if (!q.skipFaceBookkeeping) j.facesBefore = Faces(*j.target);
  j.treated = j.startTreatment.type != KrMTreatmentNone || j.endTreatment.type != KrMTreatmentNone;
}

// Posts the start id on a from face and the end id on a to face of the target.
void MarkLimitFaces(ProtrusionJob &j) {
  TW_get_int_storage_class7_attribute_definition(&j.storage);
  if (!j.storage) return j.Fail(KrMRejected, "Failed to get the storage attribute defn: KrMProtrusionFunction\n");
  const KrMFromToReferences &f = j.fromTo;
  if (f.fromKind == KrMLimitTargetFace &&
      (!f.fromEntity || TWPostIdOnEntity(j.storage, kStartId, *static_cast<int *>(f.fromEntity))))
    return j.Fail(KrMRejected, "Failed to set the start attribute : KrMProtrusionFunction\n");
  if (f.toKind == KrMLimitTargetFace &&
      (!f.toEntity || TWPostIdOnEntity(j.storage, kEndId, *static_cast<int *>(f.toEntity))))
    j.Fail(KrMRejected, "Failed to set the end attribute : KrMProtrusionFunction\n");
}

// Profiles inside others become their holes; side codes are checked before any profile moves.
void NestProfiles(ProtrusionJob &j) {
  const KrMProtrusionData &q = j.q;
  if (q.profileCount > 1 && KrMMakeNestedInsideProfileAsHole({q.profileCount, q.profiles, 1}) < 0)
    return j.Fail(KrMNestingFailed, "Failed in KrMMakeNestedInsideProfileAsHole : KrMProtrusionFunction\n");
  if (!KnownSide(q.extent, q.side) || !KnownSide(q.secondExtent, q.secondSide)) j.Fail(TW_E_INVALIDARG, kProtrusionFailed);
}

// A treated symmetric extrusion runs as two passes, one to each side.
void SplitSymmetricExtent(ProtrusionJob &j) {
  KrMProtrusionData &q = j.q;
  if (!j.treated || (q.extent != KrMExtentFinite && q.extent != KrMExtentSymmetric) ||
      (q.side != KrMSideBoth && q.side != KrMSideSymmetric))
    return;
  if (q.extent == KrMExtentFinite) q.distance *= 0.5;  // the symmetric extent is already per side
  q.extent = KrMExtentFinite;
  q.side = KrMSideAlong;
  q.secondExtent = KrMExtentFinite;
  q.secondSide = KrMSideAgainst;
  q.secondDistance = q.distance;
}

// A face limit with an offset becomes a sheet of its own, without holes. Neither failure ends
// the request: the limit then stays the target's face.
void MakeOffsetLimitSheets(ProtrusionJob &j) {
  KrMProtrusionData &q = j.q;
  const bool offset = (q.fromOffset && q.fromOffset->distance != 0.0) || (q.toOffset && q.toOffset->distance != 0.0);
  if (!offset) return;
  for (auto [kind, entity, sheet] : {std::tuple{&j.fromTo.fromKind, &j.fromTo.fromEntity, &q.fromBody},
                                     std::tuple{&j.fromTo.toKind, &j.fromTo.toEntity, &q.toBody}}) {
    if (*kind != KrMLimitTargetFace) continue;
    if (TW_QZ_FACE_make_sheet_body(1, static_cast<int *>(*entity), sheet)) {
      Fail("Failed in QZ_FACE_make_sheet_body\n");
    } else if (DeleteInnerBoundariesOfFromToSheets(q.featureType, q.computeVersion, *sheet)) {
      Fail("Failed in DeleteInnerBoundariesOfFromToSheets\n");
    } else {
      *kind = KrMLimitOtherFace;
      *entity = sheet;
    }
  }
}

// Both treatments are reversed for a profile whose normal points away from the first profile's.
void SetTreatmentsReversed(ProtrusionJob &j, const KrMProfileGeometry &geometry) {
  if (!j.treated || !geometry.planar) return;
  const TWVector3 normal = TWVectorFrom(geometry.normal);
  if (!j.haveReference) {
    j.reference = normal;
    j.haveReference = true;
  } else if (TWLength(j.reference) > 0 &&
             TWDot(j.reference, normal) / (TWLength(j.reference) * TWLength(normal)) < 0.0) {
    j.startTreatment.reversed = j.endTreatment.reversed = 1;
  }
}

// Extent 72's side and distance: both sides double the distance, one side follows the hint.
void SettleSymmetricSide(const KrMProtrusionData &q, const double *hint, int *side, double *distance) {
  if (*side == KrMSideSymmetric || *side == KrMSideBoth) {
    *distance *= 2.0;
    return;
  }
  const TWVector3 normal = q.plane ? TWVectorFrom(q.plane->normal) : TWVector3{};
  const double normalLength = TWLength(normal);
  bool along = false;
  if (hint && normalLength > 0) {
    const TWVector3 h = TWVectorFrom(hint);
    along = TWLength(h) > 0 &&
            std::fabs(TWDot(h, normal) / (TWLength(h) * normalLength) - 1.0) < tw::kParallelTolerance;
  }
  *side = along ? KrMSideAlong : KrMSideAgainst;
}

// The from-to driver for the reference kinds, into an existing target. Face references are found
// again by their ids (earlier profiles may have replaced the faces); a pair whose driver takes
// the references the other way round gets them exchanged, offsets included.
// Both limits on one face of the target at one offset: they bound nothing.
bool OneLimitTwice(const KrMFromToCall &c) {
  if (c.fromKind != KrMLimitTargetFace || c.toKind != KrMLimitTargetFace || !c.fromEntity || !c.toEntity ||
      *static_cast<const int *>(c.fromEntity) != *static_cast<const int *>(c.toEntity))
    return false;
  const KrMExtentOffset none{};
  const KrMExtentOffset &a = c.fromOffset ? *c.fromOffset : none, &b = c.toOffset ? *c.toOffset : none;
  const bool neither = std::fabs(a.distance) <= tw::kLinearTolerance && std::fabs(b.distance) <= tw::kLinearTolerance;
  return neither || (std::fabs(a.distance - b.distance) <= tw::kLinearTolerance && a.reverse == b.reverse);
}

int FromToIntoTarget(ProtrusionJob &j, const KrMFromToCall &given) {
  if (OneLimitTwice(given)) return KrMSubtractNoResult;
  TAG_LIST fromFaces, toFaces;
  if (j.storage && given.fromKind == KrMLimitTargetFace) TWGetEntityWithId(j.storage, *j.target, kStartId, &fromFaces);
  if (j.storage && given.toKind == KrMLimitTargetFace) TWGetEntityWithId(j.storage, *j.target, kEndId, &toFaces);
  KrMFromToCall call = given;
  call.fromFaces = &fromFaces;
  call.toFaces = &toFaces;
  const KrMFromToCall exchanged{call.build,    call.toKind,     call.toEntity,     call.toFaces,    call.toOffset,
                                call.fromKind, call.fromEntity, call.fromFaces, call.fromOffset};
  const int from = call.fromKind, to = call.toKind;
  const bool fromBody = (from & KrMLimitOtherFace) != 0, toBody = (to & KrMLimitOtherFace) != 0;
  if (from == KrMLimitPlane && to == KrMLimitPlane) return TWRP2RP(call);
  if (from == KrMLimitPlane && to == KrMLimitTargetFace) return KrMFromToPlaneFace(call);
  if (from == KrMLimitTargetFace && to == KrMLimitTargetFace) return KrMFromToFaceFace(call);
  if (from == KrMLimitTargetFace && to == KrMLimitPlane) return KrMFromToPlaneFace(exchanged);
  if (fromBody && toBody) return TW_FromCSGToCSG(call);
  if (fromBody && to == KrMLimitPlane) return KrMFromToSheetPlane(call);
  if (from == KrMLimitPlane && toBody) {
    const int result = KrMFromToSheetPlane(exchanged);
    // The references were exchanged for the call, so were the codes that name them.
    if (*j.errorCode == KrMFromMissesTool) *j.errorCode = KrMToMissesTool;
    else if (*j.errorCode == KrMToMissesTool) *j.errorCode = KrMFromMissesTool;
    return result;
  }
  if (fromBody && to == KrMLimitTargetFace) return KrMFromToSheetFace(call);
  if (from == KrMLimitTargetFace && toBody) return KrMFromToSheetFace(exchanged);
  return TW_E_INVALIDARG;
}

// One pass of one profile: the extent function of the pass's extent, then its status into the
// request's. With no target, a successful base extrusion becomes the target.
void RunPass(ProtrusionJob &j, KrMProfileRecord &profile, ProfileCopies &copies, KrMProfileStart &start, int pass) {
  KrMProtrusionData &q = j.q;
  int *tool = pass == 0 ? &profile.sheet : &copies.secondTool;
  const int extent = pass == 0 ? q.extent : q.secondExtent;
  int side = pass == 0 ? q.side : q.secondSide;
  double distance = pass == 0 ? q.distance : q.secondDistance;
  const double *hint = pass == 0 ? q.directionHint : q.secondDirectionHint;
  const bool exchange = pass == 1 ? (extent != KrMExtentFromTo || q.side == KrMSideAgainst)
                                  : (extent == KrMExtentFromTo && side == KrMSideAgainst);
  KrMTreatmentData *first = exchange ? &j.endTreatment : &j.startTreatment;
  KrMTreatmentData *second = exchange ? &j.startTreatment : &j.endTreatment;
  if (extent == KrMExtentSymmetric) SettleSymmetricSide(q, hint, &side, &distance);
  const bool through = extent == KrMExtentThrough || extent == KrMExtentThroughAll;
  const KrMBuildRecord r{.target = j.target,
                         .tool = tool,
                         .distance = through ? 0.0 : distance,
                         .plane = q.plane,
                         .start = &start,
                         .side = side,
                         .extensionMode = q.extensionMode,
                         .extent = extent,
                         .operation = q.operation,
                         .sheetMetalMode = q.sheetMetalMode,
                         .context = q.context,
                         .namingId = q.namingId,
                         .oid = q.oid,
                         .pmarkSlot = &j.pmark,
                         .errorCode = j.errorCode,
                         .computeVersion = q.computeVersion,
                         .passIndex = pass,
                         .startTreatment = first,
                         .endTreatment = second,
                         .featureType = &q.featureType,
                         .faceTrackFlags = &j.faceTrack,
                         .modified = &j.modified,
                         .throughCuts = j.throughCuts};
  int *target = j.target;
  int result = 0;
  if (extent == KrMExtentFinite || extent == KrMExtentSymmetric) {
    if (*target) {
      result = KrMFiniteExtent(r);
    } else {
      result = KrMFiniteExtentBase(*tool, distance, q.plane, side, q.namingId, q.oid, &start, first, second);
      if (result) return j.Fail(result, kProtrusionFailed);
      *target = std::exchange(*tool, 0);
    }
  } else if (through) {
    result = *target ? KrMThroughExtent(r) : TW_E_INVALIDARG;
  } else if (extent == KrMExtentFromTo) {
    const KrMFromToCall call{r, j.fromTo.fromKind, j.fromTo.fromEntity, nullptr, q.fromOffset,
                             j.fromTo.toKind, j.fromTo.toEntity, nullptr, q.toOffset};
    if (*target) {
      result = FromToIntoTarget(j, call);
    } else {
      result = KrMFromToBase(call);
      if (result) {
        if (*j.errorCode == 0) *j.errorCode = result;
        return j.Fail(0, kProtrusionFailed);
      }
      *target = std::exchange(*tool, 0);
    }
  } else {
    result = TW_E_INVALIDARG;
  }
  if (result == 0) j.anySuccess = true;
  if (result == KrMSubtractNoResult) {
    j.anyMiss = true;
    result = 0;
  }
  if (*j.errorCode == KrMFromMissesTool || *j.errorCode == KrMToMissesTool) j.Fail(0, kProtrusionFailed);
  else if (result) j.Fail(result, kProtrusionFailed);
}

// A profile no wider than the smallest size in every direction encloses nothing the kernel can
// hold: the sheet-metal cut between limits of such a disc kept the tool's sliver as the part.
bool BelowSmallestSize(int sheet) {
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(sheet, &box)) return false;
  for (int k = 0; k < 3; ++k)
    if (box.coord[k + 3] - box.coord[k] > tw::kSmallestSize) return false;
  return true;
}

// One profile: its geometry and start, the copies its passes and crown treatments need, and
// its one or two passes.
void ExtrudeProfile(ProtrusionJob &j, KrMProfileRecord &profile) {
  const KrMProtrusionData &q = j.q;
  if (q.operation != 1 && BelowSmallestSize(profile.sheet)) return j.Fail(KrMSubtractNoResult, kProtrusionFailed);
  j.startTreatment.reversed = j.endTreatment.reversed = 0;
  auto failProfile = [&j] {
    j.Fail(0, nullptr);
    j.status = TW_E_FAIL;
  };
  KrMProfileGeometry geometry{};
  if (TWGetProfileGeometry(profile.sheet, &geometry)) return failProfile();
  SetTreatmentsReversed(j, geometry);
  ProfileCopies copies;
  const bool twoPasses = q.secondExtent != 0 && q.secondExtent != KrMExtentNone;
  if (twoPasses && QZ_ENTITY_copy(profile.sheet, &copies.secondTool)) return failProfile();
  const bool startCrown = j.startTreatment.type == KrMTreatmentCrown;
  const bool endCrown = j.endTreatment.type == KrMTreatmentCrown;
  if ((startCrown || endCrown) && QZ_ENTITY_copy(profile.sheet, &copies.crownCopy) == 0) {
    if (startCrown) j.startTreatment.profileCopy = copies.crownCopy;
    if (endCrown) j.endTreatment.profileCopy = copies.crownCopy;
  }
  KrMProfileStart start{};
  if (TWGetStartPointAndTangentOnProfileGeometry(&geometry, start.point, start.tangent, 0) < 0) return failProfile();
  for (int pass = 0; pass < (twoPasses ? 2 : 1) && !j.failed; ++pass) RunPass(j, profile, copies, start, pass);
  j.startTreatment.profileCopy = j.endTreatment.profileCopy = 0;
}

// Several profiles cut from a sheet-metal part, one pass each and not between limits: their
// straight-through cuts are held and made together (the thickness cut decides which are).
bool HoldsThroughCuts(const ProtrusionJob &j) {
  const KrMProtrusionData &q = j.q;
  const bool onePass = q.secondExtent == 0 || q.secondExtent == KrMExtentNone;
  return q.operation != 1 && q.sheetMetalMode != 0 && *j.target && q.profileCount > 1 && q.profiles && onePass &&
         q.extent != KrMExtentFromTo;
}

// Cuts what the profiles left held; its failure, or a target gone, fails the request as the
// profile's own cut would have.
void CutHeldTools(ProtrusionJob &j) {
  if (!j.throughCuts) return;
  const int status = j.throughCuts->Cut();
  if (status) return j.Fail(status, kProtrusionFailed);
  if (const int gone = KrMTargetGoneStatus(*j.target)) j.Fail(gone, kProtrusionFailed);
}

// No pass changed the body but some found nothing to do; or a from-to limit missed the tool.
void CheckPassOutcome(ProtrusionJob &j) {
  if (!j.anySuccess && j.anyMiss) return j.Fail(KrMSubtractNoResult, kProtrusionFailed);
  if (*j.errorCode == KrMFromMissesTool || *j.errorCode == KrMToMissesTool) j.Fail(0, kProtrusionFailed);
}

// The faces carrying design-model face tracks, for the host.
void CollectFaceTracks(ProtrusionJob &j) {
  const KrMProtrusionData &q = j.q;
  std::map<int, int> map;
  TWGrowableArray<int> list1, list2;
  auto *trackMap = q.faceTrackMap ? static_cast<std::map<int, int> *>(q.faceTrackMap) : &map;
  // The outputs are extras for the host, not part of the feature: what the query found before a
  // failure is handed on and the request goes on.
  (void)TWGetFacesByDMFaceTrackAttribute(*j.target, trackMap, &list1, &list2);
  for (int i = 0; q.faceTrackList1 && i < list1.GetSize(); ++i) q.faceTrackList1->add(list1.data[i]);
  for (int i = 0; q.faceTrackList2 && i < list2.GetSize(); ++i) q.faceTrackList2->add(list2.data[i]);
}

// Warns (137) when the feature left no trace on the target, by the rules of its oid and type.
void CheckFeatureFaces(ProtrusionJob &j, const std::vector<int> &facesAfter, int facesAfterStatus) {
  const KrMProtrusionData &q = j.q;
  int &code = *j.errorCode;
  TAG_LIST featureFaces;
  // Only a feature with an oid reads its faces, which costs a name lookup on every face of the
  // part; without one the query stands only for whether the part answered for its faces.
  const bool answered = q.oid == -1 ? facesAfterStatus == 0
                                    : KrMMNKRGetAllFacesOfFeatureWithOid(*j.target, q.oid, &featureFaces) >= 0;
  if (!answered) return j.Fail(KrMRejected, "Failed in KrMMNKRGetAllFacesOfFeatureWithOid : KrMProtrusionFunction\n");
  const bool equal = j.facesBefore.size() == facesAfter.size();
  if (q.oid == -1) {
    if (code == 0 || code == KrMNoChangeWarning) code = 0;
    if (!equal) return;
    TAG_LIST before;
    before.add(j.facesBefore.data(), static_cast<int>(j.facesBefore.size()));
    int changed = 0;
    if (KrMCheckFacesChanged(*j.target, &before, &changed) == 0 && !changed && !j.modified) code = KrMNoChangeWarning;
  } else if (code == 0 && featureFaces.valid_count() == 0) {
    if ((q.featureType == 1 || q.featureType == 3) && q.computeVersion >= kStrictCountFrom) {
      if ((q.faceTrackMap && equal) || (!q.faceTrackMap && !equal)) code = KrMNoChangeWarning;
    } else if (!equal) {
      code = KrMNoChangeWarning;
    }
  }
}

// Runs on every way out: the feature-face check of an unchanged face count, the operation
// attributes off the target, every profile sheet not taken over as the target deleted.
void FinishRequest(ProtrusionJob &j, const std::vector<int> &facesAfter) {
  KrMProtrusionData &q = j.q;
  const int target = *j.target;
  if (!j.facesBefore.empty() && j.facesBefore.size() == facesAfter.size()) {
    TAG_LIST featureFaces;
    const int check = KrMMNKRCheckFeatureFaces(target, q.oid, &featureFaces);
    // The check only ever turns a success into its own result, never hides a failure.
    if (j.status == 0 && !j.failed) j.status = check;
  }
  if (target) (void)KrMDeleteOperationAttributes(target);  // it answers 0 whatever it deletes
  for (unsigned i = 0; q.profiles && i < q.profileCount; ++i) {
    int &sheet = q.profiles[i].sheet;
    if (sheet != target) {
      DeleteIfAlive(&sheet);  // the request consumes its profiles
      sheet = 0;
    }
  }
  if (target) TW_BODY_save_to_file(target, "amout");
}

}  // namespace

int KrMProtrusionFunction(KrMProtrusionData q) {
  ProtrusionJob j(q);
  PrepareRequest(j);
  MarkLimitFaces(j);
  if (!j.failed) NestProfiles(j);
  if (!j.failed) SplitSymmetricExtent(j);
  if (!j.failed) MakeOffsetLimitSheets(j);
  KrMThroughCutBatch throughCuts;  // deletes, on a failure, whatever it still holds
  if (HoldsThroughCuts(j)) j.throughCuts = &throughCuts;
  for (unsigned index = 0; index < q.profileCount && !j.failed && q.profiles; ++index)
    if (q.profiles[index].sheet) ExtrudeProfile(j, q.profiles[index]);
  if (!j.failed) CutHeldTools(j);
  j.throughCuts = nullptr;
  if (!j.failed) CheckPassOutcome(j);
  if (!j.failed && j.faceTrack && *j.target) CollectFaceTracks(j);
  int facesAfterStatus = 0;
  const std::vector<int> facesAfter = q.skipFaceBookkeeping ? std::vector<int>{} : Faces(*j.target, &facesAfterStatus);
  if (!j.failed && !q.skipFaceBookkeeping) CheckFeatureFaces(j, facesAfter, facesAfterStatus);
  FinishRequest(j, facesAfter);
  return (j.failed || j.status < 0) ? TW_E_FAIL : 0;
}
