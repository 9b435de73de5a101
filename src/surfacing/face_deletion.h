// Face deletion with healing for features: the thorough deletion runs under its own mark and,
// when it fails, is rolled back and repeated in the plain mode.
#pragma once

#include "sheetmetal/face_delete_heal.h"
#include "taglist/tag_list.h"

// Plain mode: TWDeleteFacesAndHeal without a repair level. Thorough mode: the thorough deletion
// with the repair level from a new mark; when it fails the body goes back to that mark and the
// plain deletion runs from there, whose outcome (and detail) is the answer. *mark as for
// TWDeleteFacesAndHeal. 0, 3, 999, 525 or a kernel code.
[[nodiscard]] int TWDeleteFacesWithRollback(int body, TAG_LIST *faces, int *mark, int *detail, bool thorough,
                                            const unsigned *repairLevel);
