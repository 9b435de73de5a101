// Which face sets of a rib or web tool take part in the final boolean: the sets that hold kept
// faces (and, for a web without extension, the sets beside the kept faces of the companion sets),
// never a set with a face to delete. Working attributes on the tool decide (keep, mark, delete).
#pragma once

#include "taglist/tag_list.h"

// The faces that carry (mode 1) or do not carry (mode 0) an attribute of the definition: 1, or 0
// when a query fails.
[[nodiscard]] int get_faces_with_attribute(TAG_LIST *faces, int mode, int definition, TAG_LIST *out);
[[nodiscard]] int KrMGetFacesWithAttribute(TAG_LIST *faces, int definition, TAG_LIST *out);
// Whether an edge of the faces carries a mark attribute: 1, or 0 when a query fails.
[[nodiscard]] int KrMHasMarkedEdge(TAG_LIST *faces, int *flag);
[[nodiscard]] int KrMFaceHasKeepAttribute(int keepDefinition, int face, int *flag);
// A set with a kept face is of interest; for a web without extension, also one holding a face
// adjacent to a kept face of the companion faces.
[[nodiscard]] int faceset_of_interest(TAG_LIST *faceSet, TAG_LIST *companionFaces, TAG_LIST *keptFaces, int *flag);
// Adds a surviving set's first face to the region-select faces and all its faces to the tool
// faces: 1, or 0 on failure (with extension on, a set without kept faces stops the request).
[[nodiscard]] int process_surviving_faceset(TAG_LIST *faceSet, TAG_LIST *companionFaces, TAG_LIST *toolFaces,
                                            TAG_LIST *regionSelectFaces);
struct KrMFaceSetList {
  int count;
  TAG_LIST *sets;
};
[[nodiscard]] int get_selected_tool_faces_for_boolean(KrMFaceSetList companions, KrMFaceSetList candidates,
                                                      TAG_LIST *toolFaces, TAG_LIST *regionSelectFaces);
// The owners of every attribute of the definition in the part (each once), deleting the
// attributes when asked: 1, or 0 on failure.
[[nodiscard]] int KrMCollectAttributeOwners(TAG_LIST *out, int definition, int part, int deleteThem);
// The faces whose two sides are one shell, or two regions both solid or both void: 1, or 0.
[[nodiscard]] int KrMGetFacesNotBetweenSolidAndVoid(TAG_LIST *faces, TAG_LIST *out);
// Deletes the faces (all of one general body) in one call, without healing: 1, or 0 with the
// body as it was.
[[nodiscard]] int KrMDeleteFacesFromGeneralBody(TAG_LIST *faces);
