#include "sheetmetal/face_delete_heal.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "diagnostics/services.h"

namespace {

// The kernel's answer when a capping heal cannot close the face's loop.
constexpr int kCapHealRefused = 525;

std::vector<int> Ask(TWKernelListEnquiry ask, int entity, int *err) {
  std::vector<int> out;
  *err = TWAskKernelList(ask, entity, &out);
  return out;
}

// One deletion; the kernel's code, or 3 when it made more than one body.
int Delete(int n, const int *faces, int heal) {
  int nBodies = 0;
  TWKernelArray<QZ_tag_t> bodies;
  const int err = QZ_FACE_delete(n, faces, heal, QZ_LOGICAL_false, QZ_LOGICAL_true, &nBodies, bodies.out());
  return err ? err : (nBodies > 1 ? kTWSMHealCountAboveOne : 0);
}

int Report(int status) {
  if (status) TWPrintMessage("QZ_FACE_delete failed!");
  return status;
}

// The body's faces the kernel left without a surface.
std::vector<int> FacesWithoutSurface(int body) {
  std::vector<int> out;
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return out;
  for (int f : faces.to_vector()) {
    QZ_tag_t surf = 0;
    if (QZ_FACE_ask_surf(f, &surf) == QZ_ERROR_no_errors && !surf) out.push_back(f);
  }
  return out;
}

// A face bounded by a single fin on a cylinder or cone is capped; anything else grows over.
int HealAlone(int face) {
  int err = 0;
  const std::vector<int> loops = Ask(QZ_FACE_ask_loops, face, &err);
  std::vector<int> fins;
  if (!err && !loops.empty()) fins = Ask(QZ_LOOP_ask_fins, loops[0], &err);
  if (fins.size() == 1) {
    QZ_tag_t edge = 0;
    int neighbour = 0;
    if (QZ_FIN_ask_edge(fins[0], &edge) == QZ_ERROR_no_errors) {
      for (int f : Ask(QZ_EDGE_ask_faces, edge, &err))
        if (f != face && !neighbour) neighbour = f;
    }
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    if (neighbour && QZ_FACE_ask_surf(neighbour, &surf) == QZ_ERROR_no_errors && surf &&
        QZ_ENTITY_ask_class(surf, &klass) == QZ_ERROR_no_errors &&
        (klass == QZ_CLASS_cyl || klass == QZ_CLASS_cone)) {
      const int status = Delete(1, &face, QZ_FACE_heal_cap_c);
      if (status != kCapHealRefused && status != kTWSMHealCountAboveOne) return status;
    }
  }
  return Delete(1, &face, QZ_FACE_heal_grow_c);
}

}  // namespace

int TWSMDeleteFacesAndHeal(int body, TAG_LIST faces) {
  const std::vector<int> list = faces.to_vector();
  void *memory = nullptr;
  const int allocated = QZ_MEMORY_alloc(sizeof(int) * (list.empty() ? 1 : list.size()), &memory);
  if (allocated) {
    TWPrintMessage("QZ_MEMORY_malloc failed!");
    return allocated;
  }
  TWKernelArray<QZ_tag_t> array(static_cast<QZ_tag_t *>(memory));
  for (std::size_t i = 0; i < list.size(); ++i) array[i] = list[i];

  int type = 0;
  int err = QZ_BODY_ask_type(body, &type);
  if (err) return err;
  if (type == QZ_BODY_type_sheet_c) {
    for (int f : list) {
      const std::vector<int> edges = Ask(QZ_FACE_ask_edges, f, &err);
      if (err) return err;
      for (int e : edges) {
        if (Ask(QZ_EDGE_ask_faces, e, &err).size() == 1 && !err) return kTWSMHealSheetBoundary;
      }
    }
  }

  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  int status = Report(Delete(static_cast<int>(list.size()), array.get(), QZ_FACE_heal_yes_c));
  if (status) return status;
  for (int f : FacesWithoutSurface(body)) {
    if (Ask(QZ_FACE_ask_loops, f, &err).size() < 2 || err) continue;
    status = Report(Delete(1, &f, QZ_FACE_heal_grow_c));
    if (status) return status;
  }
  for (int f : FacesWithoutSurface(body)) {
    status = Report(HealAlone(f));
    if (status) return status;
  }
  mark.Commit();
  return 0;
}
