/*
 * Finishes the bookkeeping on a body after a flange has been joined to it: the new bend's faces
 * receive their bend attributes, and surplus FAB attributes are removed from the base faces and
 * their other-layer faces. Faces are found through the markers left on them, so these functions
 * need those markers still in place. Placing the bend attributes may first edit the topology,
 * while the two body-wide clean-ups only delete attributes.
 */
#include "contourflange/flange_bend_attributes.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

constexpr int kNoDefinition = 919;

// Yields the first nonzero tag carrying the marker; a failed lookup and an empty result both give
// false, and the output is then left untouched.
bool FirstMarked(int body, int marker, int *face) {
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(body, marker, &found) != TW_OK) return false;
  for (int f : found.to_vector())
    if (f) {
      *face = f;
      return true;
    }
  return false;
}

// The list search returns a position, so 0 is a hit and only a negative value means absent.
bool Touches(const TAG_LIST &neighbours, int face) { return neighbours.find(face) >= 0; }

// The faces of the new bend: the flange's own bends carry the same markers, so the outer face is
// the one beside the base face and the inner face the one across the bend's ends from it (the
// first marked faces when none is).
bool NewBendFaces(int body, int base, int *inner, int *outer) {
  TAG_LIST outers, inners;
  if (KrMSMFindAttributeWithThisId(body, kTWSMFillLayerMarker2, &outers) != TW_OK ||
      KrMSMFindAttributeWithThisId(body, kTWSMFillLayerMarker1, &inners) != TW_OK)
    return false;
  // Bends of earlier flanges of a chain keep their markers until the feature ends; they have
  // their attributes already.
  std::vector<int> o, i;
  for (int f : outers.to_vector())
    if (f && !TWSMHasSMBendAttribute(f, nullptr)) o.push_back(f);
  for (int f : inners.to_vector())
    if (f && !TWSMHasSMBendAttribute(f, nullptr)) i.push_back(f);
  if (o.empty() || i.empty()) return false;
  *outer = o.front();
  for (int f : o)
    if (f && TWSMIsFaceOfEntity(f, base)) {
      *outer = f;
      break;
    }
  *inner = i.front();
  // Inner and outer face need not share an edge, so they are paired through a common neighbour: an
  // inner candidate qualifies when it borders one of the faces around the outer one.
  TAG_LIST ends;
  if (!query_topology(*outer, TWFaceClass, &ends)) return false;
  for (int f : i) {
    bool across = false;
    for (int e : ends.to_vector()) across = across || (e && TWSMIsFaceOfEntity(e, f));
    if (f && across) {
      *inner = f;
      break;
    }
  }
  return true;
}

// The FAB attributes of the entity; false when they cannot be listed.
bool Attributes(int entity, std::vector<QZ_tag_t> *out) {
  const int def = TWGetSMFABAttributeDef();
  if (!def) return false;
  int n = 0;
  TWKernelArray<QZ_tag_t> attribs;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, attribs.out()) != QZ_ERROR_no_errors) return false;
  // Copied out so that callers can delete attributes while walking their own list.
  out->assign(attribs.get(), attribs.get() + n);
  return true;
}

// The base faces (marked 10011) and the other-layer faces of the first; false on a failure.
bool BaseFaces(int body, std::vector<int> *bases, std::vector<int> *others) {
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(body, kTWSMBendBaseFaceMarker, &found) != TW_OK) return false;
  for (int f : found.to_vector())
    if (f) bases->push_back(f);
  // A body without base faces counts as success with both lists empty, so the callers then change
  // nothing.
  if (bases->empty()) return true;
  TAG_LIST twins;
  if (!TWSMGetOtherLayerFaces(bases->front(), &twins).Success()) return false;
  for (int f : twins.to_vector())
    if (f) others->push_back(f);
  return true;
}

}  // namespace

// Takes the bend angle as the supplement of the one passed in: an argument of pi/3 is recorded as
// 2*pi/3. All four faces must be found before anything is changed.
int TWSMPlaceContourFlangeBendAttributes(double bendAngle, TWTmat *tmat, int foldBack, double neutralFactor,
                                         int body) {
  const double angle = tw::kPi - bendAngle;
  int f11 = 0, f12 = 0, f20 = 0, f21 = 0;
  if (!FirstMarked(body, kTWSMBendBaseFaceMarker, &f11) || !FirstMarked(body, kTWSMBendCapFaceMarker, &f12) ||
      !NewBendFaces(body, f11, &f20, &f21))
    return TW_E_FAIL;
  double radius = 0;
  // An inner face that yields no cylinder radius ends the work here, before the topology is edited
  // below.
  if (TWSMGetCylinderFaceRadius(f20, &radius) != TW_OK) return TW_E_FAIL;
  TAG_LIST neighbours;
  if (!query_topology(f21, TWFaceClass, &neighbours)) return TW_E_FAIL;
  const bool touches11 = Touches(neighbours, f11), touches12 = Touches(neighbours, f12);
  if (!(touches11 && touches12)) {
    // A sliver between the bend and the face it does not reach yet goes with its straight edge.
    const int missing = touches11 ? f12 : f11;
    // Only a neighbour that has a face attribute and also borders the missing face is treated as a
    // sliver, and only if it meets the bend along a straight edge. The walk uses the neighbours
    // gathered before any deletion.
    for (int m : neighbours.to_vector()) {
      if (!m || !TWSMHasSMFaceAttribute(m, nullptr) || !TWSMIsFaceOfEntity(m, missing)) continue;
      int edge = 0;
      if (const int st = TWSMFindCommonEdgeOfFaces(m, f21, &edge); st < 0) return st;
      if (!TWVYIsLinearEdge(edge)) continue;
      // The edge has a face on either side; the sense of the sliver's own fin tells the delete
      // which side is meant.
      int fin = 0;
      QZ_logical_t positive = QZ_LOGICAL_false;
      if (TWSMGetFinOfEdgeOnFace(edge, m, &fin) != TW_OK || !fin ||
          QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors ||
          QZ_EDGE_euler_delete_with_face(edge, positive) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
    }
  }
  int layer = 0;
  if (TWSMGetSMLayer(f11, &layer) < 0) return TW_E_FAIL;
  return TWSMPlaceSMBendAttributesOnBendPair(f11, f12, f21, f20, neutralFactor, tmat, angle, layer, foldBack);
}

// Deletes the attributes whose id differs, comparing both words. An entity with fewer than two is
// left as it is, even if its single id differs. With ids A, B, A and A requested, B goes and both
// A's stay. Failures may come back as raw kernel codes, so test the result against 0 rather than
// for a negative value.
int TWSMKeepFABAttributeWithId(int entity, TWSMID id) {
  if (!TWGetSMFABAttributeDef()) return kNoDefinition;
  std::vector<QZ_tag_t> attribs;
  if (!Attributes(entity, &attribs)) return TW_E_FAIL;
  if (attribs.size() < 2) return TW_OK;
  for (QZ_tag_t a : attribs) {
    int attribute = a;
    TWSMID own{};
    if (const int st = TWSMFABAttrGetId(&attribute, &own); st != 0) return st;
    if (own.word0 == id.word0 && own.word1 == id.word1) continue;
    if (const QZ_error_t err = QZ_ENTITY_delete(1, &a); err != QZ_ERROR_no_errors) return err;
  }
  return TW_OK;
}

// The two layers keep different ids: marked base faces keep the first, the faces opposite the
// first base face keep the second.
int TWSMKeepFABAttributesOnBaseFaces(int body, TWSMID layerId, TWSMID otherLayerId) {
  std::vector<int> bases, others;
  if (!BaseFaces(body, &bases, &others)) return TW_E_FAIL;
  for (int f : bases)
    if (TWSMKeepFABAttributeWithId(f, layerId) != 0) return TW_E_FAIL;
  for (int f : others)
    if (TWSMKeepFABAttributeWithId(f, otherLayerId) != 0) return TW_E_FAIL;
  return TW_OK;
}

// Removes repeats only, whatever the ids are: a face with ids 5, 7, 5 keeps the first 5 and the 7.
// The seen list starts afresh for each face, so the same id on two faces is no repeat.
int TWSMDeleteMultipleFABAttributesOnBaseFaces(int body) {
  std::vector<int> bases, others;
  if (!BaseFaces(body, &bases, &others)) return TW_E_FAIL;
  bases.insert(bases.end(), others.begin(), others.end());
  for (int f : bases) {
    std::vector<QZ_tag_t> attribs;
    if (!Attributes(f, &attribs)) return TW_E_FAIL;
    std::vector<TWSMID> seen;
    for (QZ_tag_t a : attribs) {
      int attribute = a;
      TWSMID id{};
      if (TWSMFABAttrGetId(&attribute, &id) != 0) return TW_E_FAIL;
      bool repeated = false;
      for (const TWSMID &s : seen) repeated = repeated || (s.word0 == id.word0 && s.word1 == id.word1);
      if (!repeated) {
        seen.push_back(id);
      } else if (QZ_ENTITY_delete(1, &a) != QZ_ERROR_no_errors) {
        return TW_E_FAIL;
      }
    }
  }
  return TW_OK;
}
