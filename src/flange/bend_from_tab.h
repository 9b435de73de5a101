// A bend made from a flat strip of a tab: the strip's faces and their twins become an unfolded
// deformed bend, the faces beyond the strip its webs, the deformed-bend update folds the region,
// and the attributes are then turned into ordinary bend and face attributes.
#pragma once

// radius: the outer bend radius, at least 2e-6 above the thickness; angle in radians, above 1e-8; nf the
// neutral factor (replaced by the one the strip's width gives when it has one). The update's
// answer when all else succeeded, a negative status of the twin search, or 0x80004005. A
// failed check changes nothing; attributes written before a later failure stay (the export
// rolls them back). The eleventh argument is not read.
[[nodiscard]] int TWSMCreateBendFromTab(int body, int tabFace, int faceCount, const int *faces, double radius, double angle,
                                        double nf, double thickness, int naming1, int naming2, int unused);
