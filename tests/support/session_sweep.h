// What a benchmark run leaves in the current partition, taken away when the run ends, so that the
// next run (and the next repetition) starts in the session the run found: a run that left its parts
// behind would make every later one read high on the session's growth, not its own cost.
#ifndef TINSMITH_TESTS_SUPPORT_SESSION_SWEEP_H
#define TINSMITH_TESTS_SUPPORT_SESSION_SWEEP_H

#include <qz/qz.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace benchfix {

class SessionSweep {
 public:
  SessionSweep() : before_(Bodies()) {}
  SessionSweep(const SessionSweep &) = delete;
  SessionSweep &operator=(const SessionSweep &) = delete;
  ~SessionSweep() {
    if (!swept_) Sweep();
  }

  // A mark the run made; deleted before the bodies, since it holds the partition's state.
  void AdoptMark(QZ_tag_t mark) { marks_.push_back(mark); }

  // A mark of the current partition as it stands, adopted; 0 when the kernel makes none.
  QZ_tag_t MarkNow() {
    QZ_tag_t partition = 0, mark = 0;
    QZ_SESSION_ask_curr_partition(&partition);
    if (QZ_PARTITION_make_pmark(partition, &mark)) return 0;
    AdoptMark(mark);
    return mark;
  }

  // Deletes the marks adopted and every body made since the sweep was set up.
  void Sweep() {
    swept_ = true;
    for (QZ_tag_t mark : marks_) QZ_PMARK_delete(mark);
    marks_.clear();
    std::vector<QZ_tag_t> made;
    const std::vector<QZ_tag_t> now = Bodies();
    std::set_difference(now.begin(), now.end(), before_.begin(), before_.end(), std::back_inserter(made));
    if (!made.empty()) QZ_ENTITY_delete(static_cast<int>(made.size()), made.data());
  }

  // The bodies of the current partition, sorted.
  static std::vector<QZ_tag_t> Bodies() {
    QZ_tag_t partition = 0, *list = nullptr;
    int n = 0;
    QZ_SESSION_ask_curr_partition(&partition);
    QZ_PARTITION_ask_bodies(partition, &n, &list);
    std::vector<QZ_tag_t> bodies(list, list + n);
    QZ_MEMORY_free(list);
    std::sort(bodies.begin(), bodies.end());
    return bodies;
  }

 private:
  std::vector<QZ_tag_t> before_;
  std::vector<QZ_tag_t> marks_;
  bool swept_ = false;
};

}  // namespace benchfix

#endif
