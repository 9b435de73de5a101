// A partition mark around one modelling step of the flat-pattern code: the partition of the
// given entity goes back to it unless the step calls Keep(), so a failing step leaves the model
// as it found it.
#pragma once

#include <qz/qz.h>

class CTWSMStepMark {
 public:
  explicit CTWSMStepMark(int entity) {
    QZ_tag_t partition = 0;
    if (QZ_ENTITY_ask_partition(entity, &partition) == QZ_ERROR_no_errors) {
      QZ_tag_t mark = 0;
      if (QZ_PARTITION_make_pmark(partition, &mark) == QZ_ERROR_no_errors) mark_ = mark;
    }
  }
  ~CTWSMStepMark() {
    if (!mark_) return;
    // A destructor cannot report a failed rollback; the step's own answer already says it failed.
    if (!keep_) (void)QZ_PMARK_goto(mark_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    (void)QZ_PMARK_delete(mark_);  // clean-up: a stray mark does not change the result
  }
  CTWSMStepMark(const CTWSMStepMark &) = delete;
  CTWSMStepMark &operator=(const CTWSMStepMark &) = delete;

  [[nodiscard]] bool Valid() const { return mark_ != 0; }
  void Keep() { keep_ = true; }

 private:
  int mark_ = 0;
  bool keep_ = false;
};
