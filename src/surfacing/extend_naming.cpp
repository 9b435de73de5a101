/*
 * Names faces in repeated passes over a shared list, where the list is both the work to do and the
 * result. A pass binds each face to those of its edges or adjacent faces that already have names,
 * and takes it off the list, so what is left is still unnamed. The top-level call runs one edge
 * pass on the caller's list, repeats on a copy while that makes progress, and turns to adjacent
 * faces once it stalls. Collecting a face's unnamed edges is a separate helper.
 */
#include "surfacing/extend_naming.h"

#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/query_topology.h"
#include "loft/naming_tables.h"

namespace {

constexpr const char *kExtendSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\extendsurfacecomp";

}  // namespace

int KrMExtendSurfaceNamingPass(int owner, TAG_LIST *faces, int reference, int context, int mode, int *progress) {
  if (!faces) return TW_E_INVALIDARG;
  if (progress) *progress = 0;
  // The loop runs over the result of to_vector, not the list itself, because bound faces are
  // removed from the list on the way. When a face fails, those bound before it have already left
  // the list and are counted in *progress.
  for (int face : faces->to_vector()) {
    TAG_LIST neighbours;
    if (!query_topology(face, mode == kTWExtendNameByFaces ? TWFaceClass : TWEdgeClass, &neighbours)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, kExtendSource, __LINE__, "KrMExtendSurfaceNamingPass");
      return TW_E_FAIL;
    }
    std::vector<int> named;
    for (int n : neighbours.to_vector())
      if (!KrMIsEntityUnnamed(n)) named.push_back(n);
    if (named.empty()) continue;  // a later pass may find it named neighbours
    // Only a negative result is a failure; zero or a positive one takes the face off the list.
    const int r = KrMBindFaceToOrigins(owner, face, static_cast<int>(named.size()), named.data(), reference, context);
    if (r < 0) {
      TWTraceFailedResult(0, 0, r, nullptr, kExtendSource, __LINE__, "KrMExtendSurfaceNamingPass");
      return r;
    }
    faces->remove(face);
    if (progress) ++*progress;
  }
  return 0;
}

int KrMTopLevelExtendSurfaceNamingApi(int owner, TAG_LIST *faces, int reference, int context, int /*unused*/,
                                      int /*bindData*/, int *status) {
  // The kernel-style code goes back to the caller unchanged, while *status gets the component's
  // own code. On success *status is not written.
  const auto failed = [&](int r) {
    TWTraceFailedResult(0, 0, r, nullptr, kExtendSource, __LINE__, "KrMTopLevelExtendSurfaceNamingApi");
    if (status) *status = kTWExtendNamingFailed;
    return r;
  };
  if (!faces) return failed(TW_E_INVALIDARG);
  int r = KrMExtendSurfaceNamingPass(owner, faces, reference, context, kTWExtendNameByEdges, nullptr);
  if (r < 0) return failed(r);
  // Later passes work on a copy, so a failure in one of them leaves the caller's list as the first
  // pass left it. The closing loop carries the result back.
  TAG_LIST left = *faces;
  const int leftAfterFirst = left.valid_count();
  int passes = 0;
  while (left.valid_count() > 0) {
    int named = 0;
    r = KrMExtendSurfaceNamingPass(owner, &left, reference, context, kTWExtendNameByEdges, &named);
    if (r < 0) return failed(r);
    // Passes that name nothing more cannot go on for ever: the last one looks across faces.
    if (named == 0 || ++passes > leftAfterFirst) {
      r = KrMExtendSurfaceNamingPass(owner, &left, reference, context, kTWExtendNameByFaces, nullptr);
      if (r < 0) return failed(r);
      break;
    }
  }
  // The caller's list keeps the faces no pass could name.
  for (int face : faces->to_vector())
    if (left.find(face) < 0) faces->remove(face);
  return 0;
}

int TWCollectFaceEdgesWithoutMoniker(int face, TAG_LIST *edges, TAG_LIST *others) {
  if (!edges) return TW_E_INVALIDARG;
  TAG_LIST all;
  if (!query_topology(face, TWEdgeClass, &all)) return TW_E_FAIL;
  for (int e : all.to_vector()) {
    // An edge with a name is passed over and keeps its place in others. The edges list is added
    // to, not cleared first.
    if (!KrMIsEntityUnnamed(e)) continue;
    edges->add(e);
    if (others) others->remove(e);
  }
  return 0;
}
