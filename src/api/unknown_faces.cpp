// The faces of a part that no sheet-metal feature explains, for the host's conversion to sheet
// metal: faces without the face or bend attribute that are not side faces (a side face meets a
// sheet-metal face and that face's twin on the other layer), and the straight edges where two
// sheet faces meet.
#include <vector>

#include "api/unknown_faces.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

bool IsSMFaceOrBend(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr);
}

// Whether the face meets, beside a sheet-metal neighbour, that neighbour's twin too. 0 or
// 0x80004005 with *side set.
int IsSideFace(int face, bool *side) {
  *side = false;
  TAG_LIST neighbours;
  if (!query_topology(face, TWFaceClass, &neighbours)) return TW_E_FAIL;
  for (int n : neighbours.to_vector()) {
    if (!IsSMFaceOrBend(n)) continue;
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(n, &twin) < 0) return TW_E_FAIL;
    if (!twin) continue;
    TWKernelArray<QZ_tag_t> common;
    int count = 0;
    if (QZ_FACE_find_edges_common(twin, face, &count, common.out()) == QZ_ERROR_no_errors && count > 0) {
      *side = true;
      return TW_OK;
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges) {
  if (!faces || !edges) return TW_E_FAIL;
  faces->purge();
  std::vector<int> bodyFaces, bodyEdges;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &bodyFaces)) return TW_E_FAIL;
  for (int f : bodyFaces) {
    if (IsSMFaceOrBend(f)) continue;
    bool side = false;
    if (IsSideFace(f, &side)) return TW_E_FAIL;
    if (!side) faces->add_no_check(f);
  }
  if (TWAskKernelList(QZ_BODY_ask_edges, body, &bodyEdges)) return TW_E_FAIL;
  for (int e : bodyEdges) {
    if (!TWVYIsLinearEdge(e)) continue;
    std::vector<int> edgeFaces;
    if (TWAskKernelList(QZ_EDGE_ask_faces, e, &edgeFaces)) return TW_E_FAIL;
    if (edgeFaces.size() == 2 && TWSMHasSMFaceAttribute(edgeFaces[0], nullptr) &&
        TWSMHasSMFaceAttribute(edgeFaces[1], nullptr))
      edges->add_no_check(e);
  }
  return TW_OK;
}
