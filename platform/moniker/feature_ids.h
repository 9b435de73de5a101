// The features a face belongs to, as the naming services see them: the feature named in the
// face's name and the feature the face was associated with. Formed features that split the
// thickness faces of the sheet hand each piece to the feature on its side.
#pragma once

// Writes up to capacity feature ids of the face (the named feature first) and their number;
// *extra receives a buffer the caller releases with KrMMNKRFreeFeatureIdExtra (null here).
// 0, or -1 for a tag that is no face or a missing output.
[[nodiscard]] int KrMMNKRGetFaceFeatureIds(int face, int capacity, int *ids, int *count, int **extra);
void KrMMNKRFreeFeatureIdExtra(int *extra);
// The face no longer belongs to the feature: its name stops naming it and an association with
// it goes. 0, or -1 for a tag that is no face or a failed change.
[[nodiscard]] int KrMMNKRDropFaceFeatureId(int face, int featureId);
// The face loses its feature association. 0, or -1.
[[nodiscard]] int KrMMNKRClearFaceFeatureAssociation(int face);
