/*
 * Keeps the stationary mark as an attribute without fields, so its presence on the edge is the
 * whole information, and applies a body move to the transforms stored in the face and bend
 * attributes. The mark functions share one definition, which is looked up by name on each call.
 */
#include "moniker/rebend_marks.h"

#include <qz/qz.h>

#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "taglist/tag_list.h"

namespace {

// The mark follows the edge through cuts, moves and unions like every persistent attribute.
int StationaryEdgeDef() {
  return TWFindOrCreateAttributeDef("Tinsmith/SMRebendStationaryEdge", QZ_ATTDEF_class_01_c, 0, nullptr);
}

// A true result with *attribute 0 means the edge was asked and has no mark; false means the
// definition or the query failed. The put function needs that difference to know when it may
// create.
int FirstMark(int edge, int *attribute) {
  const int def = StationaryEdgeDef();
  *attribute = 0;
  return def && QZ_ENTITY_ask_first_attrib(edge, def, attribute) == QZ_ERROR_no_errors;
}

}  // namespace

int TWSMPutRebendStationaryEdgeAttribute(int edge) {
  int attribute = 0;
  if (!FirstMark(edge, &attribute)) return 0;
  if (attribute) return 1;
  return QZ_ATTRIB_create_empty(edge, StationaryEdgeDef(), &attribute) == QZ_ERROR_no_errors;
}

int TWSMHasRebendStationaryEdgeAttribute(int edge) {
  int attribute = 0;
  return FirstMark(edge, &attribute) && attribute != 0;
}

int TWSMDeleteRebendStationaryEdgeAttribute(int edge) {
  const int def = StationaryEdgeDef();
  int n = 0;
  return def && QZ_ENTITY_delete_attribs(edge, def, &n) == QZ_ERROR_no_errors;
}

// Attributes are rewritten one by one, so a 0 result can leave the earlier ones already moved.
int TWSMApplyTmatOnEntireModel(int body, TWTmat move) {
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(body, 0, &faceAttributes, &bendAttributes)) return 0;
  for (TAG_LIST *list : {&faceAttributes, &bendAttributes})
    for (int attribute : list->to_vector()) {
      TWTmat tmat;
      if (TWSMFABAttrGetTmat(&attribute, &tmat) != 0) return 0;
      const TWTmat moved = TWMathTmatProduct(tmat, move);
      if (TWSMFABAttrSetTmat(&attribute, &moved, 1) != 0) return 0;
    }
  return 1;
}
