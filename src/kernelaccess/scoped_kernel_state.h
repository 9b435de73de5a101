// Owners of temporary kernel state, so that no path out of a step leaves a scratch body, a
// kernel result record or a partition mark behind:
//   CTWScratchBody     a body made for one step, deleted on scope exit unless kept or handed on;
//   CTWResultRecord    a kernel result record, released by its release call on scope exit;
//   CTWPartitionMark   a partition mark, rolled back on scope exit unless committed;
//   TWRenewMarkInSlot  a mark that leaves the step through the caller's mark slot;
//   CTWScratchList     deletes on scope exit the scratch a step collects in a list as it goes;
//   CTWGeneralTopology the session's general-topology option set for a scope, put back on exit;
//   TWDeleteScratch    deletes scratch entities at once, where their life is no one scope;
//   TWDropFaceArrays   releases the faces-under-each-blend arrays of a blend fix nobody reads.
// Each is move-only. Their destructors cannot report a failed clean-up; what is left then is a
// stray entity or a stale mark in the session, never a changed answer, so that status is dropped
// here once instead of at every call site.
#pragma once

#include <qz/qz.h>

#include <utility>
#include <vector>

class CTWScratchBody {
 public:
  CTWScratchBody() = default;
  explicit CTWScratchBody(QZ_tag_t body) : body_(body) {}
  CTWScratchBody(CTWScratchBody &&other) noexcept : body_(other.Release()) {}
  CTWScratchBody &operator=(CTWScratchBody &&other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  CTWScratchBody(const CTWScratchBody &) = delete;
  CTWScratchBody &operator=(const CTWScratchBody &) = delete;
  ~CTWScratchBody() { Reset(); }

  [[nodiscard]] QZ_tag_t Get() const { return body_; }
  explicit operator bool() const { return body_ != 0; }
  // The out-argument of a kernel maker; a body held before is deleted first.
  QZ_tag_t *Out() {
    Reset();
    return &body_;
  }
  // The held body for a call that may replace it in place (a thicken, a sew, a boolean's
  // target): what the call leaves there is held.
  QZ_tag_t *InPlace() { return &body_; }
  // Hands the body on: the owner no longer deletes it.
  QZ_tag_t Release() { return std::exchange(body_, 0); }
  // Deletes the held body (if any) and holds `body` instead.
  void Reset(QZ_tag_t body = 0) {
    if (body_ && body_ != body) (void)QZ_ENTITY_delete(1, &body_);  // see the header comment
    body_ = body;
  }

 private:
  QZ_tag_t body_ = 0;
};

// The same owner for any other scratch entity: a curve, a transform, a wire.
using CTWScratchEntity = CTWScratchBody;

// For scratch whose life is no one scope: entities a loop replaces, a list a step fills and
// drops when a later part of it fails.
inline void TWDeleteScratch(int count, const QZ_tag_t *entities) {
  if (count > 0) (void)QZ_ENTITY_delete(count, entities);  // see the header comment
}
inline void TWDeleteScratch(QZ_tag_t entity) {
  if (entity) TWDeleteScratch(1, &entity);
}

// Scratch a step collects in a list of its own (curves it hands a kernel call, pieces it cuts):
// whatever the list holds when the scope ends is deleted.
class CTWScratchList {
 public:
  explicit CTWScratchList(std::vector<QZ_tag_t> *list) : list_(list) {}
  CTWScratchList(const CTWScratchList &) = delete;
  CTWScratchList &operator=(const CTWScratchList &) = delete;
  ~CTWScratchList() {
    if (list_ && !list_->empty()) TWDeleteScratch(static_cast<int>(list_->size()), list_->data());
  }

 private:
  std::vector<QZ_tag_t> *list_;
};

// A blend fix hands back, beside its blend faces, the faces under each blend; callers that do not
// read them release them here.
inline void TWDropFaceArrays(int count, QZ_FACE_array_t *arrays) {
  if (arrays) (void)QZ_FACE_array_f(count, arrays);  // see the header comment
}

// Release is the record's kernel release call (QZ_boolean_r_f, QZ_TOPOL_track_r_f, ...).
template <class Record, QZ_error_t (*ReleaseFn)(Record *)>
class CTWResultRecord {
 public:
  CTWResultRecord() = default;
  CTWResultRecord(CTWResultRecord &&) = delete;  // the kernel may keep the record's address
  CTWResultRecord(const CTWResultRecord &) = delete;
  CTWResultRecord &operator=(const CTWResultRecord &) = delete;
  ~CTWResultRecord() { ReleaseHeld(); }
  // The out-argument of the kernel call that fills the record; the record is released on exit.
  Record *Out() {
    ReleaseHeld();
    record_ = Record{};
    filled_ = true;
    return &record_;
  }
  const Record &operator*() const { return record_; }
  const Record *operator->() const { return &record_; }
  Record &Get() { return record_; }

 private:
  void ReleaseHeld() {
    if (filled_) (void)ReleaseFn(&record_);  // see the header comment
  }
  Record record_{};
  bool filled_ = false;
};

// Makes the partition that holds an entity the current one for a scope and makes the one that
// was current before current again on exit (only when it changed).
class CTWCurrentPartition {
 public:
  CTWCurrentPartition() = default;
  CTWCurrentPartition(const CTWCurrentPartition &) = delete;
  CTWCurrentPartition &operator=(const CTWCurrentPartition &) = delete;
  ~CTWCurrentPartition() {
    if (previous_) (void)QZ_PARTITION_set_current(previous_);  // see the header comment
  }
  // The kernel's status of reading both partitions and of the switch.
  [[nodiscard]] int SwitchTo(QZ_tag_t entity) {
    QZ_tag_t target = 0, current = 0;
    if (const int err = QZ_ENTITY_ask_partition(entity, &target)) return err;
    if (const int err = QZ_SESSION_ask_curr_partition(&current)) return err;
    if (current == target) return QZ_ERROR_no_errors;
    if (const int err = QZ_PARTITION_set_current(target)) return err;
    if (!previous_) previous_ = current;
    return QZ_ERROR_no_errors;
  }

 private:
  QZ_tag_t previous_ = 0;
};

// ok() is false when the option could not be read or set; a setting never read is never put back.
class CTWGeneralTopology {
 public:
  explicit CTWGeneralTopology(QZ_logical_t wanted) {
    read_ = QZ_SESSION_ask_general_topology(&saved_) == QZ_ERROR_no_errors;
    ok_ = read_ && QZ_SESSION_set_general_topology(wanted) == QZ_ERROR_no_errors;
  }
  CTWGeneralTopology(const CTWGeneralTopology &) = delete;
  CTWGeneralTopology &operator=(const CTWGeneralTopology &) = delete;
  ~CTWGeneralTopology() { (void)Restore(); }  // see the header comment

  [[nodiscard]] bool ok() const { return ok_; }
  // Another setting for the rest of the scope; the saved one still comes back. The kernel's status.
  [[nodiscard]] int Set(QZ_logical_t on) const { return QZ_SESSION_set_general_topology(on); }
  // Puts the saved setting back now; the kernel's status. Once put back, the scope's end and later
  // calls leave the setting alone; a refused restore keeps the saved setting, so a caller may try
  // again and the scope's end tries once more.
  [[nodiscard]] int Restore() {
    if (!read_) return QZ_ERROR_no_errors;
    const int status = QZ_SESSION_set_general_topology(saved_);
    if (status == QZ_ERROR_no_errors) read_ = false;
    return status;
  }

 private:
  QZ_logical_t saved_ = QZ_LOGICAL_false;
  bool read_ = false, ok_ = false;
};

class CTWPartitionMark {
 public:
  CTWPartitionMark() = default;
  // A mark on the partition; Valid() says whether it was made.
  static CTWPartitionMark OnPartition(QZ_tag_t partition) {
    CTWPartitionMark m;
    QZ_tag_t mark = 0;
    if (partition && QZ_PARTITION_make_pmark(partition, &mark) == QZ_ERROR_no_errors) m.mark_ = mark;
    return m;
  }
  // A mark on the partition that holds the entity.
  static CTWPartitionMark OnEntity(QZ_tag_t entity) {
    QZ_tag_t partition = 0;
    if (QZ_ENTITY_ask_partition(entity, &partition) != QZ_ERROR_no_errors) return {};
    return OnPartition(partition);
  }
  CTWPartitionMark(CTWPartitionMark &&other) noexcept : mark_(std::exchange(other.mark_, 0)) {}
  CTWPartitionMark &operator=(CTWPartitionMark &&other) noexcept {
    if (this != &other) {
      Abandon();
      mark_ = std::exchange(other.mark_, 0);
    }
    return *this;
  }
  CTWPartitionMark(const CTWPartitionMark &) = delete;
  CTWPartitionMark &operator=(const CTWPartitionMark &) = delete;
  ~CTWPartitionMark() { Abandon(); }

  [[nodiscard]] bool Valid() const { return mark_ != 0; }
  [[nodiscard]] QZ_tag_t Tag() const { return mark_; }
  // Keeps what was done since the mark and drops the mark; the kernel's status of the drop.
  int Commit() {
    if (!mark_) return QZ_ERROR_no_errors;
    return QZ_PMARK_delete(std::exchange(mark_, 0));
  }
  // Goes back to the mark and keeps it, for a step that tries another way from the same model;
  // the status of the rollback.
  [[nodiscard]] int GoBack() const {
    if (!mark_) return QZ_ERROR_no_errors;
    return QZ_PMARK_goto(mark_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // Goes back to the mark now and drops it; the status of the rollback.
  [[nodiscard]] int RollBack() {
    if (!mark_) return QZ_ERROR_no_errors;
    const QZ_tag_t mark = std::exchange(mark_, 0);
    const int status = QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    (void)QZ_PMARK_delete(mark);  // a stale mark does not change the model just restored
    return status;
  }

 private:
  void Abandon() {
    if (mark_) (void)RollBack();  // see the header comment: the step already reports its failure
  }
  QZ_tag_t mark_ = 0;
};

// A request goes back only to its newest mark, which it keeps in its mark slot (an int of the
// caller's record or arguments): a mark nothing will go back to is dropped, a newer one replaces
// the one the slot held.
inline void TWDropMark(int pmark) {
  if (pmark) (void)QZ_PMARK_delete(pmark);  // see the header comment
}
inline void TWReplaceMarkInSlot(int *slot, int pmark) {
  if (*slot != pmark) TWDropMark(*slot);
  *slot = pmark;
}
// A new mark on the partition into the slot, the one it replaces dropped: the kernel's status;
// the slot keeps its mark when no new one could be made.
[[nodiscard]] inline int TWRenewMarkInSlot(QZ_tag_t partition, int *slot) {
  QZ_tag_t mark = 0;
  const int status = QZ_PARTITION_make_pmark(partition, &mark);
  if (status == QZ_ERROR_no_errors) TWReplaceMarkInSlot(slot, mark);
  return status;
}
