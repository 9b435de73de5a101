#include "sheetmetal/face_delete_heal.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>
#include <qz/qz_local.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/services.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// One attempt: a heal token, a heal level and the deletion's check argument.
struct Heal {
  int token;
  int level;
  bool check;
};

// A repair level that turns on the batch repair, keeps each good batch, and heals the second
// batch at level 2.
constexpr unsigned kBatchRepair = 2, kKeepBatches = 3, kDeepBatch = 4;
constexpr int kFaceCheckFaults = 1;

QZ_FACE_check_o_t WoundCheckOptions() {
  return QZ_FACE_check_o_t{.o_t_version = 2,
                           .max_faults = kFaceCheckFaults,
                           .tokens = {18284, 18291, 18303, 18310, 18321, 18331, 23651, 23661}};
}

std::vector<int> Ask(TWKernelListEnquiry ask, int entity, int *err) {
  std::vector<int> out;
  *err = TWAskKernelList(ask, entity, &out);
  return out;
}

// The outcome of one deletion: 0; the kernel's code; 3 for a bad check status (detail 2655) or
// a body in pieces (detail 2652).
int DeleteOnce(const std::vector<int> &faces, const Heal &heal, int *detail) {
  int nBodies = 0, status = 0;
  TWKernelArray<QZ_tag_t> bodies;
  const int err = QZ_FACE_delete_2(static_cast<int>(faces.size()), faces.data(), heal.token, heal.level,
                                 QZ_LOGICAL_false, heal.check ? QZ_LOGICAL_true : QZ_LOGICAL_false, &nBodies,
                                 bodies.out(), &status);
  if (err) {
    *detail = err;
    return err;
  }
  if (status != QZ_local_check_ok_c && status != QZ_local_check_no_c) {
    *detail = kTWHealDetailCheckStatus;
    return kTWSMHealCountAboveOne;
  }
  if (nBodies > 1) {
    *detail = kTWHealDetailPieces;
    return kTWSMHealCountAboveOne;
  }
  return 0;
}

// The body's faces the kernel left without a surface.
std::vector<int> Holes(int body) {
  std::vector<int> out;
  for (int f : TWTopologyOf(body, TWFaceClass)) {
    QZ_tag_t surf = 0;
    if (QZ_FACE_ask_surf(f, &surf) == QZ_ERROR_no_errors && !surf) out.push_back(f);
  }
  return out;
}

int LoopCount(int face) {
  int err = 0;
  const std::size_t n = Ask(QZ_FACE_ask_loops, face, &err).size();
  return err ? 0 : static_cast<int>(n);
}

// A hole bounded by one fin next to a cylinder or a cone is capped first.
bool CapFirst(int hole) {
  int err = 0;
  const std::vector<int> loops = Ask(QZ_FACE_ask_loops, hole, &err);
  if (err || loops.empty()) return false;
  const std::vector<int> fins = Ask(QZ_LOOP_ask_fins, loops[0], &err);
  if (err || fins.size() != 1) return false;
  QZ_tag_t edge = 0;
  if (QZ_FIN_ask_edge(fins[0], &edge) != QZ_ERROR_no_errors) return false;
  for (int f : Ask(QZ_EDGE_ask_faces, edge, &err)) {
    if (f == hole) continue;
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    return QZ_FACE_ask_surf(f, &surf) == QZ_ERROR_no_errors && surf &&
           QZ_ENTITY_ask_class(surf, &klass) == QZ_ERROR_no_errors &&
           (klass == QZ_CLASS_cyl || klass == QZ_CLASS_cone);
  }
  return false;
}

void Print() { TWPrintMessage("QZ_FACE_delete failed!"); }

// The repair's marks: each good step moves the mark forward, a failed attempt goes back to it.
class RepairMarks {
 public:
  RepairMarks(int partition, int mark) : partition_(partition), mark_(mark) {}
  int Current() const { return mark_; }
  int Back() { return TWPmarkGoto(mark_, 0); }
  // A new mark in place of the current one; false ends the repair (the current one is kept).
  bool Advance() {
    QZ_tag_t next = 0;
    if (QZ_PARTITION_make_pmark(partition_, &next) != QZ_ERROR_no_errors) return false;
    if (QZ_PMARK_delete(mark_) != QZ_ERROR_no_errors) {
      TWPrintMessage("QZ_PMARK_delete failed!");
      mark_ = next;
      return false;
    }
    mark_ = next;
    return true;
  }

 private:
  int partition_;
  int mark_;
};

// Tries the heals on the hole in order, from the current mark, until one takes it away. 0 when
// one did or the last left it standing; else the last attempt's failure.
int RepairHole(int body, int hole, const std::vector<Heal> &heals, RepairMarks *marks, int *detail, bool *stop) {
  int outcome = 0;
  const std::size_t holesBefore = Holes(body).size();
  for (std::size_t k = 0; k < heals.size(); ++k) {
    if (k > 0) {
      const int back = marks->Back();
      if (back) {
        *detail = back;
        return back;
      }
    }
    int attemptDetail = 0;
    outcome = DeleteOnce({hole}, heals[k], &attemptDetail);
    if (outcome == 0 && Holes(body).size() < holesBefore) {
      if (!marks->Advance()) *stop = true;
      return 0;
    }
    if (outcome) *detail = attemptDetail;
  }
  if (outcome) Print();
  return outcome;
}

// The thorough mode's checks of the wound: each face around it and each new face alone, each new
// face against its neighbours and the other new faces. 0, 525 for a fault, or the kernel's code.
int CheckWound(int body, const std::vector<int> &before, const std::vector<int> &around, int *detail) {
  const std::vector<int> now = TWTopologyOf(body, TWFaceClass);
  std::vector<int> fresh, checked;
  for (int f : now)
    if (!std::binary_search(before.begin(), before.end(), f)) fresh.push_back(f);
  for (int f : around)
    if (std::find(now.begin(), now.end(), f) != now.end()) checked.push_back(f);
  checked.insert(checked.end(), fresh.begin(), fresh.end());
  const QZ_FACE_check_o_t options = WoundCheckOptions();
  const auto faulty = [&](int status, int n) {
    if (status) {
      *detail = status;
      return status;
    }
    if (n > 0) {
      *detail = kTWHealChecksFaulty;
      return kTWHealChecksFaulty;
    }
    return 0;
  };
  for (int f : checked) {
    int n = 0;
    TWKernelArray<QZ_check_fault_t> faults;
    if (const int r = faulty(QZ_FACE_check(f, &options, &n, faults.out()), n)) return r;
  }
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    std::vector<int> partners = TWTopologyOf(fresh[i], TWFaceClass);
    partners.insert(partners.end(), fresh.begin() + static_cast<std::ptrdiff_t>(i) + 1, fresh.end());
    for (int other : partners) {
      int n = 0;
      TWKernelArray<QZ_check_fault_t> faults;
      if (const int r = faulty(QZ_FACE_check_pair(fresh[i], other, &options, &n, faults.out()), n)) return r;
    }
  }
  return 0;
}

}  // namespace

int TWDeleteFacesAndHeal(int body, TAG_LIST *faceList, int *mark, int *detail, bool thorough,
                         const unsigned *repairLevel) {
  int localDetail = 0;
  if (!detail) detail = &localDetail;
  if (!faceList || !mark) return TW_E_INVALIDARG;
  const std::vector<int> faces = faceList->to_vector();
  int type = 0;
  int err = QZ_BODY_ask_type(body, &type);
  if (err) {
    *detail = err;
    return err;
  }
  if (type == QZ_BODY_type_sheet_c) {
    for (int f : faces) {
      const std::vector<int> edges = Ask(QZ_FACE_ask_edges, f, &err);
      for (int e : edges) {
        if (err) break;
        if (Ask(QZ_EDGE_ask_faces, e, &err).size() == 1 && !err) {
          *detail = kTWHealDetailSheetBoundary;
          return kTWSMHealSheetBoundary;
        }
      }
      if (err) {
        *detail = err;
        return err;
      }
    }
  }
  std::vector<int> before, around;
  if (thorough) {
    before = TWTopologyOf(body, TWFaceClass);
    std::sort(before.begin(), before.end());
    for (int f : faces)
      for (int n : TWTopologyOf(f, TWFaceClass))
        if (std::find(faces.begin(), faces.end(), n) == faces.end()) around.push_back(n);
  }

  const bool check = !thorough;
  int status = DeleteOnce(faces, {QZ_FACE_heal_yes_c, 0, check}, detail);
  if (status) {
    Print();
    return status;
  }
  QZ_tag_t partition = 0, first = 0;
  err = QZ_ENTITY_ask_partition(body, &partition);
  if (!err) err = QZ_PARTITION_make_pmark(partition, &first);
  if (err) {
    TWPrintMessage("QZ_PARTITION_make_pmark failed!");
    *detail = err;
    return err;
  }
  if (*mark && QZ_PMARK_delete(*mark) != QZ_ERROR_no_errors) {
    TWPrintMessage("QZ_PMARK_delete failed!");
    *mark = first;
    return TW_E_FAIL;
  }
  RepairMarks marks(partition, first);
  bool stop = false;
  const unsigned level = repairLevel ? *repairLevel : 0;

  if (level >= kBatchRepair) {
    std::vector<int> holes = Holes(body), rest;
    std::vector<int> twoLoops;
    for (int h : holes) (thorough && LoopCount(h) == 2 ? twoLoops : rest).push_back(h);
    int ignored = 0;
    const auto batch = [&](const std::vector<int> &set, const Heal &heal) {
      if (set.empty()) return true;
      if (DeleteOnce(set, heal, &ignored) == 0 && Holes(body).size() + set.size() <= holes.size()) {
        if (level >= kKeepBatches && !marks.Advance()) stop = true;
        holes = Holes(body);
        return true;
      }
      (void)marks.Back();  // the face-by-face repair below starts from the mark either way
      return false;
    };
    if (!batch(twoLoops, {QZ_FACE_heal_grow_c, 0, check})) rest.insert(rest.end(), twoLoops.begin(), twoLoops.end());
    if (!stop) (void)batch(rest, {QZ_FACE_heal_grow_c, level >= kDeepBatch ? 2 : 1, check});
  }

  for (int hole : Holes(body)) {
    if (stop) break;
    const int loops = LoopCount(hole);
    if (loops < 2) continue;
    std::vector<Heal> heals;
    if (thorough && loops == 2) heals.push_back({QZ_FACE_heal_grow_c, 0, false});
    heals.push_back({QZ_FACE_heal_grow_c, 1, check});
    if (loops == 2) heals.push_back({QZ_FACE_heal_grow_c, 0, check});
    heals.push_back({QZ_FACE_heal_yes_c, 1, check});
    heals.push_back({QZ_FACE_heal_cap_c, 0, check});
    status = RepairHole(body, hole, heals, &marks, detail, &stop);
    if (status) break;
  }
  for (int hole : status ? std::vector<int>{} : Holes(body)) {
    if (stop) break;
    std::vector<Heal> heals;
    if (CapFirst(hole)) heals.push_back({QZ_FACE_heal_cap_c, 0, check});
    heals.push_back({QZ_FACE_heal_grow_c, 1, check});
    heals.push_back({QZ_FACE_heal_cap_c, 1, check});
    status = RepairHole(body, hole, heals, &marks, detail, &stop);
    if (status) break;
  }
  // A face left without a surface is a hole in the body, never a healed wound.
  if (!status && !Holes(body).empty()) {
    Print();
    *detail = kTWHealDetailCheckStatus;
    status = kTWSMHealCountAboveOne;
  }
  if (!status && thorough) status = CheckWound(body, before, around, detail);
  *mark = marks.Current();
  return status;
}

int TWSMDeleteFacesAndHeal(int body, TAG_LIST faces) {
  CTWPartitionMark whole = CTWPartitionMark::OnEntity(body);
  if (!whole.Valid()) return TW_E_FAIL;
  int mark = 0, detail = 0;
  const int status = TWDeleteFacesAndHeal(body, &faces, &mark, &detail, false, nullptr);
  TWDropMark(mark);
  if (status) return status;
  whole.Commit();
  return 0;
}

int TWSMDeleteFacesAndHealAtOnce(int body, TAG_LIST faces) {
  CTWPartitionMark whole = CTWPartitionMark::OnEntity(body);
  if (!whole.Valid()) return TW_E_FAIL;
  int detail = 0;
  const int status = DeleteOnce(faces.to_vector(), {QZ_FACE_heal_yes_c, QZ_FACE_heal_level_whole_c, true}, &detail);
  if (status) return status;
  whole.Commit();
  return 0;
}
