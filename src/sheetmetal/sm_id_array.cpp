/*
 * Linear search for an id; a null array or id counts as absent.
 */
#include "sheetmetal/sm_id_array.h"

short TWSMIDArrayHasElem(const TWSMIDArray *array, const TWSMID *id) {
  if (!array || !id) return 0;
  for (std::int32_t i = 0; i < array->size; ++i)
    if (TWSMIsSameSMID(&array->data[i], id)) return 1;
  return 0;
}
