// Making one body of the solids and sheets that the rebuild and development of deformed regions
// produce. On failure the model is left as it was found.
#pragma once

#include "taglist/tag_list.h"

// 0 with one body in *out: a single body as it is; solids of several shells (and no sheet)
// united; otherwise all bodies sewn (united instead when the kernel cannot sew them) and the
// sewn pieces united. 1 when both lists are empty (*out unchanged); 0x80004005 on a failed sew
// or boolean. The result is the first solid (or sheet); the others are consumed.
[[nodiscard]] int TWSMUniteAndSewBodies(TAG_LIST solids, TAG_LIST sheets, int *out);
// Deletes from the sheet body the faces that carry the sheet-metal id of a face of the new body
// (older copies of them), then unites the new body into it. 0; 0x80004005 when a query, the
// deletion or the unite fails or the deletion leaves the body in pieces; a failed id read's
// status.
[[nodiscard]] int TWSMReplaceFacesBySMIDAndUnite(int body, int newBody);
// 1 when both lists are empty; 0 with *out the first body (of a, else of b) united with all the
// others in one boolean; 0x80004005 when it fails.
[[nodiscard]] int TWSMUniteBodyList(TAG_LIST a, TAG_LIST b, int *out);
