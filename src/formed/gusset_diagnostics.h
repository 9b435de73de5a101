// Aids for finding a gusset's faults: a dump of the sheet-metal ids of faces, and sheet copies of
// the gusset's faces at the pattern positions to show failing copies to the user.
#pragma once

#include "taglist/tag_list.h"

// The switch of the id dump: off at start; nothing in the library turns it on.
bool &KrMGussetDumpSwitch();
// With the switch on, appends to "gusset_smidInfo.txt" in the temporary folder the title and one
// line per face (the body's faces when body is given, else the list): the face, its two id words
// and its two other-layer id words. Faces whose ids cannot be read are left out.
void DumpOutSMIDInfo(const char *title, const TAG_LIST *faces, int body);
// Sheet bodies of the gusset's faces, each copied to every transform; the copies stay in the
// session for the host to show. The first failure ends the call (reported to the error hook).
void KrMCreateErrorEntitiesForErrorDisplayForGusset(int ignored, int body, int featureId, int transformCount,
                                                    const int *transforms);
