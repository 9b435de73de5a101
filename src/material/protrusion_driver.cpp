#include "material/protrusion_driver.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "base/query_topology.h"
#include "featurecore/working_attributes.h"
#include "material/extent_drivers.h"
#include "material/kernel_lists.h"
#include "material/pending.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace {

constexpr int kStartId = 6;
constexpr int kEndId = 1;
constexpr unsigned char kTreatmentVersionFrom = 8;
constexpr int kStrictCountFrom = 18;

void Fail(const char *message) { std::printf("%s", message); }

std::vector<int> Faces(int body) {
  int status = 0;
  return body ? KrMAskTags(QZ_BODY_ask_faces, body, &status) : std::vector<int>{};
}

bool Alive(int tag) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return tag && QZ_ENTITY_is(tag, &alive) == 0 && alive;
}

bool KnownSide(int extent, int side) {
  if (extent == 0 || extent == KrMExtentNone || extent == KrMExtentFromTo) return true;
  return side == KrMSideAgainst || side == KrMSideAlong || side == KrMSideSymmetric || side == KrMSideBoth;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const double a[3]) { return std::sqrt(Dot(a, a)); }

// The box of the first body holds the second's.
bool BoxHolds(const QZ_BOX_t &outer, const QZ_BOX_t &inner) {
  for (int k = 0; k < 3; ++k)
    if (inner.coord[k] < outer.coord[k] - tw::kLinearTolerance ||
        inner.coord[k + 3] > outer.coord[k + 3] + tw::kLinearTolerance)
      return false;
  return true;
}

bool IsSheet(int body) {
  int type = 0;
  return body && QZ_BODY_ask_type(body, &type) == 0 && type == QZ_BODY_type_sheet_c;
}

void RemoveFromAll(KrMProfileRecord *profiles, unsigned count, int index) {
  for (unsigned i = 0; i < count; ++i) {
    for (KrMIntArray *list : {&profiles[i].nested, &profiles[i].containers}) {
      for (int k = list->GetSize() - 1; k >= 0; --k)
        if (list->data[k] == index) (void)list->RemoveAt(k);  // k is an index of the list
    }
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
    if (a) (void)QZ_ENTITY_delete(1, &a);
    return status;
  }
  QZ_BODY_imprint_o_t options = NestImprintOptions();
  QZ_imprint_r_t result{};
  status = TW_QZ_BODY_imprint_body(a, b, &options, &result);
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
    if (onInner(result.target_edges, result.n_target_edges)) *which = 1;
    else if (onInner(result.tool_edges, result.n_tool_edges)) *which = 2;
  }
  (void)QZ_imprint_r_f(&result);  // releasing a result record: nothing to act on
  QZ_tag_t both[2] = {a, b};
  (void)QZ_ENTITY_delete(2, both);  // the copies served the test only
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
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = 0; j < n; ++j) {
      if (i == j || !IsSheet(p[i].sheet) || !IsSheet(p[j].sheet)) continue;
      if (Find(p[i].nested, static_cast<int>(j)) >= 0 || Find(p[j].nested, static_cast<int>(i)) >= 0) continue;
      // Only a box that holds the other's can hold its sheet: no copy and imprint otherwise.
      if (!BoxHolds(boxes[i], boxes[j]) && !BoxHolds(boxes[j], boxes[i])) continue;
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
      QZ_imprint_r_t result{};
      int status = TW_QZ_BODY_imprint_body(p[b].sheet, p[k].sheet, &options, &result);
      if (status == 0 && result.n_target_edges == result.n_tool_edges && result.n_target_edges > 0) {
        for (int e = 0; e < result.n_target_edges && status == 0; ++e)
          if (KrMMNKRRelateEntityToEdge(result.tool_edges[e], result.target_edges[e], 0) < 0) status = TW_E_FAIL;
      }
      (void)QZ_imprint_r_f(&result);  // releasing a result record: nothing to act on
      if (status) return TW_E_FAIL;
      p[k].absorbedInto = b;
      (void)QZ_ENTITY_delete(1, &p[k].sheet);  // its loop now lives in the outer sheet
      p[k].sheet = 0;
      (void)p[k].nested.SetSize(0);  // this size is never refused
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
      for (int face : Faces(p[b].sheet))
        if (face != keep && QZ_FACE_delete_from_sheet_body(face)) return TW_E_FAIL;
    }
    (void)p[b].nested.SetSize(0);  // this size is never refused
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
  int storage = 0;
  TW_get_int_storage_class7_attribute_definition(&storage);
  const int definitions[] = {TW_get_mark_attribute_definition(),   TW_get_keep_attribute_definition(),
                             TW_get_delete_attribute_definition(), TW_get_left_attribute_definition(),
                             TW_get_right_attribute_definition(),  TW_get_start_attribute_definition(),
                             TW_get_end_attribute_definition(),    TW_get_temp_storage_attribute_definition(),
                             TW_get_merge_attribute_definition(),  storage};
  int nFaces = 0, nEdges = 0, nVertices = 0;
  TWKernelArray<QZ_tag_t> faces, edges, vertices;
  std::vector<int> owners;
  if (part && QZ_BODY_ask_faces(part, &nFaces, faces.out()) == 0) owners.insert(owners.end(), faces.get(), faces.get() + nFaces);
  if (part && QZ_BODY_ask_edges(part, &nEdges, edges.out()) == 0) owners.insert(owners.end(), edges.get(), edges.get() + nEdges);
  if (part && QZ_BODY_ask_vertices(part, &nVertices, vertices.out()) == 0)
    owners.insert(owners.end(), vertices.get(), vertices.get() + nVertices);
  owners.push_back(part);
  for (int def : definitions)
    if (def) (void)TWDeleteAttributesOfDefinition(static_cast<int>(owners.size()), owners.data(), def);  // best effort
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

int KrMProtrusionFunction(KrMProtrusionData q) {
  int localError = 0;
  int *errorCode = q.errorCode ? q.errorCode : &localError;
  int localTarget = 0;
  int *target = q.target ? q.target : &localTarget;
  int status = 0;
  bool failed = false;
  auto fail = [&](int code, const char *message) {
    if (code) *errorCode = code;
    if (message) Fail(message);
    failed = true;
  };

  unsigned char faceTrack = 0, modified = 0;
  if (q.faceTrackMap) faceTrack |= KrMTrackMap;
  if (q.faceTrackList1) faceTrack |= KrMTrackList1;
  if (q.faceTrackList2) faceTrack |= KrMTrackList2;
  if (q.profileCount > 1) q.extensionMode = 4;
  KrMFromToSpec fromTo = q.fromTo ? *q.fromTo : KrMFromToSpec{};
  if (fromTo.fromKind == KrMLimitTargetFace && q.fromBody != *target) {
    fromTo.fromKind = q.fromIsWholeBody ? KrMLimitBody : KrMLimitOtherFace;
    if (q.fromIsWholeBody) fromTo.fromEntity = &q.fromBody;
  }
  if (fromTo.toKind == KrMLimitTargetFace && q.toBody != *target) {
    fromTo.toKind = q.toIsWholeBody ? KrMLimitBody : KrMLimitOtherFace;
    if (q.toIsWholeBody) fromTo.toEntity = &q.toBody;
  }
  KrMTreatmentData noTreatment;
  KrMTreatmentData startTreatment = q.startTreatment ? *q.startTreatment : noTreatment;
  KrMTreatmentData endTreatment = q.endTreatment ? *q.endTreatment : noTreatment;
  if (q.featureType == 3 && q.computeVersion >= kTreatmentVersionFrom) startTreatment.versionFlag = endTreatment.versionFlag = 1;

  const std::vector<int> facesBefore = q.skipFaceBookkeeping ? std::vector<int>{} : Faces(*target);
  int storage = 0;
  TW_get_int_storage_class7_attribute_definition(&storage);
  int pmark = 0;

  if (!storage) fail(KrMRejected, "Failed to get the storage attribute defn: KrMProtrusionFunction\n");
  if (!failed && fromTo.fromKind == KrMLimitTargetFace &&
      (!fromTo.fromEntity || TWPostIdOnEntity(storage, kStartId, *static_cast<int *>(fromTo.fromEntity))))
    fail(KrMRejected, "Failed to set the start attribute : KrMProtrusionFunction\n");
  if (!failed && fromTo.toKind == KrMLimitTargetFace &&
      (!fromTo.toEntity || TWPostIdOnEntity(storage, kEndId, *static_cast<int *>(fromTo.toEntity))))
    fail(KrMRejected, "Failed to set the end attribute : KrMProtrusionFunction\n");
  if (!failed && q.profileCount > 1 && KrMMakeNestedInsideProfileAsHole({q.profileCount, q.profiles, 1}) < 0)
    fail(KrMNestingFailed, "Failed in KrMMakeNestedInsideProfileAsHole : KrMProtrusionFunction\n");
  // Side codes are checked before any profile moves.
  if (!failed && (!KnownSide(q.extent, q.side) || !KnownSide(q.secondExtent, q.secondSide)))
    fail(TW_E_INVALIDARG, "Failed in Protrusion API :KrMProtrusionFunction\n");

  const bool treated = startTreatment.type != KrMTreatmentNone || endTreatment.type != KrMTreatmentNone;
  if (!failed && treated && (q.extent == KrMExtentFinite || q.extent == KrMExtentSymmetric) &&
      (q.side == KrMSideBoth || q.side == KrMSideSymmetric)) {
    if (q.extent == KrMExtentFinite) q.distance *= 0.5;
    q.extent = KrMExtentFinite;
    q.side = KrMSideAlong;
    q.secondExtent = KrMExtentFinite;
    q.secondSide = KrMSideAgainst;
    q.secondDistance = q.distance;
  }
  // A face limit with an offset becomes a sheet of its own, without holes.
  const bool offset = (q.fromOffset && q.fromOffset->distance != 0.0) || (q.toOffset && q.toOffset->distance != 0.0);
  for (auto [kind, entity, sheet] : {std::tuple{&fromTo.fromKind, &fromTo.fromEntity, &q.fromBody},
                                     std::tuple{&fromTo.toKind, &fromTo.toEntity, &q.toBody}}) {
    if (failed || *kind != KrMLimitTargetFace || !offset) continue;
    if (TW_QZ_FACE_make_sheet_body(1, static_cast<int *>(*entity), sheet)) {
      Fail("Failed in QZ_FACE_make_sheet_body\n");
    } else if (DeleteInnerBoundariesOfFromToSheets(q.featureType, q.computeVersion, *sheet)) {
      Fail("Failed in DeleteInnerBoundariesOfFromToSheets\n");
    } else {
      *kind = KrMLimitOtherFace;
      *entity = sheet;
    }
  }

  bool anySuccess = false, anyMiss = false;
  double reference[3] = {0, 0, 0};
  bool haveReference = false;
  for (unsigned index = 0; index < q.profileCount && !failed && q.profiles; ++index) {
    KrMProfileRecord &profile = q.profiles[index];
    if (!profile.sheet) continue;
    startTreatment.reversed = endTreatment.reversed = 0;
    KrMProfileGeometry geometry{};
    if (TWGetProfileGeometry(profile.sheet, &geometry)) {
      fail(0, nullptr);
      status = TW_E_FAIL;
      break;
    }
    if (treated && geometry.planar) {
      if (!haveReference) {
        for (int k = 0; k < 3; ++k) reference[k] = geometry.normal[k];
        haveReference = true;
      } else if (Length(reference) > 0 &&
                 Dot(reference, geometry.normal) / (Length(reference) * Length(geometry.normal)) < 0.0) {
        startTreatment.reversed = endTreatment.reversed = 1;
      }
    }
    const bool twoPasses = q.secondExtent != 0 && q.secondExtent != KrMExtentNone;
    int secondTool = 0;
    if (twoPasses && QZ_ENTITY_copy(profile.sheet, &secondTool)) {
      fail(0, nullptr);
      status = TW_E_FAIL;
      break;
    }
    int crownCopy = 0;
    if ((startTreatment.type == KrMTreatmentCrown || endTreatment.type == KrMTreatmentCrown) &&
        QZ_ENTITY_copy(profile.sheet, &crownCopy) == 0) {
      if (startTreatment.type == KrMTreatmentCrown) startTreatment.profileCopy = crownCopy;
      if (endTreatment.type == KrMTreatmentCrown) endTreatment.profileCopy = crownCopy;
    }
    KrMProfileStart start{};
    if (TWGetStartPointAndTangentOnProfileGeometry(&geometry, start.point, start.tangent, 0) < 0) {
      if (secondTool) (void)QZ_ENTITY_delete(1, &secondTool);
      fail(0, nullptr);
      status = TW_E_FAIL;
      break;
    }

    for (int pass = 0; pass < (twoPasses ? 2 : 1) && !failed; ++pass) {
      int *tool = pass == 0 ? &profile.sheet : &secondTool;
      int extent = pass == 0 ? q.extent : q.secondExtent;
      int side = pass == 0 ? q.side : q.secondSide;
      double distance = pass == 0 ? q.distance : q.secondDistance;
      const double *hint = pass == 0 ? q.directionHint : q.secondDirectionHint;
      const bool exchange = pass == 1 ? (extent != KrMExtentFromTo || q.side == KrMSideAgainst)
                                      : (extent == KrMExtentFromTo && side == KrMSideAgainst);
      KrMTreatmentData *first = exchange ? &endTreatment : &startTreatment;
      KrMTreatmentData *second = exchange ? &startTreatment : &endTreatment;
      if (extent == KrMExtentSymmetric) {
        if (side == KrMSideSymmetric || side == KrMSideBoth) {
          distance *= 2.0;
        } else {
          const double normalLength = q.plane ? Length(q.plane->normal) : 0.0;
          const bool along = hint && normalLength > 0 && Length(hint) > 0 &&
                             std::fabs(Dot(hint, q.plane->normal) / (Length(hint) * normalLength) - 1.0) <
                                 tw::kParallelTolerance;
          side = along ? KrMSideAlong : KrMSideAgainst;
        }
      }
      KrMBuildRecord r;
      r.target = target;
      r.tool = tool;
      r.distance = distance;
      r.plane = q.plane;
      r.start = &start;
      r.side = side;
      r.extensionMode = q.extensionMode;
      r.extent = extent;
      r.operation = q.operation;
      r.sheetMetalMode = q.sheetMetalMode;
      r.context = q.context;
      r.namingId = q.namingId;
      r.oid = q.oid;
      r.pmarkSlot = &pmark;
      r.errorCode = errorCode;
      r.computeVersion = q.computeVersion;
      r.passIndex = pass;
      r.startTreatment = first;
      r.endTreatment = second;
      r.featureType = &q.featureType;
      r.faceTrackFlags = &faceTrack;
      r.modified = &modified;

      int result = 0;
      if (extent == KrMExtentFinite || extent == KrMExtentSymmetric) {
        if (*target) {
          result = extrude_finite(r);
        } else {
          result = base_extrude_finite(*tool, distance, q.plane, side, q.namingId, q.oid, &start, first, second);
          if (result == 0) {
            *target = *tool;
            *tool = 0;
          } else {
            fail(result, "Failed in Protrusion API :KrMProtrusionFunction\n");
            break;
          }
        }
      } else if (extent == KrMExtentThrough || extent == KrMExtentThroughAll) {
        r.distance = 0.0;
        result = *target ? extrude_through(r) : TW_E_INVALIDARG;
      } else if (extent == KrMExtentFromTo) {
        KrMFromToCall call{r, fromTo.fromKind, fromTo.fromEntity, nullptr, q.fromOffset,
                           fromTo.toKind, fromTo.toEntity, nullptr, q.toOffset};
        if (!*target) {
          result = KrMFromToBase(call);
          if (result == 0) {
            *target = *tool;
            *tool = 0;
          } else {
            if (*errorCode == 0) *errorCode = result;
            fail(0, "Failed in Protrusion API :KrMProtrusionFunction\n");
            break;
          }
        } else {
          const int from = fromTo.fromKind, to = fromTo.toKind;
          if (from == KrMLimitPlane && to == KrMLimitPlane) result = TWRP2RP(call);
          else if (from == KrMLimitPlane && to == KrMLimitTargetFace) result = KrMFromToPlaneFace(call);
          else if (from == KrMLimitTargetFace && to == KrMLimitTargetFace) result = KrMFromToFaceFace(call);
          else if (from == KrMLimitTargetFace && to == KrMLimitPlane) result = KrMFromToPlaneFace(call);
          else if ((from & KrMLimitOtherFace) && (to & KrMLimitOtherFace)) result = TW_FromCSGToCSG(call);
          else if ((from & KrMLimitOtherFace) && to == KrMLimitPlane) result = KrMFromToSheetPlane(call);
          else if (from == KrMLimitPlane && (to & KrMLimitOtherFace)) {
            result = KrMFromToSheetPlane(call);
            if (*errorCode == KrMFromMissesTool) *errorCode = KrMToMissesTool;
            else if (*errorCode == KrMToMissesTool) *errorCode = KrMFromMissesTool;
          } else result = KrMFromToSheetFace(call);
        }
      } else {
        result = TW_E_INVALIDARG;
      }
      if (result == 0) anySuccess = true;
      if (result == KrMSubtractNoResult) {
        anyMiss = true;
        result = 0;
      }
      if (*errorCode == KrMFromMissesTool || *errorCode == KrMToMissesTool) {
        fail(0, "Failed in Protrusion API :KrMProtrusionFunction\n");
      } else if (result) {
        fail(result, "Failed in Protrusion API :KrMProtrusionFunction\n");
      }
    }
    if (secondTool && Alive(secondTool)) (void)QZ_ENTITY_delete(1, &secondTool);  // consumed or finished with
    if (crownCopy && Alive(crownCopy)) (void)QZ_ENTITY_delete(1, &crownCopy);
    startTreatment.profileCopy = endTreatment.profileCopy = 0;
  }
  if (!failed && !anySuccess && anyMiss) fail(KrMSubtractNoResult, "Failed in Protrusion API :KrMProtrusionFunction\n");
  if (!failed && (*errorCode == KrMFromMissesTool || *errorCode == KrMToMissesTool))
    fail(0, "Failed in Protrusion API :KrMProtrusionFunction\n");

  if (!failed && faceTrack && *target) {
    std::map<int, int> map;
    TWGrowableArray<int> list1, list2;
    // The face-track outputs are extras for the host; a failed query leaves them as they were.
    (void)TWGetFacesByDMFaceTrackAttribute(*target, q.faceTrackMap ? static_cast<std::map<int, int> *>(q.faceTrackMap) : &map,
                                     &list1, &list2);
    for (int i = 0; q.faceTrackList1 && i < list1.GetSize(); ++i) q.faceTrackList1->add(list1.data[i]);
    for (int i = 0; q.faceTrackList2 && i < list2.GetSize(); ++i) q.faceTrackList2->add(list2.data[i]);
  }
  const std::vector<int> facesAfter = q.skipFaceBookkeeping ? std::vector<int>{} : Faces(*target);
  if (!failed && !q.skipFaceBookkeeping) {
    TAG_LIST featureFaces;
    if (KrMMNKRGetAllFacesOfFeatureWithOid(*target, q.oid, &featureFaces) < 0) {
      fail(KrMRejected, "Failed in KrMMNKRGetAllFacesOfFeatureWithOid : KrMProtrusionFunction\n");
    } else if (q.oid == -1) {
      if (*errorCode == 0 || *errorCode == KrMNoChangeWarning) *errorCode = 0;
      if (facesBefore.size() == facesAfter.size()) {
        TAG_LIST before;
        before.add(facesBefore.data(), static_cast<int>(facesBefore.size()));
        int changed = 0;
        if (KrMCheckFacesChanged(*target, &before, &changed) == 0 && !changed && !modified)
          *errorCode = KrMNoChangeWarning;
      }
    } else if (*errorCode == 0 && featureFaces.valid_count() == 0) {
      const bool equal = facesBefore.size() == facesAfter.size();
      if ((q.featureType == 1 || q.featureType == 3) && q.computeVersion >= kStrictCountFrom) {
        if ((q.faceTrackMap && equal) || (!q.faceTrackMap && !equal)) *errorCode = KrMNoChangeWarning;
      } else if (!equal) {
        *errorCode = KrMNoChangeWarning;
      }
    }
  }
  if (!facesBefore.empty() && facesBefore.size() == facesAfter.size()) {
    TAG_LIST featureFaces;
    const int check = KrMMNKRCheckFeatureFaces(*target, q.oid, &featureFaces);
    // The check only ever turns a success into its own result, never hides a failure.
    if (status == 0 && !failed) status = check;
  }
  if (*target) (void)KrMDeleteOperationAttributes(*target);  // always 0
  for (unsigned i = 0; q.profiles && i < q.profileCount; ++i) {
    if (q.profiles[i].sheet && q.profiles[i].sheet != *target && Alive(q.profiles[i].sheet))
      (void)QZ_ENTITY_delete(1, &q.profiles[i].sheet);  // the request consumes its profiles
    if (q.profiles[i].sheet != *target) q.profiles[i].sheet = 0;
  }
  if (*target) TW_BODY_save_to_file(*target, "amout");
  return (failed || status < 0) ? TW_E_FAIL : 0;
}
