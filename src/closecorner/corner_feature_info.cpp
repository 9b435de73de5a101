// The close-corner feature information kept with a corner's edges in history-free mode: feature
// type, closure and treatment codes, version (integers) and gap, overlap ratio and diameter
// (doubles), one record per edge, replaced when written again; read back and deleted when the
// corner is taken out without history.
#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sync_data.h"
#include "sheetmetal/edge_face_geometry.h"

namespace {

// The feature type a two-bend corner's information carries.
constexpr int kTwoBendCornerInfoType = 54;

// Field 0 holds the integers and field 1 the doubles; the reads and writes below address the
// fields by these positions, so the order here has to stay in step with them.
int FeatureInfoDefinition() {
  static const int fields[] = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c};
  return TWFindOrCreateAttributeDef("Tinsmith/CloseCornerFeatureInfo", QZ_ATTDEF_class_01_c, 2, fields);
}

}  // namespace

// Looks for a record on the edge first and creates one only when there is none, so a second call
// overwrites the values in place.
int TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(int edge, int featureType, int closureCode, int treatmentCode,
                                                    unsigned version, double gap, double overlapRatio,
                                                    double diameter) {
  const int def = FeatureInfoDefinition();
  if (!def || !edge) return TW_E_FAIL;
  QZ_tag_t attrib = 0;
  if (QZ_ENTITY_ask_first_attrib(edge, def, &attrib)) return TW_E_FAIL;
  if (!attrib && QZ_ATTRIB_create_empty(edge, def, &attrib)) return TW_E_FAIL;
  // The position in each array is the only label a value has: the reader takes treatmentCode from
  // ints[2] and diameter from doubles[2], so a reordering has to be made in both functions.
  const int ints[4] = {featureType, closureCode, treatmentCode, static_cast<int>(version)};
  const double doubles[3] = {gap, overlapRatio, diameter};
  return QZ_ATTRIB_set_ints(attrib, 0, 4, ints) || QZ_ATTRIB_set_doubles(attrib, 1, 3, doubles) ? TW_E_FAIL : 0;
}

int TWSMSyncGetFeatureInfoFromCloseCornerAttributes(int edge, TWSMCornerFeatureInfo *info) {
  const int def = FeatureInfoDefinition();
  QZ_tag_t attrib = 0;
  // A missing definition, a null argument, a failed query and an edge without a record all give
  // the same 0, and info is then left as it was.
  if (!def || !edge || !info || QZ_ENTITY_ask_first_attrib(edge, def, &attrib) || !attrib) return 0;
  TWKernelArray<int> ints;
  TWKernelArray<double> doubles;
  int nInts = 0, nDoubles = 0;
  // Shorter arrays are refused before they are indexed; longer ones pass and their extra values
  // are ignored.
  if (QZ_ATTRIB_ask_ints(attrib, 0, &nInts, ints.out()) || nInts < 4 ||
      QZ_ATTRIB_ask_doubles(attrib, 1, &nDoubles, doubles.out()) || nDoubles < 3)
    return 0;
  *info = TWSMCornerFeatureInfo{.featureType = ints[0],
                                .closureCode = ints[1],
                                .treatmentCode = ints[2],
                                .version = static_cast<unsigned>(ints[3]),
                                .gap = doubles[0],
                                .overlapRatio = doubles[1],
                                .diameter = doubles[2]};
  return 1;
}

// The number deleted is not looked at, so an entity that held nothing also gives 0.
int TWSMSyncDeleteAllCloseCornerAttributes(int entity) {
  const int def = FeatureInfoDefinition();
  if (!def || !entity) return TW_E_FAIL;
  int deleted = 0;
  return QZ_ENTITY_delete_attribs(entity, def, &deleted) ? TW_E_FAIL : 0;
}

int TWSMSyncEnsureTwoBendCornerFeatureInfo(const TWSMGRLFaceSets &record, int closureCode, int treatmentCode,
                                           unsigned version, double gap, double overlapRatio, double diameter) {
  const TWSMFaceSet *all[] = {&record.FaceSet0, &record.FaceSet1, &record.FaceSet2,
                              &record.FaceSet3, &record.FaceSet4, &record.FaceSet5};
  // This pass finishes over all six sets before anything is written. One record on any edge is
  // enough to stop, and its values stay even where they differ from the arguments.
  for (const TWSMFaceSet *set : all)
    for (int face : *set)
      for (int e : TWTopologyOf(face, TWEdgeClass)) {
        TWSMCornerFeatureInfo held;
        if (TWSMSyncGetFeatureInfoFromCloseCornerAttributes(e, &held)) return 0;
      }
  for (const TWSMFaceSet *set : {&record.FaceSet0, &record.FaceSet1})
    for (int face : *set)
      for (int e : TWTopologyOf(face, TWEdgeClass)) {
        // Looks across the edge from the corner face; an edge with no second face, or whose second
        // face is in neither set 3 nor set 4, gets no record.
        const int across = TWSMGetOtherFaceOfEdge(e, face);
        if (!across || (!record.FaceSet3.count(across) && !record.FaceSet4.count(across))) continue;
        if (TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(e, kTwoBendCornerInfoType, closureCode, treatmentCode,
                                                            version, gap, overlapRatio, diameter))
          return TW_E_FAIL;
      }
  return 0;
}
