#include "moniker/common_bend_regions.h"

#include <qz/qz.h>

// The stand-in keeps no recognised regions, so clearing them is checking the body.
int TWSMResetCommonBendRegions(int body) {
  QZ_class_t k = 0;
  return body && QZ_ENTITY_ask_class(body, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_body ? 1 : 0;
}
