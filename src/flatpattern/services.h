// What the sheet-metal services below call of the flat-pattern folder: the deformed-region
// rebuild sews the sheets it sweeps along a region's boundary into one cutting tool.
#pragma once

#include "flatpattern/region_bodies.h"
