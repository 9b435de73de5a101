// Two ways of making risky kernel work recoverable: a face deletion that never heals the body,
// with fallbacks for sheet and general bodies, and a body boolean that, after a failure, rolls
// back and tries once more gluing matched regions. Both leave a partition mark for the caller,
// who decides when to delete it or roll back to it.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "taglist/tag_list.h"

struct TWWideString;

// Code written when the deletion leaves a general body.
inline constexpr int kTWDeleteLeftGeneralBody = 2953;

// Deletes the faces from the body without healing the gaps. *body may be replaced by a new body;
// the list of faces to delete is emptied on success. *pmark receives the mark made on the way
// (0 when none). 0, a kernel code, or 999 when a rebuild gave other than one body or the body
// stays general (then *failureCode is 2953).
[[nodiscard]] int KrMDeleteFacesNoHeal(int *body, TAG_LIST *allFaces, TAG_LIST *facesToDelete, int *pmark, int *failureCode);

// The boolean of the target with the tools. The caller's options are never changed: the merge
// flag and the retry's matched regions act on a copy. With the retry flag a partition mark is
// made first (replacing the caller's previous one, which is deleted) and, when the boolean fails
// (an error or status 21653), the model goes back to it and the boolean runs once more with
// matched regions. 0, a kernel code, or 9999 when a retry is asked for without a mark pointer.
[[nodiscard]] int TW_BODY_boolean_with_retry(int target, int toolCount, const int *tools, const QZ_BODY_boolean_o_t *options,
                               QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results, const bool *merge,
                               const TWWideString *reportName, const bool *retry, int *pmark);
