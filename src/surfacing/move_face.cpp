/*
 * Moves or offsets faces of a body and brings sheet-metal data and face names into line
 * afterwards. The main routine settles which faces take part (the given ones, their twins on the
 * other sheet layer, neighbouring blends), then makes one kernel call: a general change driven by
 * per-face records, or a uniform offset. It keeps the faces it handed over and the transforms they
 * received, which feed the fold-transform update and then the renaming. The rest are helpers on
 * the same face lists and maps, neighbour and edge queries, bind data for face tokens, and debug
 * dumps.
 */
#include "surfacing/move_face.h"

#include <qz/qz.h>
#include <qz/qz_blend.h>
#include <qz/qz_ext.h>
#include <qz/qz_local.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/report_files.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "os/os.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/sm_face_bend.h"
#include "surfacing/boundary_naming.h"
#include "moniker/moniker_table.h"

namespace {

constexpr int kNoMemory = 9999;
// The debug switch under which the move dumps its faces.
constexpr int kTWMoveDumpSwitch = 5;
// The face-token bind record: its version byte and the kinds of the two id lists.
constexpr unsigned char kFaceTokenVersion = 1, kFaceTokenFirstKind = 2, kFaceTokenSecondKind = 1;
// Local result statuses that, beside 0, count as success after both the change call and the offset
// call.
constexpr int kChangeDone = 21450, kChangeDoneWithRemark = 21451;
constexpr const char *kMoveSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\movefeatureassoc";
// Face-and-bend attribute kinds whose faces carry no fold transform to follow.
constexpr int kFlatKind = 0, kBendKind = 3;
// The value option record's version and its smoothness token.
constexpr int kValueRecordVersion = 5, kValueSmoothness = 18441;
// The change kinds are written straight into the type field of the kernel's record, so the two
// sets of values have to be equal.
static_assert(kTWFaceChangeOffset == QZ_FACE_change_distance_c && kTWFaceChangeTransform == QZ_FACE_change_transform_c &&
              kTWFaceChangeOffsetRecord == QZ_FACE_change_value_c);

// Tag 0 is refused without asking the kernel, and a tag the kernel cannot classify counts as no
// face.
bool IsFace(int tag) {
  QZ_class_t klass = 0;
  return tag && QZ_ENTITY_ask_class(tag, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_face;
}

// Keeps the order of first arrival and drops tag 0 as well as repeats.
void AddUnique(std::vector<int> *to, int tag) {
  if (tag && std::find(to->begin(), to->end(), tag) == to->end()) to->push_back(tag);
}
bool Holds(const std::vector<int> &v, int tag) { return std::find(v.begin(), v.end(), tag) != v.end(); }

int Trace(int status, const char *name) {
  if (status) TWTraceError(0, 0, status, nullptr, kMoveSource, __LINE__, name);
  return status;
}

// The blends next to the faces: every face of every blend the kernel identifies.
int IdentifyBlends(const std::vector<int> &faces, std::vector<int> *blends) {
  // With no faces there can be no blends, so the kernel is not called with an empty list.
  if (faces.empty()) return 0;
  const QZ_FACE_identify_blends_o_t options{.o_t_version = 4,
                                            .token_1 = 22220,
                                            .token_2 = 8600,
                                            .flag = QZ_LOGICAL_true,
                                            .tolerance = tw::kPointTolerance,
                                            .token_3 = 24160,
                                            .token_4 = 24330};
  CTWResultRecord<QZ_FACE_identify_blends_r_t, QZ_FACE_identify_blends_r_f> results;
  const int status = TW_QZ_FACE_identify_blends(static_cast<int>(faces.size()), faces.data(),
                                                QZ_identify_blends_dependent_c, &options, results.Out());
  if (status) return status;
  // Blends may share faces, and the caller's list may already hold some, hence the unique add.
  for (int i = 0; i < results->n_blends; ++i)
    for (int k = 0; k < results->blends[i].n_faces; ++k) AddUnique(blends, results->blends[i].faces[k]);
  return 0;
}

// The faces handed to the kernel with the index of their change record. A record of the value
// kind carries the radius its faces take, or none: a blend remade at its own radius.
struct ChangeSet {
  // faces and indices run in parallel, as do records and values. Each entry of indices is a
  // position in records, so several faces can share one record.
  std::vector<QZ_tag_t> faces;
  std::vector<int> indices;
  std::vector<QZ_FACE_change_2_t> records;
  std::vector<std::optional<double>> values;  // one per record
  // The only place that extends records and values, which keeps them the same length.
  void Add(const QZ_FACE_change_2_t &record, std::optional<double> value = std::nullopt) {
    records.push_back(record);
    values.push_back(value);
  }
};

QZ_FACE_change_2_t OffsetRecord(double value) {
  return QZ_FACE_change_2_t{
      .type = kTWFaceChangeOffset, .offset = value, .transf = 0, .surf = 0, .sense = 0, .value_options = nullptr};
}
QZ_FACE_change_2_t TransformRecord(int transform) {
  return QZ_FACE_change_2_t{.type = kTWFaceChangeTransform,
                            .offset = 0,
                            .transf = transform,
                            .surf = 0,
                            .sense = 0,
                            .value_options = nullptr};
}
// A face given a value as its radius (a cylinder between tangent neighbours), or without one the
// record a remade blend shares; the value's option record is linked at the call.
QZ_FACE_change_2_t ValueRecord() {
  return QZ_FACE_change_2_t{.type = kTWFaceChangeOffsetRecord,
                            .offset = 0,
                            .transf = 0,
                            .surf = 0,
                            .sense = 0,
                            .value_options = nullptr};
}

// The arguments of the move that shape the change records. The two maps are the caller's and
// either pointer may be null.
struct MoveRequest {
  int transform;
  int operation;
  bool keep;
  double distance;
  TWFaceTransformMap *transforms;
  TWFaceValueMap *values;
};

// Chooses between three layouts: one radius record for all faces (keep without values), records
// per face (either map has entries), or one offset or transform for all. Blends to be remade come
// last under a record of their own. With no blends and a plain transform, the result is a single
// record and every index is 0.
ChangeSet BuildChangeSet(const MoveRequest &m, const std::vector<int> &list, const std::vector<int> &others,
                         const std::map<int, std::vector<int>> &othersOf, const std::vector<int> &blends) {
  ChangeSet c;
  const bool withMap = (m.transforms && !m.transforms->empty()) || (m.values && !m.values->empty());
  const auto add = [&](int face, int index) {
    c.faces.push_back(face);
    c.indices.push_back(index);
  };
  // This case comes before the maps, so with keep and no values a filled transform map is not
  // consulted.
  if (m.keep && !(m.values && !m.values->empty())) {
    c.Add(ValueRecord(), m.distance);
    for (int f : list) add(f, 0);
    for (int f : others) add(f, 0);
  } else if (withMap) {
    // Suppose the list is 10, 11, 12 and the transform map holds 11 and 12. Face 10 adds no record
    // and takes index 0, face 11 creates record 0 and face 12 record 1, so the indices are 0, 0, 1
    // and face 10 moves with face 11.
    for (int f : list) {
      int index = 0;
      // A face found in both maps follows its transform; its value is not read.
      if (m.transforms && m.transforms->count(f)) {
        index = static_cast<int>(c.records.size());
        c.Add(TransformRecord(m.transforms->at(f)));
      } else if (m.values && m.values->count(f)) {
        index = static_cast<int>(c.records.size());
        const double value = m.values->at(f);
        if (m.keep)
          c.Add(ValueRecord(), value);
        else
          c.Add(OffsetRecord(value));
      }
      add(f, index);
      // Twins on the other layer take the same record as their face, so both sides of the sheet
      // change alike. A twin shared by two faces keeps the record of the first, since a face is
      // handed over once.
      const auto it = othersOf.find(f);
      if (it != othersOf.end())
        for (int o : it->second)
          if (!Holds(c.faces, o)) add(o, index);
    }
    // A face in neither map shares the first face's record; it must exist.
    if (c.records.empty()) c.Add(OffsetRecord(0.0));
    if (!m.transforms || m.transforms->empty())
      for (int o : others)
        if (!Holds(c.faces, o)) add(o, 0);
  } else {
    c.Add(m.operation == kTWFaceChangeOffsetOperation ? OffsetRecord(m.distance) : TransformRecord(m.transform));
    for (int f : list) add(f, 0);
    for (int f : others) add(f, 0);
  }
  if (!blends.empty()) {
    // The index is taken before the record is added: with one record present, last is 1 and the
    // new record lands there. It has no value, so its option pointer stays null.
    const int last = static_cast<int>(c.records.size());
    c.Add(ValueRecord());
    for (int f : blends)
      if (!Holds(c.faces, f)) add(f, last);
  }
  return c;
}

// Names the products of an offset that are not offset faces themselves after the entities they
// came from: each tracking record's originals give their moniker-table values (those without
// one are passed over), filed on the record's products as boundary bind data. 0, or the first
// negative result of a filing.
int NameOffsetProducts(const QZ_TOPOL_track_r_t &tracking, const std::vector<QZ_tag_t> &offsetFaces, int owner,
                       int featureId) {
  for (int r = 0; r < tracking.n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking.track_records[r];
    KrMIdList values(KrMIdListNodesPerChunk);
    for (int k = 0; k < record.n_original_topols; ++k) {
      int value = 0;
      // Only originals whose lookup returns 0 contribute a value.
      if (KrMGetMonikerTableAttribute(record.original_topols[k], &value, nullptr) == 0) values.AddTail(value);
    }
    // A record whose originals have no values gives its products nothing to be named after.
    if (!values.GetCount()) continue;
    for (int k = 0; k < record.n_product_topols; ++k) {
      const QZ_tag_t product = record.product_topols[k];
      if (std::find(offsetFaces.begin(), offsetFaces.end(), product) != offsetFaces.end()) continue;
      QZ_class_t klass = 0;
      // If the class query fails, the product is filed as something other than an edge.
      const bool isEdge = QZ_ENTITY_ask_class(product, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge;
      const int filed = KrMPostBoundaryBindData(owner, product, featureId, values, isEdge);
      // Products filed before the failure keep their data; nothing is undone here.
      if (filed < 0) return filed;
    }
  }
  return 0;
}

}  // namespace

// The order of the stages matters: the face list is settled before twins are looked up, twins
// before blends, and the attribute and name updates come only after the kernel has accepted the
// change. faceList and both maps belong to the caller and may be altered. nameStatus is written
// only when nothing was renamed, so the caller has to preset it.
int TW_FACE_change(int body, int namingOwner, int, int featureId, TAG_LIST *faceList, int transform, int operation,
                   int *nameStatus, int, bool identifyBlends, TWFaceTransformMap *transforms, bool keep,
                   double distance, bool updateTransforms, int, bool updateNames, TWFaceValueMap *values,
                   bool sheetMetalCheck) {
  if (!faceList) return kTWFaceChangeRefused;
  bool sheetMetal = false;
  if (sheetMetalCheck) {
    int flag = 0;
    // A false return means the question could not be answered and is refused; a plain body answers
    // true with flag 0. Without sheetMetalCheck the body is treated as plain.
    if (!TWSMIsSheetMetalPart(body, &flag)) return kTWFaceChangeRefused;
    sheetMetal = flag != 0;
  }
  TW_MOVE_DumpBodyFromFaces("", "InputList", *faceList);
  const std::vector<int> given = faceList->to_vector();
  std::vector<int> list = given;
  if (sheetMetal) {
    std::vector<int> layer1, layer2, other;
    for (int f : given) {
      int layer = 0;
      (void)TWSMGetSMLayer(f, &layer);  // a face without a layer is neither layer
      (layer == 1 ? layer1 : layer == 2 ? layer2 : other).push_back(f);
    }
    // When both layers were picked, layer 1 leads and the layer 2 faces are left to the twin
    // lookup below. Picking face a on layer 1, b on layer 2 and a side face s gives the list a, s.
    // A pick on one layer alone stays as given.
    if (!layer1.empty() && !layer2.empty()) {
      list = layer1;
      list.insert(list.end(), other.begin(), other.end());
      for (int f : layer2) {
        // Dropping these entries also affects the choice of layout: a map that held only layer 2
        // faces is now empty and no longer counts as a map in BuildChangeSet.
        if (transforms) (void)TWEraseFaceFromTransformMap(transforms, f);
        if (values) (void)TWEraseFaceFromValueMap(values, f);
      }
    }
  }
  // All tags are tested before the caller's list is rewritten, so a refusal here leaves faceList
  // as it was given, though map entries may already be gone.
  for (int f : list)
    if (!IsFace(f)) return kTWFaceChangeRefused;
  // From here on the caller's list names the faces that lead the move, without the dropped layer 2
  // faces.
  faceList->purge();
  for (int f : list) faceList->add(f);

  // others holds each twin once for the kernel call; othersOf remembers which face brought it in,
  // so that a per-face record can be passed on.
  std::vector<int> others;
  std::map<int, std::vector<int>> othersOf;
  if (sheetMetal) {
    for (int f : list) {
      TAG_LIST twins;
      const int status = TWSMGetOtherLayerFaces(f, &twins).GetStatus();
      if (status) return Trace(status, "TW_FACE_change");
      for (int o : twins.to_vector()) {
        // A twin that is itself in the list already moves in its own right and must not be handed
        // over twice.
        if (Holds(list, o)) continue;
        AddUnique(&others, o);
        othersOf[f].push_back(o);
      }
    }
  }

  {
    TAG_LIST dumped;
    for (int o : others) dumped.add(o);
    TW_MOVE_DumpBodyFromFaces("", "OtherLayerFaces", dumped);
  }
  std::vector<int> blends;
  if (identifyBlends) {
    // Twins are included in the search, so blends beside the other layer are found as well.
    std::vector<int> moved = list;
    moved.insert(moved.end(), others.begin(), others.end());
    const int status = IdentifyBlends(moved, &blends);
    if (status) return Trace(status, "TW_FACE_change");
    // A face being moved is never remade as a blend; with keep the given faces stay given.
    blends.erase(std::remove_if(blends.begin(), blends.end(),
                                [&](int f) { return Holds(list, f) || Holds(others, f) || (keep && Holds(given, f)); }),
                 blends.end());
    TAG_LIST dumped;
    for (int b : blends) dumped.add(b);
    TW_MOVE_DumpBodyFromFaces("", "BlendFaces", dumped);
  }

  // handed lists the faces passed to the kernel, for renaming; received maps each face moved by a
  // transform to that transform, for the sheet-metal update.
  std::vector<int> handed;
  TWFaceTransformMap received;
  // An offset without blend search takes the simpler kernel call in the else branch, where one
  // distance serves all faces and neither the maps nor keep are read. Everything else needs change
  // records.
  if (identifyBlends || operation != kTWFaceChangeOffsetOperation) {
    const MoveRequest request{transform, operation, keep, distance, transforms, values};
    const ChangeSet c = BuildChangeSet(request, list, others, othersOf, blends);
    handed.assign(c.faces.begin(), c.faces.end());
    if (c.faces.empty()) {
      if (updateNames && namingOwner && nameStatus) *nameStatus = kTWFaceChangeNothingRenamed;
      return 0;
    }
    // The value records live here until the call returns.
    std::vector<QZ_FACE_change_value_o_t> valueOptions(c.records.size());
    std::vector<QZ_FACE_change_2_t> records = c.records;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // A record without a value, such as the one for remade blends, keeps its null option
      // pointer.
      if (!c.values[i]) continue;
      valueOptions[i] = QZ_FACE_change_value_o_t{.o_t_version = kValueRecordVersion,
                                                 .value_type = QZ_FACE_value_radius_c,
                                                 .value = *c.values[i],
                                                 .reserved = {0, 0, 0, 0},
                                                 .smoothness = kValueSmoothness};
      // valueOptions got its full size before the loop; growing it here would move its elements
      // and leave earlier pointers dangling.
      records[i].value_options = &valueOptions[i];
    }
    const QZ_FACE_change_o_t options{.o_t_version = 9, .check_fa_fa = 0};
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
    const int status = TW_QZ_FACE_change(static_cast<int>(c.faces.size()), c.faces.data(), c.indices.data(),
                                         static_cast<int>(records.size()), records.data(), tw::kPointTolerance,
                                         &options, tracking.Out(), results.Out());
    if (status) return Trace(status, "TW_FACE_change");
    // The call can succeed while the operation itself did not, so the local status is tested
    // separately.
    if (results->status != 0 && results->status != kChangeDone && results->status != kChangeDoneWithRemark)
      return Trace(results->status, "TW_FACE_change");
    // Twins share an index with their face, so they are entered with the same transform. Faces
    // changed by an offset or a radius are left out, as they have no transform to follow.
    for (std::size_t i = 0; i < c.faces.size(); ++i) {
      const QZ_FACE_change_2_t &r = c.records[static_cast<std::size_t>(c.indices[i])];
      if (r.type == kTWFaceChangeTransform) received[c.faces[i]] = r.transf;
    }
  } else {
    std::vector<QZ_tag_t> offsetFaces(list.begin(), list.end());
    for (int f : blends) offsetFaces.push_back(f);
    for (int f : others) offsetFaces.push_back(f);
    handed.assign(offsetFaces.begin(), offsetFaces.end());
    // The kernel takes one distance per face, so the same value is repeated to match the face
    // count.
    const std::vector<double> offsets(offsetFaces.size(), distance);
    QZ_FACE_offset_o_t options{.o_t_version = 10,
                               .check_fa_fa = 18341,
                               .offset_step = 22150,
                               .self_int = 22311,
                               .flag = QZ_LOGICAL_true,
                               .update = 24140,
                               .allow_disjoint = 22640,
                               .step_tolerance = 0.0,
                               .tracking_style = 24120,
                               .blend_style = 24280,
                               .report = 24320,
                               .version_token = 24330};
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
    const int status = TW_QZ_FACE_offset_2(static_cast<int>(offsetFaces.size()), offsetFaces.data(), offsets.data(),
                                           tw::kPointTolerance, &options, tracking.Out(), results.Out());
    if (status) return Trace(status, "TW_FACE_change");
    if (results->status != 0 && results->status != kChangeDone && results->status != kChangeDoneWithRemark)
      return Trace(results->status, "TW_FACE_change");
    // The offset has already been made at this point; a refusal here reports the naming failure
    // and does not undo the geometry.
    if (namingOwner && NameOffsetProducts(tracking.Get(), offsetFaces, namingOwner, featureId) < 0)
      return Trace(kTWFaceChangeRefused, "TW_FACE_change");
  }

  // After an offset received is empty, so no face attribute is changed.
  if (sheetMetal && updateTransforms) {
    const int status = TWUpdateSheetmetalTransforms(received);
    if (status) return status;
  }
  if (updateNames && namingOwner) {
    int updated = 0;
    for (int f : handed) {
      // A face can disappear in the change, so each tag is tested again before it is renamed.
      if (!IsFace(f)) continue;
      const int status = KrMMNKRUpdateFaceMoniker(namingOwner, f, f, featureId, 1, body);
      if (status) return Trace(status, "TW_FACE_change");
      ++updated;
    }
    // Reached with a zero count when none of the handed faces is still a face.
    if (!updated && nameStatus) *nameStatus = kTWFaceChangeNothingRenamed;
  }
  return 0;
}

// Stops at the first face that fails; faces handled before it keep their updated transforms.
int TWUpdateSheetmetalTransforms(const TWFaceTransformMap &moved) {
  if (!TWGetSMFABAttributeDef()) return kTWFaceChangeRefused;
  for (const auto &[face, transform] : moved) {
    // A zero transform means no move, and a tag that is no longer a face has no attribute to
    // update.
    if (!transform || !IsFace(face)) continue;
    const int status = TWTransformSheetmetalAttributesOnFace(face, transform);
    if (status) return status;
  }
  return 0;
}

// Adds the move to the transform already stored on the face, so it must run once per move: a
// second call with the same transform would apply the move twice. Faces without the attribute, and
// flat or bend faces, return 0 unchanged.
int TWTransformSheetmetalAttributesOnFace(int face, int transform) {
  int attribute = 0;
  if (!TWSMGetFABAttributeTag(face, &attribute) || !attribute) return 0;
  int kind = 0;
  int status = TWSMFABAttrGetAttribType(&attribute, &kind);
  if (status) return Trace(status, "TWTransformSheetmetalAttributesOnFace");
  if (kind == kFlatKind || kind == kBendKind) return 0;
  TWTmat refold{}, stored{};
  // Both matrices must be readable before anything is written; a failure of either leaves the
  // attribute as it was.
  status = TWSMFABAttrGetRefoldMat(&attribute, &refold);
  if (!status) status = TWSMFABAttrGetTmat(&attribute, &stored);
  if (status) return Trace(status, "TWTransformSheetmetalAttributesOnFace");
  QZ_TRANSF_sf_t sf{};
  status = QZ_TRANSF_ask(transform, &sf);
  if (status) return Trace(status, "TWTransformSheetmetalAttributesOnFace");
  TWTmat kernel{};
  // The stored transform is a TWTmat, so the kernel's matrix is converted before the two can be
  // multiplied. Matrix products depend on order, so the operands below must not be swapped.
  status = TWSMMakeTransformFromKernelMatrix(&sf.matrix[0][0], &kernel);
  if (status) return Trace(status, "TWTransformSheetmetalAttributesOnFace");
  // The face moved after it was folded: its fold transform is followed by the move.
  const TWTmat grown = TWMathTmatProduct(stored, kernel);
  status = TWSMFABAttrSetTmat(&attribute, &grown, 1);
  return Trace(status, "TWTransformSheetmetalAttributesOnFace");
}

// Applies one transform to all faces of a sheet-metal body, for a body moved as a whole. Any other
// body, or one whose kind cannot be told, returns 0 untouched. The first failing face ends the
// loop, with earlier faces already updated.
int TWTransformSheetmetalAttributes(int body, int transform) {
  int flag = 0;
  if (!TWSMIsSheetMetalPart(body, &flag) || !flag) return 0;
  TWKernelArray<QZ_tag_t> faces;
  int status = QZ_BODY_ask_faces(body, faces.count_out(), faces.out());
  if (status) return Trace(status, "TWTransformSheetmetalAttributes");
  for (QZ_tag_t face : faces)
    if ((status = TWTransformSheetmetalAttributesOnFace(face, transform)) != 0) return status;
  return 0;
}

// Returns 1 when an entry was removed, and 0 when there was none or the map is null.
int TWEraseFaceFromTransformMap(TWFaceTransformMap *map, int face) {
  return map ? static_cast<int>(map->erase(face)) : 0;
}

int TWEraseFaceFromValueMap(TWFaceValueMap *map, int face) { return map ? static_cast<int>(map->erase(face)) : 0; }

// False can also mean that a query failed: the scan stops at that face, and later faces are not
// looked at.
bool HavePeriodicFaces(const TAG_LIST &faces) {
  for (int f : faces.to_vector()) {
    QZ_class_t klass = 0;
    // Lists may mix bodies with faces, and the periodicity query is meant for faces, so bodies are
    // passed over.
    if (QZ_ENTITY_ask_class(f, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_body) continue;
    int u = 0, v = 0;
    if (const int status = QZ_FACE_is_periodic(f, &u, &v)) {
      Trace(status, "HavePeriodicFaces");
      return false;
    }
    if (u == QZ_PARAM_periodic_yes_c || v == QZ_PARAM_periodic_yes_c) return true;
  }
  return false;
}

// Neighbours include faces that touch only at a corner: in a 3 by 3 grid of faces the middle one
// has 8, of which 4 meet it just at a vertex. Results are added to what out already holds, and
// only after all queries have succeeded, so a failure leaves out unchanged.
int TWCollectNeighbourFaces(const TAG_LIST &faces, TAG_LIST *out) {
  if (!out) return TW_E_INVALIDARG;
  const std::vector<int> given = faces.to_vector();
  std::vector<int> found;
  for (int f : given) {
    TAG_LIST around, vertices;
    if (!query_topology(f, TWFaceClass, &around) || !query_topology(f, TWVertexClass, &vertices)) return TW_E_FAIL;
    for (int n : around.to_vector()) AddUnique(&found, n);
    // Going through the vertices brings in the corner neighbours. It also finds the given faces
    // themselves, which the last loop filters out.
    for (int v : vertices.to_vector()) {
      TAG_LIST atVertex;
      if (!query_topology(v, TWFaceClass, &atVertex)) return TW_E_FAIL;
      for (int n : atVertex.to_vector()) AddUnique(&found, n);
    }
  }
  for (int n : found)
    if (!Holds(given, n)) out->add(n);
  return 0;
}

// Overwrites the tags in place, so a caller that still needs them must keep a copy. An entry the
// kernel cannot identify becomes 0, and a null array is ignored.
void TWTagsToIdentifiers(int count, int *tags) {
  for (int i = 0; tags && i < count; ++i) {
    int identifier = 0;
    tags[i] = QZ_ENTITY_ask_identifier(tags[i], &identifier) == QZ_ERROR_no_errors ? identifier : 0;
  }
}

int TWGetTempSurfDataAttributeDef() { return TWGetTempSurfDataAttdef(); }

// Answers 1 for an edge whose topology is closed or a ring; a failed query answers 0, the same as
// an ordinary edge.
int TWIsEdgeType3651Or3652(int edge) {
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(edge, &type) != QZ_ERROR_no_errors) return 0;
  return type.topology == QZ_EDGE_closed_c || type.topology == QZ_EDGE_ring_c ? 1 : 0;
}

// One version byte is followed by five bytes per id: its kind, then the id with its lowest byte
// first. A first list holding just 258 gives 1, 2, 2, 1, 0, 0, because 258 is 1 * 256 + 2. The
// byte order is fixed by the shifts, not by the machine.
std::vector<unsigned char> TWFaceTokenBindBytes(const std::vector<int> &first, const std::vector<int> &second) {
  std::vector<unsigned char> bytes{kFaceTokenVersion};
  const auto append = [&](unsigned char kind, int id) {
    bytes.push_back(kind);
    // Shifting an unsigned copy keeps negative ids well defined: -1 becomes four bytes of 255.
    const auto u = static_cast<std::uint32_t>(id);
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xff));
  };
  for (int id : first) append(kFaceTokenFirstKind, id);
  for (int id : second) append(kFaceTokenSecondKind, id);
  return bytes;
}

int TWRegisterFaceTokenBindData(int owner, int entity, int featureId, const std::vector<int> &first,
                                const std::vector<int> &second, const char *bindFunction, bool prepare) {
  // Two empty lists would leave a record of nothing but the version byte, so they are refused.
  if (first.empty() && second.empty()) return TW_E_FAIL;
  const std::vector<unsigned char> bytes = TWFaceTokenBindBytes(first, second);
  // Preparing the entity is best effort: its result is dropped and the attribute is tried in any
  // case.
  if (prepare) (void)KrMMNKRPrepareEntity(entity, 1);
  static constexpr unsigned char kNoIdentifier[16] = {};
  const int r = KrMMNKRCreateUnknownEntityAttribute(owner, entity, bindFunction, kNoIdentifier, featureId,
                                                    static_cast<int>(bytes.size()), bytes.data(), 1, 0);
  // Callers see one failure code; the particular negative result is not passed on.
  return r < 0 ? TW_E_FAIL : 0;
}

// Writes the faces as sheet bodies to a temporary file. Since it returns nothing and failures go
// only to the error hook, a dump that fails does not change the outcome of the move.
void TW_MOVE_DumpBodyFromFaces(const char *label, const char *name, const TAG_LIST &faces) {
  if (TWGetDebugSwitchValue(kTWMoveDumpSwitch) == 0) return;
  const std::vector<int> tags = faces.to_vector();
  if (tags.empty()) return;
  // The underscore is added even for an empty label, so the name handed on for InputList is
  // _InputList.
  const std::string file =
      TWMakeSafeDebugFileName((std::string(label ? label : "") + "_" + (name ? name : "")).c_str(),
                              kTWOsMaxTempFileNameLength);
  char path[260];
  if (file.empty() || !TWBuildTempPath(file.c_str(), path, sizeof path)) return;
  const std::vector<QZ_tag_t> copies(tags.begin(), tags.end());
  const QZ_FACE_make_sheet_bodies_o_t options{.o_t_version = 2};
  TWKernelArray<QZ_tag_t> sheets;
  int n = 0;
  int status = QZ_FACE_make_sheet_bodies(static_cast<int>(copies.size()), copies.data(), &options, &n, sheets.out());
  if (!status) {
    QZ_PART_transmit_o_t transmit;
    TWInitReportTransmitOptions(&transmit);
    status = QZ_PART_transmit(n, sheets.get(), path, &transmit);
    // The sheets are deleted whether or not the transmit worked, so a failed write leaves no stray
    // bodies in the session.
    if (n > 0) (void)QZ_ENTITY_delete(n, sheets.get());  // the copies were only for the file
  }
  Trace(status, "TW_MOVE_DumpBodyFromFaces");
}

// Writes as text which change record each face was given, then the type of each record and the
// tolerance. It tests no debug switch, so it writes whenever it is called. Null arrays are allowed
// and leave their section empty.
int TW_MOVE_DumpFaceChangeMapping(int count, const int *faces, const int *indices, int records,
                                  const QZ_FACE_change_2_t *changes, double tolerance, const char *name) {
  const std::string file = TWMakeSafeDebugFileName(name ? name : "", kTWOsMaxTempFileNameLength);
  char path[260];
  if (file.empty() || !TWBuildTempPath(file.c_str(), path, sizeof path)) return TW_E_FAIL;
  std::FILE *out = std::fopen(path, "w");
  if (!out) return TW_E_FAIL;
  std::fprintf(out, "Face To Operation Mapping Information : \n");
  for (int i = 0; faces && indices && i < count; ++i) {
    QZ_tag_t body = 0;
    int faceId = 0, bodyId = 0;
    (void)QZ_FACE_ask_body(faces[i], &body);  // unreadable ones are written as 0
    (void)QZ_ENTITY_ask_identifier(faces[i], &faceId);
    if (body) (void)QZ_ENTITY_ask_identifier(body, &bodyId);
    std::fprintf(out, "Face Tag [%d], Body Tag [%d] Face Id [%d] Body Id [%d], Mapping [%d]\n", faces[i], body, faceId,
                 bodyId, indices[i]);
  }
  std::fprintf(out, "\n\n");
  std::fprintf(out, "Operations : \n");
  for (int i = 0; changes && i < records; ++i) std::fprintf(out, "Operation # [%d] : [%d] \n", i, changes[i].type);
  std::fprintf(out, "Tolerance : %.16f", tolerance);
  // Buffered text may reach the disk only on closing, so the result of fclose decides between
  // success and failure.
  return std::fclose(out) == 0 ? 0 : TW_E_FAIL;
}
