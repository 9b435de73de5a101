/*
 * Tries the old tag before searching by id; when several faces carry the id, the first in the list
 * is returned.
 */
#include "unfold/bend_face_keep.h"

#include <qz/qz.h>

#include "kernelaccess/entity_class.h"
#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"

int TWSMCurrentBendFace(int body, int bend, const TWSMID &id) {
  if (TWEntityExists(bend)) return bend;
  TAG_LIST found;
  return TWSMConvertIDtoFace(body, id, &found) && found.valid_count() ? found.to_vector().front() : 0;
}
