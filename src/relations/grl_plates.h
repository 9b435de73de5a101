// Plates of the toolkit: the faces of a piece of sheet under an identifier the library chooses.
// Every call answers the toolkit's result (0 success, TW_GRL_MISSING_ARGUMENT for a missing
// required argument); an interaction of 0, where the call allows it, makes one for the call.
#pragma once

#include "relations/grl_frame.h"

// The body of a topology, of a curve, surface or point attached to a body, or a body itself; 0
// when there is none or the class cannot be asked.
[[nodiscard]] int TW_GRL_get_body_of_entity(int entity);

[[nodiscard]] int TW_GRL_face_get_plate_identifier(int face, int *identifier, int interaction);
[[nodiscard]] int TW_GRL_plate_add_thickness_faces(int plate, int count, const int *faces, int interaction);
// The interaction is the caller's.
[[nodiscard]] int TW_GRL_plate_get_identifier(int plate, int *identifier, int interaction);
[[nodiscard]] int TW_GRL_plate_remove_faces(int count, const int *faces, int interaction);
// Adds the asked data to the sets; body must be given but is not used otherwise.
[[nodiscard]] int TW_GRL_get_plate_data_from_tag(int body, int plate, int interaction, int *identifier,
                                                 TWGRLTagSet *layer1, TWGRLTagSet *layer2, TWGRLTagSet *thickness);
[[nodiscard]] int TW_GRL_plate_delete(int plate, int interaction);
[[nodiscard]] int TW_GRL_plate_get_thickness(int plate, int interaction, double *thickness);
[[nodiscard]] int TW_GRL_get_plates_from_id(int body, TWGRLTagSet *plates, int identifier, int interaction);
[[nodiscard]] int TW_GRL_plate_get_connectors(int plate, int interaction, TWGRLTagSet *connectors);
[[nodiscard]] int TW_GRL_face_get_plate_tag(int face, int *plate, int interaction);
[[nodiscard]] int TW_GRL_get_plates_connectors(int body, TWGRLTagSet *plates, TWGRLTagSet *connectors, int interaction);
// The one plate of the identifier: found with its data; none: 0, not found; several:
// TW_GRL_MISSING_ARGUMENT's value 1, not found, the outputs untouched.
[[nodiscard]] int TW_GRL_get_plate_data_from_id(int body, int identifier, bool *found, int interaction, int *plate,
                                                TWGRLTagSet *layer1, TWGRLTagSet *layer2, TWGRLTagSet *thickness);
// True when the plate cannot be read or both its layers are empty; always answers 0.
int TW_GRL_plate_is_empty(int body, int plate, int interaction, bool *empty);
// A plate under a taken identifier replaces the old one with replace set; else 1 and nothing made.
[[nodiscard]] int TW_GRL_make_plate(int identifier, int layer1Count, const int *layer1, int layer2Count,
                                    const int *layer2, int thicknessCount, const int *thicknessFaces, double thickness,
                                    int *plate, int interaction, bool replace);
// Appends the plates of the identifier to plates; with merge, several plates become one (the
// union of their faces, the last one's thickness) and only that one is appended. A merge that
// fails leaves every plate as it was.
[[nodiscard]] int TW_GRL_get_plate_tags_from_identifier(int body, int identifier, bool *found, int interaction,
                                                        GRL::Array<int> *plates, bool merge);
