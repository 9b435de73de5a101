/*
 * Turns the flat strip faces of a new bend into bend faces and keeps the sheet-metal ids of both
 * layers in step. Faces are found by their markers, split by layer, and their source ids are
 * entered with fresh pairs in two arrays, one for the strips and one for the base side. The
 * placement step then reads each strip's face attribute, swaps it for a bend attribute and looks
 * its new ids up in those arrays. On request, the base-side faces are renumbered last and
 * neighbouring unfolded bends are pointed at the new ids. Nothing is undone on failure, so faces
 * handled before an error stay changed.
 */
#include "flange/new_bend_attributes.h"
#include "math/tolerances.h"

#include <cmath>

#include "base/common.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/marker_attributes.h"

namespace {

constexpr int kStripMarker = 10303;
constexpr int kBaseSideMarker = 10302;
// The cast makes this a negative int, so a caller testing for a status below zero catches it too.
constexpr int kNoStripFaces = static_cast<int>(0x807B0060u);
constexpr int kUnfoldMode = 73;
constexpr int kReexamineBendMarker = 10311;

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// Linear scan that returns the first match. A null array counts as empty, which lets callers pass
// no shared array.
int FindBy(const TWSMOrigIdMapArray *array, TWSMID id, bool layerOne) {
  if (!array) return -1;
  for (int i = 0; i < array->size; ++i)
    if (SameId(layerOne ? array->data[i].layerOneSource : array->data[i].layerTwoSource, id)) return i;
  return -1;
}

}  // namespace

// This overload hides the base class's Add, so code that appends a whole entry has to name the
// base class explicitly.
int TWSMOrigIdMapArray::Add(int a0, int a1, int b0, int b1, int c0, int c1, int d0, int d1) {
  return TWGrowableArray<TWSMOrigIdMapEntry>::Add(
      TWSMOrigIdMapEntry{TWSMID{a0, a1}, TWSMID{b0, b1}, TWSMID{c0, c1}, TWSMID{d0, d1}});
}

int FindLayerOneOrigID(const TWSMOrigIdMapArray *array, TWSMID id) { return FindBy(array, id, true); }
int FindLayerTwoOrigID(const TWSMOrigIdMapArray *array, TWSMID id) { return FindBy(array, id, false); }

// The key is the layer-one source id for faces of both layers, so the two faces of a pair, and
// several pieces split from one face, end up in one entry. For example, a layer-1 face with id 7
// and other id 8 files sources 7 and 8; the layer-2 face with id 8 and other id 7 gives the same
// key 7 and adds nothing. The ids array must not be null, while shared may be.
int AssignNewBendIds(const TAG_LIST &faces, TAG_LIST *layerOne, TAG_LIST *layerTwo, TWSMOrigIdMapArray *ids,
                     TWSMOrigIdMapArray *shared) {
  for (int face : faces.to_vector()) {
    int layer = 0;
    TWSMID id{}, other{};
    int status = TWSMGetSMLayer(face, &layer);
    if (status == 0) status = TWSMGetSMID(face, &id);
    if (status == 0) status = TWSMGetOtherLayerSMID(face, &other);
    // A positive status also means the face could not be read, so it is turned into a failure
    // rather than passed on as success.
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
    if (layer != 1 && layer != 2) return TW_E_FAIL;
    const bool one = layer == 1;
    (one ? layerOne : layerTwo)->add(face);
    const TWSMID oneSource = one ? id : other, twoSource = one ? other : id;
    if (FindBy(ids, oneSource, true) >= 0) continue;
    TWSMOrigIdMapEntry entry{oneSource, {}, twoSource, {}};
    const int known = FindBy(shared, oneSource, true);
    if (known >= 0) {
      entry.layerOneNew = shared->data[known].layerOneNew;
      entry.layerTwoNew = shared->data[known].layerTwoNew;
    } else {
      if (!TWGetNewSMID(&entry.layerOneNew) || !TWGetNewSMID(&entry.layerTwoNew)) return TW_E_FAIL;
      if (shared) shared->TWGrowableArray<TWSMOrigIdMapEntry>::Add(entry);
    }
    ids->TWGrowableArray<TWSMOrigIdMapEntry>::Add(entry);
  }
  return TW_OK;
}

// Only repacks the numbers by name. The four are all doubles, so swapping two in a call compiles
// without complaint.
int TWSMPlaceBendAttributesOnNewBendFaces(int body, double radius, double bendAngle, double neutralFactor,
                                          double thickness, int innerLayer, int bendMode, const TWTmat &fold,
                                          TAG_LIST *layerOneFaces, TAG_LIST *layerTwoFaces, int updateBaseSide,
                                          TWSMOrigIdMapArray *stripIds, TWSMOrigIdMapArray *baseIds) {
  const TWSMBendNumbers bend{.radius = radius, .thickness = thickness, .neutralFactor = neutralFactor, .angle = bendAngle};
  return TWSMPlaceBendAttributesOnNewBendFaces(body, bend, innerLayer, bendMode, fold, layerOneFaces, layerTwoFaces,
                                               updateBaseSide, stripIds, baseIds);
}

int TWSMPlaceBendAttributesOnNewBendFaces(int body, const TWSMBendNumbers &numbers, int innerLayer, int bendMode,
                                          const TWTmat &fold, TAG_LIST *layerOneFaces, TAG_LIST *layerTwoFaces,
                                          int updateBaseSide, TWSMOrigIdMapArray *stripIds,
                                          TWSMOrigIdMapArray *baseIds) {
  const double radius = numbers.radius, thickness = numbers.thickness, bendAngle = numbers.angle;
  if (!layerOneFaces || !layerTwoFaces) return TW_E_INVALIDARG;
  layerOneFaces->purge();
  layerTwoFaces->purge();
  TWSMOrigIdMapArray localStrip, localBase;
  if (!stripIds) stripIds = &localStrip;
  if (!baseIds) baseIds = &localBase;
  TAG_LIST strips;
  if (KrMSMFindAttributeWithThisId(body, kStripMarker, &strips) != 0) return TW_E_FAIL;
  if (strips.valid_count() == 0) return kNoStripFaces;
  // Emptied so that entries from an earlier call cannot match. Without strip faces the function
  // has already returned, and the caller's arrays keep their contents.
  stripIds->FreeData();
  int status = AssignNewBendIds(strips, layerOneFaces, layerTwoFaces, stripIds, nullptr);
  if (status != 0) return status;
  TAG_LIST baseSide, baseOne, baseTwo;
  if (KrMSMFindAttributeWithThisId(body, kBaseSideMarker, &baseSide) != 0) return TW_E_FAIL;
  baseIds->FreeData();
  // No shared array is passed, so a strip and a base-side face with the same source id get
  // different new ids. This runs even without updateBaseSide, so baseIds is filled although no
  // base face is renumbered.
  status = AssignNewBendIds(baseSide, &baseOne, &baseTwo, baseIds, nullptr);
  if (status != 0) return status;

  int angleFlags = 0;
  // The test above comes first, so an angle even slightly over pi gets 0x40, and 0x20 is left for
  // pi itself and values just below it.
  if (bendAngle > M_PI) angleFlags = 0x40;
  else if (std::fabs(M_PI - bendAngle) < tw::kParallelTolerance) angleFlags = 0x20;
  // Inverted before the first attribute is touched, so a fold without an inverse fails with the
  // faces' attributes still intact.
  TWTmat foldInverse;
  if (TWMathTmatInverse(fold, &foldInverse) != 0) return TW_E_FAIL;

  for (const bool one : {true, false}) {
    for (int face : (one ? layerOneFaces : layerTwoFaces)->to_vector()) {
      int faceAttribute = 0;
      if (!TWSMHasSMFaceAttribute(face, &faceAttribute)) return TW_E_FAIL;
      TWSMID oldId{}, oldOther{};
      int layer = 0, props = 0, type = 0;
      TWTmat oldTmat, refold;
      if (TWSMGetDataFromFaceAttr(faceAttribute, &oldId, &oldOther, &layer, &props, &oldTmat, &refold, &type) != 0)
        return TW_E_FAIL;
      // The old ids, layer and transform must be read before this point, because the bend
      // attribute is filled from them after the face attribute is gone.
      if (!TWSMDeleteSMFABAttribute(face)) return TW_E_FAIL;
      int bend = 0;
      const PartOutcome placed = TWSMPlaceSMBendAttribute(face, &bend);
      if (!placed.Success()) return placed.GetStatus();
      // True when the face lies on the inner layer. With innerLayer 2, a layer-1 face gives false
      // == true, so outer, and a layer-2 face gives false == false, so inner.
      const bool inner = (innerLayer == 1) == one;
      int bendProps = (inner ? TWSMFABPropInner : TWSMFABPropOuter) | angleFlags;
      if (bendMode == kUnfoldMode) bendProps |= TWSMFABPropUnfolded;
      const int index = one ? FindLayerOneOrigID(stripIds, oldId) : FindLayerTwoOrigID(stripIds, oldId);
      if (index < 0) return TW_E_FAIL;
      const TWSMOrigIdMapEntry &e = stripIds->data[index];
      const TWSMID newId = one ? e.layerOneNew : e.layerTwoNew, newOther = one ? e.layerTwoNew : e.layerOneNew;
      // Face2Id names the moved side: by its fresh id once the base side is renumbered.
      TWSMID face2 = oldOther;
      // The strip's old id must also be a source id in baseIds, otherwise the call fails. Say
      // sources 7 and 8 became 20 and 21 for the strip and 22 and 23 for the base side: the
      // layer-1 strip gets id 20, other id 21, Face1Id 7 and Face2Id 22, or Face2Id 8 without
      // updateBaseSide.
      if (updateBaseSide) {
        const int base = one ? FindLayerOneOrigID(baseIds, oldId) : FindLayerTwoOrigID(baseIds, oldId);
        if (base < 0) return TW_E_FAIL;
        face2 = one ? baseIds->data[base].layerOneNew : baseIds->data[base].layerTwoNew;
      }
      TWTmat oldInverse;
      if (TWMathTmatInverse(oldTmat, &oldInverse) != 0) return TW_E_FAIL;
      // With an identity old transform this reduces to the inverse fold alone.
      const TWTmat tmat = TWMathTmatProduct(TWMathTmatProduct(oldInverse, foldInverse), oldTmat);
      // The chain stops at the first setter that fails. With radius 2 and thickness 1 the inner
      // face gets 2 and the outer face 3.
      bool ok = TWSMFABAttrSetLayer(&bend, layer, 1) == 0 && TWSMFABAttrSetProps(&bend, bendProps, 1) == 0 &&
                TWSMFABAttrSetRadius(&bend, inner ? radius : radius + thickness, 1) == 0 &&
                TWSMFABAttrSetNF(&bend, numbers.neutralFactor, 1) == 0 && TWSMFABAttrSetId(&bend, &newId, 1) == 0 &&
                TWSMFABAttrSetOtherId(&bend, &newOther, 1) == 0 && TWSMFABAttrSetFace1Id(&bend, &oldId, 1) == 0 &&
                TWSMFABAttrSetFace2Id(&bend, &face2, 1) == 0 && TWSMFABAttrSetTmat(&bend, &tmat, 1) == 0;
      // An included angle of 120 degrees is stored as a sweep of 60 degrees. Above pi the
      // difference would be negative, so no angle is set and the 0x40 flag marks the case.
      if (ok && bendAngle <= M_PI) ok = TWSMFABAttrSetBendAngle(&bend, M_PI - bendAngle, 1) == 0;
      if (!ok) return TW_E_FAIL;
    }
  }
  return updateBaseSide ? UpdateIdsOfBaseSideFaces(baseOne, baseTwo, baseIds, 0) : TW_OK;
}

// Each face must carry one of the three attribute kinds and have its id as a source in the array;
// a missing entry is an error, not a skip. The old id is read before it is overwritten because the
// relinking step still needs it to recognise references.
int UpdateIdsOfBaseSideFaces(const TAG_LIST &layerOne, const TAG_LIST &layerTwo, const TWSMOrigIdMapArray *ids,
                             int markBends) {
  for (const bool one : {true, false}) {
    for (int face : (one ? layerOne : layerTwo).to_vector()) {
      int attribute = 0;
      if (!TWSMHasSMFaceAttribute(face, &attribute) && !TWSMHasSMBendAttribute(face, &attribute) &&
          !TWSMHasSMDeformBendAttribute(face, &attribute))
        return TW_E_FAIL;
      TWSMID oldId{};
      if (TWSMFABAttrGetId(&attribute, &oldId) != 0) return TW_E_FAIL;
      const int index = FindBy(ids, oldId, one);
      if (index < 0) return TW_E_FAIL;
      const TWSMOrigIdMapEntry &e = ids->data[index];
      const TWSMID newId = one ? e.layerOneNew : e.layerTwoNew, newOther = one ? e.layerTwoNew : e.layerOneNew;
      if (TWSMFABAttrSetId(&attribute, &newId, 1) != 0 || TWSMFABAttrSetOtherId(&attribute, &newOther, 1) != 0)
        return TW_E_FAIL;
      // Neighbouring bends are relinked from layer-1 faces alone; layer-2 faces just get their own
      // two ids.
      if (one) {
        const int status = RelinkAdjacentBendFaceIds(face, oldId, newId, markBends);
        if (status != 0) return status;
      }
    }
  }
  return TW_OK;
}

int RelinkAdjacentBendFaceIds(int face, TWSMID oldId, TWSMID newId, int markBends) {
  TAG_LIST adjacent;
  if (!query_topology(face, 5004, &adjacent)) return TW_E_FAIL;
  for (int other : adjacent.to_vector()) {
    int bend = 0;
    // Strip faces are passed over because their Face1Id deliberately holds the old id. In the
    // example above, an unfolded layer-1 strip would otherwise have its Face1Id changed from 7 to
    // 22, the same as its Face2Id.
    if (!TWSMHasSMBendAttribute(other, &bend) || KrMSMHasAttributeValue(other, kStripMarker) == 1) continue;
    // Marked before the unfolded test, so folded bends receive the marker as well although their
    // ids stay as they are.
    if (markBends && KrMSMPutAttribute(other, kReexamineBendMarker) != 0) return TW_E_FAIL;
    int unfolded = 0;
    if (TWSMIsBendUnfolded(other, &unfolded) < 0) return TW_E_FAIL;
    if (!unfolded) continue;
    TWSMID face1{}, face2{};
    if (TWSMFABAttrGetFace1Id(&bend, &face1) != 0 || TWSMFABAttrGetFace2Id(&bend, &face2) != 0) return TW_E_FAIL;
    // At most one reference changes, with Face1Id tried first. A bend that refers to the old id in
    // neither place is left alone and counts as success.
    const int status = SameId(face1, oldId)   ? TWSMFABAttrSetFace1Id(&bend, &newId, 1)
                       : SameId(face2, oldId) ? TWSMFABAttrSetFace2Id(&bend, &newId, 1)
                                              : 0;
    if (status != 0) return TW_E_FAIL;
  }
  return TW_OK;
}
