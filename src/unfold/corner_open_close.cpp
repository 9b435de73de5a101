#include "unfold/corner_open_close.h"

#include "unfold/bend_plug_markers.h"

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "closecorner/pending.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

bool HasRole(int face, int role) {
  int found = 0;
  return TWSMHasCloseCornerAttribute(face, &found) && found == role;
}

bool IsBend(int face, bool deformToo) {
  return TWSMHasSMBendAttribute(face, nullptr) || (deformToo && TWSMHasSMDeformBendAttribute(face, nullptr));
}

// The faces round the face, in the kernel's order; false when the query fails.
bool Around(int face, std::vector<int> *out) {
  TAG_LIST faces;
  if (!query_topology(face, TWFaceClass, &faces)) return false;
  *out = faces.to_vector();
  return true;
}

// One walk of the opener (closed corners, role 8) or the closer (opened corners, role 10): each
// marked face next to a bend of the work list has its corner handled; the bends reached across
// such faces join the list with their other-layer faces and form the next work list.
struct CornerWalk {
  int role;
  bool deformToo;
  bool again;  // repeat over the bends reached
  // The opposite face of the corner at f, 0 when there is none; false when a query fails.
  bool (*opposite)(int f, int *x, int *h);
  // Handles the corner at f with its opposite h (x the corner face between them).
  int (*handle)(int f, int h, int *x, const void *context);
  const void *context;
};

bool OppositeOfClosed(int f, int *x, int *h) {
  std::vector<int> around;
  if (!Around(f, &around)) return false;
  *x = 0;
  for (int g : around)
    if (HasRole(g, TWSMCornerRoleCornerFace)) *x = g;
  *h = 0;
  if (!*x) return true;
  std::vector<int> beyond;
  if (!Around(*x, &beyond)) return false;
  for (int g : beyond)
    if (!*h && g != f && HasRole(g, TWSMCornerRoleCornerFace)) *h = g;
  return true;
}

bool OppositeOfOpened(int f, int *x, int *h) {
  std::vector<int> around, marked;
  if (!Around(f, &around)) return false;
  for (int g : around)
    if (marked.size() < 3 && HasRole(g, TWSMCornerRoleOpenedFace)) marked.push_back(g);
  *x = marked.empty() ? 0 : marked[0];
  *h = 0;
  if (!*x) return true;
  std::vector<int> beyond;
  if (!Around(*x, &beyond)) return false;
  for (int g : beyond)
    if (!*h && g != f && HasRole(g, TWSMCornerRoleOpenedFace) &&
        std::find(marked.begin() + 1, marked.end(), g) == marked.end())
      *h = g;
  return true;
}

int RunCornerWalk(const CornerWalk &walk, TAG_LIST *bends, int *changed) {
  std::vector<int> work = bends->to_vector();
  while (!work.empty()) {
    TAG_LIST reached;
    for (int bend : work) {
      std::vector<int> around;
      if (!Around(bend, &around)) return TW_E_FAIL;
      for (int f : around) {
        if (!f || !HasRole(f, walk.role)) continue;
        std::vector<int> next;
        if (!Around(f, &next)) return TW_E_FAIL;
        for (int g : next) {
          if (!IsBend(g, walk.deformToo)) continue;
          int other = 0;
          if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(g, &other); status < 0) return status;
          if (bends->find(g) < 0 && (!other || bends->find(other) < 0)) reached.add(g);
        }
        int x = 0, h = 0;
        if (!walk.opposite(f, &x, &h)) return TW_E_FAIL;
        if (!h) continue;
        *changed = 1;
        if (const int status = walk.handle(f, h, &x, walk.context); status < 0) return status;
      }
    }
    work.clear();
    for (int bend : reached.to_vector()) {
      int layer = 0, other = 0;
      if (const int status = TWSMGetSMLayer(bend, &layer); status < 0) return status;
      if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(bend, &other); status < 0) return status;
      for (int face : {bend, other})
        if (face && bends->find(face) < 0) {
          bends->add(face);
          work.push_back(face);
        }
    }
    if (!walk.again) break;
  }
  return TW_OK;
}

struct RecloseContext {
  int featureType;
  unsigned computeVersion;
};

int OpenCorner(int f, int h, int *x, const void *) { return TWSMRemoveCornerFillFaceAndRestoreEdge(f, h, x); }

int CloseCorner(int f, int h, int *, const void *context) {
  const auto *c = static_cast<const RecloseContext *>(context);
  return TWSMRecloseCorner(f, h, c->featureType, c->computeVersion);
}

}  // namespace

int TWSMOpenCloseCornersOfBends(TAG_LIST *bends, int repeat, int *changed) {
  if (!bends || !changed) return TW_E_INVALIDARG;
  const CornerWalk walk{TWSMCornerRoleCornerFace, true, repeat != 0, OppositeOfClosed, OpenCorner, nullptr};
  return RunCornerWalk(walk, bends, changed);
}

int TWSMRecloseCornersOfBends(TAG_LIST *bends, int featureType, unsigned computeVersion, int *changed) {
  if (!bends || !changed) return TW_E_INVALIDARG;
  const RecloseContext context{featureType, computeVersion};
  const CornerWalk walk{TWSMCornerRoleOpenedFace, false, true, OppositeOfOpened, CloseCorner, &context};
  return RunCornerWalk(walk, bends, changed);
}

std::optional<bool> TWSMHasCornerRecord(int body, const std::function<bool(int)> &edgeRole,
                                        const std::function<bool(int)> &faceRole) {
  TAG_LIST edges, faces;
  if (!query_topology(body, TWEdgeClass, &edges) || !query_topology(body, TWFaceClass, &faces)) return std::nullopt;
  int role = 0;
  for (int edge : edges.to_vector())
    if (TWSMHasCloseCornerAttribute(edge, &role) && edgeRole(role)) return true;
  for (int face : faces.to_vector())
    if (TWSMHasCloseCornerAttribute(face, &role) && faceRole(role)) return true;
  return false;
}
