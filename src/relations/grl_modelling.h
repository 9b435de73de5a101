// The toolkit's two modelling calls and the modelling tolerance, with the per-body tolerance
// attribute that says which tolerance the toolkit should use for a body.
#pragma once

#include "relations/grl_frame.h"

// The toolkit's own modelling tolerance, for a body that carries no tolerance attribute.
inline constexpr double TW_GRL_DEFAULT_TOLERANCE = 1e-6;
inline constexpr const char *TW_GRL_TOLERANCE_ATTRIBUTE_NAME = "TWGRLAttribute1";

[[nodiscard]] int TW_GRL_delete_faces(int count, const int *faces, int interaction, int body);
// Moves the faces of first by the distance (not below 1e-8), holding those of second; option
// set 0 makes one with no deviation allowed.
[[nodiscard]] int TW_GRL_MakeOffset(int body, const TWGRLTagSet &first, const TWGRLTagSet &second, double distance,
                                    int interaction, int options);
// No reports.
[[nodiscard]] int TW_GRL_SetModellingTolerance(int interaction, double tolerance);
[[nodiscard]] int TW_GRL_GetModellingTolerance(int interaction, double *tolerance);
// The interaction's tolerance becomes the one stored on the entities' bodies (nothing is called
// when that is the default).
[[nodiscard]] int TWGRLSetGRLModellingTolerance(int interaction, int count, const int *entities);
// The tolerance attribute definition, found by name or made; 0 when neither works.
[[nodiscard]] int TWGRLGetTWGRLToleranceAttributeAttdef();
// 0 when every entity is a body, 3 otherwise.
[[nodiscard]] int ValidateInputTopologies(const int *entities, int count);
// The tolerance stored on the entities' bodies; 1e-6 when nothing (readable) is stored.
[[nodiscard]] double TWGRLGetTWGRLToleranceFromAttribute(int count, const int *entities);
// 2e-5 when the body's imprecise edges make the kernel find more blends at 2e-5 than at 1e-6.
[[nodiscard]] double GetTWGRLToleranceToSetInAttribute(int body);
// Rewrites the bodies' tolerance attributes (tolerances optional: worked out per body); 0, a
// kernel code, or 3.
[[nodiscard]] int TWGRLSetTWGRLToleranceAttribute(int count, const int *bodies, const double *tolerances);
