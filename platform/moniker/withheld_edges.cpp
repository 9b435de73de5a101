/*
 * Marks edges as withheld by an attribute without fields. Setting the mark finds or makes the
 * definition, while asking only looks it up, so a query does not create it.
 */
#include "moniker/withheld_edges.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;

// An empty attribute; its presence is the mark, and it follows the edge through the kernel's
// roll-back like every name.
int WithheldDef() { return TWFindOrCreateAttributeDef("Tinsmith/WithheldEdge", QZ_ATTDEF_class_01_c, 0, nullptr); }

bool IsEdge(int edge) {
  QZ_class_t k = 0;
  return edge && QZ_ENTITY_ask_class(edge, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_edge;
}

}  // namespace

int KrMMNKRIsEdgeWithheld(int edge) {
  if (!IsEdge(edge)) return 0;
  QZ_tag_t def = 0;
  // Without a definition there is no mark to find, so the answer is 0, as it is when a query
  // fails.
  if (QZ_ATTDEF_find("Tinsmith/WithheldEdge", &def) != QZ_ERROR_no_errors || !def) return 0;
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  if (QZ_ENTITY_ask_attribs(edge, def, &n, &attribs) != QZ_ERROR_no_errors) return 0;
  QZ_MEMORY_free(attribs);
  return n > 0 ? 1 : 0;
}

int KrMMNKRSetEdgeWithheld(int edge, int on) {
  const int def = WithheldDef();
  if (!IsEdge(edge) || !def) return kFailed;
  int n = 0;
  // Both directions delete first: clearing needs no more than this, and marking an edge twice
  // still leaves one attribute.
  if (QZ_ENTITY_delete_attribs(edge, def, &n) != QZ_ERROR_no_errors) return kFailed;
  if (!on) return 0;
  QZ_tag_t attrib = 0;
  return QZ_ATTRIB_create_empty(edge, def, &attrib) == QZ_ERROR_no_errors ? 0 : kFailed;
}
