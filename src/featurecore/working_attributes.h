// Tests, counts and clean-ups over the attributes that features put on faces and edges while
// they work (the delete, keep, mark, left, right, start and end markers), the design-model
// face-track attributes by which the host follows faces, and the temporary plane attributes that
// become constant-face names at the end of a feature.
//
// Kernel codes are returned (0 success) unless a function says otherwise; `found` outputs start
// at 0.
#pragma once

#include <map>

#include "base/growable_array.h"
#include "taglist/tag_list.h"

// A working attribute definition is missing.
inline constexpr int TW_WORKING_ATTDEF_MISSING = 99;

// Removes every working attribute from all its owners in the part: 0, or 99.
[[nodiscard]] int TWDeleteAllMarkAttributesFromPart(int part);
// The owners of all working attributes of the part, once per attribute: 99, or the code of the
// last enquiry.
[[nodiscard]] int TWCountWorkingAttributeOwners(int part, int *count);

[[nodiscard]] int TWDoEntitiesHaveAttribute(const int *entities, int count, int definition, int *found);
// The entities first, then their faces.
[[nodiscard]] int TWDoEntitiesOrTheirFacesHaveAttribute(const int *entities, int count, int definition, int *found);
[[nodiscard]] int TWDoEdgesOfEntitiesHaveAttribute(int count, const int *entities, int definition, int *found);
// The two tests over a list of entities. This kernel keeps no list entities of its own, so the
// list is a TAG_LIST; a null list holds nothing.
struct TWListAttributeQuery {
  const TAG_LIST *list;
  int definition;
  int *found;
};
[[nodiscard]] int TWDoListEntitiesHaveAttribute(TWListAttributeQuery query);
[[nodiscard]] int TWDoListEntitiesOrTheirFacesHaveAttribute(TWListAttributeQuery query);
// Removes the definition's attributes from each entity; the first error.
[[nodiscard]] int TWDeleteAttributesOfDefinition(int count, const int *entities, int definition);
// Takes the attributes of the definition off one entity, or off every entity of a part, as a
// step's tidy-up. One the kernel will not delete stays on its entity: no answer of the step
// depends on it.
void TWDropEntityAttribs(int entity, int definition);
void TWDropPartAttribs(int part, int definition);
// Puts an empty attribute of the definition on the entity as a hint to a later step (keep this
// edge apart, delete it afterwards). One the kernel will not put only loses the hint: the step is
// sound without it.
void TWPutHintMarker(int entity, int definition);
// TWDeleteAllMarkAttributesFromPart as a step's tidy-up of a tool it made, by the same rule.
void TWDropWorkingMarkers(int part);

// Names every edge of the face that has no name yet; nothing with a null context.
[[nodiscard]] int TWCreateEdgeMonikersOfFace(int face, int monikerContext, int id);

// Sorts the faces of the part with design-model face-track attributes: kind 1 into list 1,
// kind 2 into list 2, kind 3 into the map under the attribute's value (the first face stays).
[[nodiscard]] int TWGetFacesByDMFaceTrackAttribute(int part, std::map<int, int> *map, TWGrowableArray<int> *list1,
                                     TWGrowableArray<int> *list2);

// A temporary plane attribute holding 0 on every entity of both lists: 0, 0x80070057 without
// context or first list, 0x80004005 on a kernel failure.
[[nodiscard]] int TWPutTempPlaneAttributes(bool context, const TAG_LIST *tags1, const TAG_LIST *tags2);
// Turns the temporary plane attributes on the body's faces into constant-face names: 0 when at
// least one was converted, 1 when none was found, 0x80004005 on failure.
[[nodiscard]] int hCreateMonikerAttributesFromTemporaryAttributes(int body, int monikerContext, int id);
