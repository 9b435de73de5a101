// Intermediate bodies saved for diagnosis under a debug switch, display names of bodies and
// assemblies, and a text report of a body's entity and geometry counts.
#pragma once

#include <cstdio>

#include "taglist/tag_list.h"

struct TWWideString;

// Saves the body as a transmit file named by the short name in the temporary folder when the
// switch is on: 1 when saved or not asked for, 0 when the save failed. A failed save never
// affects the caller's modelling.
[[nodiscard]] int TWSaveBodyIfDebugSwitch(int body, int switchId, const char *name);
// Under switch 3. A debug save has nothing a caller could act on, so it answers nothing; its
// failure shows only as a missing file.
void TW_BODY_save_to_file(int body, const char *name);
[[nodiscard]] int TW_BODY_save_atp_input_file(int body, const char *name);  // switch 5
[[nodiscard]] int TW_TAG_LIST_save_to_file(TAG_LIST *bodies, const char *name);
// The text of the entity's "RMB/ZIRA_NAME" attribute, else "Body_BodyType%d_Faces%d_Edges%d_Vertices%d"
// for a body, else "Parts%d_Instances%d" appended for an assembly; 1 or 0.
[[nodiscard]] int TWGetBodyDisplayName(int entity, TWWideString *name);
// Adds the parts and instances of the assembly (unique), walking instanced assemblies too when
// asked; *visits counts the assemblies walked. The kernel's code.
[[nodiscard]] int TWCollectAssemblyParts(int assembly, TAG_LIST *parts, TAG_LIST *instances, int *visits, bool recurse);
// The distinct parts and instances of the assembly itself (no recursion).
[[nodiscard]] int TWCountAssemblyPartsAndInstances(int assembly, int *parts, int *instances);
// Writes the body's entity and geometry counts, one "%-5d name" line each, and whether it passes
// the body check (run only when check is 1): 1 when written, 0 otherwise (nothing is written
// when a count cannot be read or the body holds geometry the report has no line for).
[[nodiscard]] int TWDumpBodyStatistics(int body, FILE *file, int check);
// Face, edge and vertex counts and the type of a body; kernel errors are not reported.
void TWGetBodyEntityCounts(int body, int *type, int *faces, int *edges, int *vertices);
