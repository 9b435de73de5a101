/*
 * Answers two questions about a kernel tag, turning a failed query into 0 instead of an error
 * code.
 */
#include "kernelaccess/entity_class.h"

#include <qz/qz.h>

int TWIsEntityOfClass(int entity, int klass) {
  QZ_class_t actual = 0;
  return QZ_ENTITY_ask_class(entity, &actual) == QZ_ERROR_no_errors && actual == klass ? 1 : 0;
}

int TWEntityExists(int tag) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return tag && QZ_ENTITY_is(tag, &is) == QZ_ERROR_no_errors && is ? 1 : 0;
}
