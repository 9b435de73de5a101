#include "contourflange/flange_geometry_utils.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "moniker/fab_accessors.h"

int TWSMGetLayerFaceOfEdge(int edge) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2) return 0;
  const bool layer0 = TWSMHasSMLayerFaceAttribute(faces[0], nullptr) != 0;
  const bool layer1 = TWSMHasSMLayerFaceAttribute(faces[1], nullptr) != 0;
  if (layer0 == layer1) return 0;
  return layer0 ? faces[0] : faces[1];
}
