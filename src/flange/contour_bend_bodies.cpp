#include "flange/contour_bend_bodies.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/marker_attributes.h"

namespace {

constexpr int kOuterLoop = 5412;

}  // namespace

int TWSMTagInnerLoopEdgesWithTempIndex(int face) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  int next = -1, status = TW_OK;
  for (int edge : edges.to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> fins;
    if (QZ_EDGE_ask_fins(edge, &n, fins.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    QZ_tag_t loop = 0;
    for (int i = 0; i < n && !loop; ++i) {
      QZ_tag_t l = 0, f = 0;
      if (QZ_FIN_ask_loop(fins[i], &l) != QZ_ERROR_no_errors || QZ_LOOP_ask_face(l, &f) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      if (f == face) loop = l;
    }
    int type = 0;
    if (!loop || QZ_LOOP_ask_type(loop, &type) != QZ_ERROR_no_errors) return status;
    if (type == kOuterLoop) continue;
    status = KrMSMPutAttribute(edge, next--);
    if (status != 0) return status;
  }
  return status;
}

bool TWSMGetNegativeTempSMIndex(int entity, int *value) {
  TAG_LIST attributes;
  if (!value || KrMSMGetAttributes(entity, &attributes) != 0) return false;
  for (int attribute : attributes.to_vector()) {
    int n = 0;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(attribute, 0, &n, ints.out()) != QZ_ERROR_no_errors || n < 1) return false;
    if (ints[0] < 0) {
      *value = ints[0];
      return true;
    }
  }
  return false;
}

int TWSMFindEdgeWithTempIndex(int face, int index, int *edge) {
  TAG_LIST edges;
  if (!edge || !query_topology(face, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    int value = 0;
    if (TWSMGetNegativeTempSMIndex(e, &value) && value == index) {
      *edge = e;
      break;
    }
  }
  return 1;
}

int KrMSMFirstAttributeEquals(int entity, int value) { return KrMSMHasAttributeValue(entity, value) == 1 ? 1 : 0; }
