#include "unfold/bend_face_keep.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "kernelaccess/entity_class.h"
#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"

bool TWSMKeepLayerFaceEdgeAtClosedCorner(int edge) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out()) || faces.count() != 2) return false;
  for (int i = 0; i < 2; ++i) {
    int role = 0;
    if (TWSMHasSMLayerFaceAttribute(faces[i], nullptr) && !TWSMHasSMLayerFaceAttribute(faces[1 - i], nullptr) &&
        TWSMHasCloseCornerAttribute(faces[1 - i], &role))
      return true;
  }
  return false;
}

int TWSMCurrentBendFace(int body, int bend, const TWSMID &id) {
  if (TWEntityExists(bend)) return bend;
  TAG_LIST found;
  return TWSMConvertIDtoFace(body, id, &found) && found.valid_count() ? found.to_vector().front() : 0;
}
