// The algorithm version each feature of the host was made at, as the host's feature tree keeps
// it, and the registration of the part's attribute definitions.
#pragma once

// Records the version the host's feature was made at (a later record replaces an earlier one).
// 0, or -1 for feature id 0 or a negative version.
int KrMSetFeatureAlgorithmVersion(int featureId, int version);
// The version recorded for the feature; 0, or -1 when none was recorded or version is null.
int ZB_GetFeatureAlgorithmVersionFromFeatureId(int featureId, int *version);
// The version of the feature that made the entity: a face's feature (the one its name carries
// first, then the one it is associated with), or for an edge or a vertex the first such feature
// of its faces. 0, or -1 when the entity has no feature with a recorded version.
int ZB_GetFeatureAlgorithmVersion(int entity, int *version);
// Makes every attribute definition a sheet-metal part keeps with it in the session (those that
// are found afterwards by name); 0, or -1 when one cannot be made.
int KrMRegisterPartAttributes();
