#include "formed/gusset_driver.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/query_topology.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "formed/gusset_body.h"
#include "formed/gusset_faces.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/naming_tables.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/face_on_bend.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_id_copies.h"
#include "moniker/strike_lines.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

constexpr const char *kSource = "gusset_driver";

int Fail(const char *step, int status = TW_E_FAIL) {
  TWTraceError(0, 0, status, step, kSource, 0, "TWCreateTraditionalGusset");
  return status;
}

void SetError(int *errorNumber, int value) {
  if (errorNumber) *errorNumber = value;
}

void DeleteIfAlive(int tag) {
  if (tag && TWEntityExists(tag)) (void)QZ_ENTITY_delete(1, &tag);
}

// What the request made for itself goes on every exit, also after a failure: the section wire
// (the caller's profile of kind 2 included) and every copy of it with its transform.
struct Scratch {
  int sectionWire = 0;
  KrMGussetOccurrences occurrences;
  ~Scratch() {
    for (KrMGussetOccurrence &o : occurrences)
      if (o.wireCopy == sectionWire) o.wireCopy = 0;
    KrMDeleteGussetOccurrenceEntities(&occurrences);
    DeleteIfAlive(sectionWire);
  }
};

// The other-layer faces of the flange faces, the ones that exist.
TAG_LIST OtherLayerFaces(int f1, int f2) {
  TAG_LIST out;
  for (int f : {f1, f2}) {
    int twin = 0;
    if (f && TWSMFindCorrespondingFaceOnOtherLayer(f, &twin) >= 0 && twin) out.add(twin);
  }
  return out;
}

TAG_LIST One(int tag) {
  TAG_LIST l;
  if (tag) l.add(tag);
  return l;
}

// The sheet-metal ids of the faces the first gusset's strike lines meet (the flanges and their
// other layer): the pattern's booleans may split or renew those faces, the ids stay.
struct StrikeFaceIds {
  std::vector<TWSMID> flange1, flange2, otherLayer;
};

StrikeFaceIds IdsOf(int f1, int f2) {
  StrikeFaceIds ids;
  const auto put = [](int f, std::vector<TWSMID> *out) {
    TWSMID id{};
    if (f && TWSMGetSMID(f, &id) == 0 && !TWSMIsSMIDNull(id)) out->push_back(id);
  };
  put(f1, &ids.flange1);
  put(f2, &ids.flange2);
  for (int f : OtherLayerFaces(f1, f2).to_vector()) put(f, &ids.otherLayer);
  return ids;
}

TAG_LIST FacesOf(int body, const std::vector<TWSMID> &ids) {
  TAG_LIST out;
  for (const TWSMID &id : ids) {
    TAG_LIST faces;
    if (TWSMConvertIDtoFace(body, id, &faces)) out.add(faces);
  }
  return out;
}

// A copy's strike lines, as the first gusset's, numbered n and through the copy's own strike
// points: what the copy brought from the first gusset is replaced (its faces come with the first's
// record, its edges with the flanges are new and carry none). 0 or the first failure.
int StrikeCopy(int body, const TAG_LIST &copy, const StrikeFaceIds &ids, KrStrikeLineInfo info) {
  for (int f : copy.to_vector()) {
    if (int err = KrDeleteStrikeLineAttributes(f)) return err;
    for (int e : TWTopologyOf(f, TWEdgeClass))
      if (int err = KrDeleteStrikeLineAttributes(e)) return err;
  }
  info.kind = kKrMStrikeOwnFaces;
  if (int err = KrSetStrikeLineAttributesOnEdges(copy, info)) return err;
  if (int err = PostStrikeLineInfo(FacesOf(body, ids.flange1), copy, kKrMStrikeFlange1, info)) return err;
  if (int err = PostStrikeLineInfo(FacesOf(body, ids.flange2), copy, kKrMStrikeFlange2, info)) return err;
  return PostStrikeLineInfo(FacesOf(body, ids.otherLayer), copy, kKrMStrikeOtherLayer, info);
}

// Copies of the gusset at the occurrences' transforms: named after the first gusset's faces,
// given fresh sheet-metal ids and strike lines of their own; their faces added to *copies.
// 0 or the failure's status.
int PatternCopies(int body, int owner, int featureId, const TAG_LIST &single, const KrMGussetOccurrences &occurrences,
                  const KrStrikeLineInfo &first, const StrikeFaceIds &strikeFaces, int *errorNumber,
                  TAG_LIST *copies) {
  std::map<int, int> occurrenceOf;
  std::vector<int> transforms;
  for (size_t i = 0; i < occurrences.size(); ++i) {
    occurrenceOf[occurrences[i].transform] = static_cast<int>(i);
    transforms.push_back(occurrences[i].transform);
  }
  const std::vector<int> faces = single.to_vector();
  const QZ_FACE_pattern_o_t options{.o_t_version = 6,
                                    .check_loops = QZ_pattern_check_loops_yes_c,
                                    .check_fa_fa = QZ_pattern_check_fa_fa_yes_c,
                                    .same_face = QZ_pattern_same_face_no_c,
                                    .coi_face = QZ_pattern_coi_face_yes_c,
                                    .tokens = {23271, 0, 21370}};
  CTWResultRecord<QZ_FACE_pattern_r_t, QZ_FACE_pattern_r_f> result;
  TWSetCurrentFeatureName(TWWideString(u"_QZ_FACE_pattern"));
  const int err = TW_QZ_FACE_pattern(static_cast<int>(faces.size()), faces.data(), static_cast<int>(transforms.size()),
                                     transforms.data(), &options, result.Out());
  TWClearCurrentFeatureName();
  if (err) {
    SetError(errorNumber, kKrMGussetErrPattern);
    return Fail("pattern");
  }
  bool complete = result->n_patterns == static_cast<int>(transforms.size());
  for (int i = 0; complete && i < result->n_patterns; ++i)
    complete = result->patterns[i].status == QZ_pattern_status_ok_c;
  if (!complete) {
    SetError(errorNumber, kKrMGussetErrPatternCount);
    return Fail("pattern entries");
  }
  for (int i = 0; i < result->n_patterns; ++i) {
    const auto at = occurrenceOf.find(transforms[static_cast<size_t>(i)]);
    if (at == occurrenceOf.end()) return Fail("pattern transform");
    const int n = at->second + 1;
    const QZ_FACE_pattern_entry_t &entry = result->patterns[i];
    TAG_LIST copied;
    for (int k = 0; k < entry.n_faces; ++k) {
      const int face = entry.faces[k];
      int value = 0;
      if (int status = KrMGetMonikerTableAttribute(face, &value, nullptr); status < 0) return status;
      KrMIdList ids, none;
      ids.AddTail(n);
      ids.AddTail(value);
      if (KrMMNKRPrepareEntity(face, 1)) return Fail("prepare copy");
      copied.add(face);
      if (int status = KrMPostLoftAndSweepBindData(owner, face, featureId, body, ids, none); status < 0) return status;
    }
    if (TWSMChangeTWSMIdAttribute(body, copied)) return Fail("copy ids");
    copies->add(copied);
    const KrMGussetOccurrence &o = occurrences[static_cast<size_t>(at->second)];
    KrStrikeLineInfo info = first;
    info.occurrence = n;
    // Where the moved section line misses a flange the copy's strike points are not known.
    TWWrite(o.valid ? o.pointA : KrMGussetUnsetPoint(), info.point1);
    TWWrite(o.valid ? o.pointB : KrMGussetUnsetPoint(), info.point2);
    if (StrikeCopy(body, copied, strikeFaces, info)) return Fail("copy strike lines");
  }
  return 0;
}

// A gusset stands in the corner of its bend, inside the part's box: one that takes the box further
// out hangs off an end of the bend (centred on an end, it was built and the part could not be laid
// flat) or stands above its flanges.
bool ReachesOutOf(int body, const QZ_BOX_t &part) {
  QZ_BOX_t now{};
  if (QZ_TOPOL_find_box(body, &now)) return true;
  for (int k = 0; k < 3; ++k)
    if (now.coord[k] < part.coord[k] - tw::kOperationTolerance ||
        now.coord[k + 3] > part.coord[k + 3] + tw::kOperationTolerance)
      return true;
  return false;
}

}  // namespace

int TWCreateGusset(int body, int owner, int reserved1, int featureId, int reserved2, KrMGussetParams *params,
                   int computeValue, int featureType, int *errorNumber, int) {
  return TWCreateTraditionalGusset(body, owner, reserved1, featureId, reserved2, params, computeValue, featureType,
                                   errorNumber);
}

int TWCreateTraditionalGusset(int body, int owner, int, int featureId, int, KrMGussetParams *params,
                              int computeValue, int featureType, int *errorNumber) {
  if (!params) return Fail("request", TW_E_INVALIDARG);
  Scratch scratch;
  int f1 = 0, f2 = 0;
  TWPoint3 p1 = KrMGussetUnsetPoint(), p2 = KrMGussetUnsetPoint();
  TWPoint3 point{0, 0, 0};
  TWDirection3 direction{0, 0, 0};
  const bool atBend = params->kind == kKrMGussetAtBend;
  if (atBend) {
    KrMGussetSectionOutputs out;
    out.occurrences = &scratch.occurrences;
    const int status = TWCreateSectionWireForBendAxisAndPoint(params, &out, errorNumber, body);
    scratch.sectionWire = out.sectionWire;
    if (status < 0) return status;
    f1 = out.flange1, f2 = out.flange2;
    bool both = false;
    if (ValidateSectionProfiles(out.sectionWire, f1, f2, &p1, &p2, &both)) return Fail("strike points");
    direction = out.axis;
    QZ_tag_t edge = 0;
    if (QZ_BODY_ask_first_edge(out.sectionWire, &edge) || KrMMNKRSetSegmentId(owner, edge, 0, featureId) < 0)
      return Fail("segment id");
  } else {
    scratch.sectionWire = params->sectionWire;
    if (!params->sectionWire) return Fail("no profile", TW_E_INVALIDARG);
    point = params->sectionPlane.origin;
    direction = params->sectionPlane.normal;
  }

  KrMSingleGussetRequest single;
  single.body = body, single.owner = owner, single.featureId = featureId, single.sectionWire = scratch.sectionWire;
  single.point = point, single.direction = direction, single.params = params;
  single.computeValue = computeValue, single.featureType = featureType, single.errorNumber = errorNumber;
  if (!atBend) single.flange1 = &f1, single.flange2 = &f2, single.point1 = &p1, single.point2 = &p2;
  double before = 0, withOne = 0;
  if (!TWSolidsVolume({static_cast<QZ_tag_t>(body)}, &before)) return Fail("volume");
  QZ_BOX_t part{};
  if (QZ_TOPOL_find_box(body, &part)) return Fail("box");
  if (int status = TWCreateSingleGusset(single); status < 0) return status;
  // A pattern's copies are checked along the bend when they are placed.
  const bool patterned = params->patternType == kKrMGussetPatternFit ||
                         params->patternType == kKrMGussetPatternCountSpacing ||
                         params->patternType == kKrMGussetPatternFill;
  if (!patterned && ReachesOutOf(body, part)) return Fail("off the part", TW_E_INVALIDARG);
  if (!TWSolidsVolume({static_cast<QZ_tag_t>(body)}, &withOne)) return Fail("volume");

  if (KrMCompleteFeatureMonikers(owner, body, featureId, 1, 1, 0) < 0) {
    SetError(errorNumber, kKrMGussetErrNaming);
    return Fail("names");
  }
  TAG_LIST singleFaces;
  if (int status = KrMGetGussetFeatureFaces(body, featureId, &singleFaces, nullptr, false); status < 0) return status;

  KrStrikeLineInfo info;
  info.featureType = kKrMGussetFeatureType, info.featureId = featureId, info.occurrence = 0,
  info.kind = kKrMStrikeOwnFaces;
  TWWrite(p1, info.point1);
  TWWrite(p2, info.point2);
  if (KrSetStrikeLineAttributesOnEdges(singleFaces, info) ||
      PostStrikeLineInfo(One(f1), singleFaces, kKrMStrikeFlange1, info) ||
      PostStrikeLineInfo(One(f2), singleFaces, kKrMStrikeFlange2, info) ||
      PostStrikeLineInfo(OtherLayerFaces(f1, f2), singleFaces, kKrMStrikeOtherLayer, info))
    return Fail("strike lines");

  TAG_LIST copies;
  if (!scratch.occurrences.empty()) {
    if (int status = PatternCopies(body, owner, featureId, singleFaces, scratch.occurrences, info, IdsOf(f1, f2),
                                   errorNumber, &copies);
        status)
      return status;
    // Every copy adds what the first gusset added; a copy that lost its hollow or part of its rib
    // is a wrong part, refused rather than handed back.
    double patterned = 0;
    const double expected = withOne + static_cast<double>(scratch.occurrences.size()) * (withOne - before);
    if (!TWSolidsVolume({static_cast<QZ_tag_t>(body)}, &patterned) ||
        std::fabs(patterned - expected) > tw::kMeasuredPointTolerance * std::max(1.0, std::fabs(expected))) {
      SetError(errorNumber, kKrMGussetErrPattern);
      return Fail("pattern volume");
    }
  }

  TAG_LIST allFaces;
  if (int status = KrMGetGussetFeatureFaces(body, featureId, &allFaces, nullptr, false); status < 0) return status;
  // The copies are named through their bind data, not with the feature's id: marked on the bend too.
  allFaces.add(copies);
  TWSMID bendId{0, 0};
  if (params->bendFace) {
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(params->bendFace, &attribute) &&
        !TWSMHasSMDeformBendAttribute(params->bendFace, &attribute))
      return Fail("bend face");
    if (TWSMFABAttrGetId(&attribute, &bendId)) return Fail("bend id");
  }
  const int words[4] = {kKrMGussetFeatureType, featureId, bendId.word0, bendId.word1};
  if (KrFaceOnBendSetIntAttributes(allFaces, words)) return Fail("face on bend");
  return 0;
}
