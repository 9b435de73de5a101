/*
 * Tests a face for one of the panel markers by asking the kernel for its attributes of that
 * marker's definition, and reduces an unfold status to its low word.
 */
#include "moniker/panel_markers.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

namespace {

int HasAttribute(int face, int def) {
  if (!def) return 0;
  int n = 0;
  int *attribs = nullptr;
  if (QZ_ENTITY_ask_attribs(face, def, &n, &attribs) != QZ_ERROR_no_errors) return 0;
  // Only the count is needed, so the array the kernel allocated is released at once.
  QZ_MEMORY_free(attribs);
  return n > 0 ? 1 : 0;
}

}  // namespace

int TWSMFaceHasPanelRectReliefAttribute(int face) { return HasAttribute(face, TWGetPanelRectReliefAttributeDef()); }
int TWSMFaceHasPanelCornerAttribute(int face) { return HasAttribute(face, TWGetPanelCornerAttributeDef()); }
int TWSMFaceHasPanelCornerDoglegAttribute(int face) {
  return HasAttribute(face, TWGetPanelCornerDoglegAttributeDef());
}

// A negative status also lands in 0 to 65535: -1 gives 65535.
int GetMappedUnfoldPartError(int status, int *error) {
  if (!error) return -1;
  *error = static_cast<int>(static_cast<unsigned>(status) & 0xFFFFu);
  return 0;
}
