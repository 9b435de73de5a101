// Opening the closed corners around bends before they are unfolded.
#pragma once

#include "taglist/tag_list.h"

// Opens the closed corners (role 8 faces) next to the listed bends, adding the bends it reaches
// to the list and setting *changed when it opened one. 0 when no listed bend meets a closed
// corner; 0x80004005 otherwise, until corners can be reopened.
int TWSMOpenCloseCornersOfBends(TAG_LIST *bends, int repeat, int *changed);
