#include "kernelaccess/entity_class.h"

#include <qz/qz.h>

int TWIsEntityOfClass(int entity, int klass) {
  QZ_class_t actual = 0;
  return QZ_ENTITY_ask_class(entity, &actual) == QZ_ERROR_no_errors && actual == klass ? 1 : 0;
}
