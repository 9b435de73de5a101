// History-free removal of a bend: its material is cut out of the part so that the two flanges end
// in flat cut faces laid on the bend's connector planes; a sheet copy of the bend's faces keeps
// what the re-creation needs, the cut faces named in its bend attributes.
#pragma once

#include <vector>

#include "kernelaccess/scoped_kernel_state.h"

// Cuts the slab of every face with the bend's id out of the part at once, the open sides of each
// slab capped by the connector planes. bodies (optional) receives the bodies the part became
// (the part first). 0 or 1 (the last capping verdict); a negative code.
[[nodiscard]] int TWSMCutOutBendSlab(int body, int bendFace, std::vector<int> *bodies = nullptr);
// Gives each face of the solid without a surface (where the slab was open) a copy of the
// connector plane at its place, or a fitted surface without one. 1 when a face ended off its
// plane or failed its check with 13803 (the caller makes the solid again without capping);
// 0; a negative code.
[[nodiscard]] int TWSMCapBendSolidWithConnectorPlanes(int solid, int bendFace);
// Splits each side face that runs unbroken from a flange through the bend at the bend's mold
// lines, by a straight edge across the sheet between the ends of the junction edges of the two
// layers, so that every slab of the bend ends at a chain across the thickness. The number of cuts
// made, or 0x80004005.
[[nodiscard]] int TWSMSplitSideFacesAtMoldLines(int bendFace);
// Cuts the bend out, then writes the cut faces into the bend attributes of the sheet's copies,
// marks them, lays them on their connector planes and records (plane, face) in the mapping data.
// operation 0: no toolkit entries. Non-negative on success; a negative code.
[[nodiscard]] int TWSMRemoveBendAndMore(int body, int operation, int mappingData, int bendFace, int sheet);
// Gives every vertex of the bend's junction edges without an index marker its own tag as one.
[[nodiscard]] int TWSMTagBendBoundaryVertices(int bendFace);
// Puts a copy of the plane on the planar face unless the face already lies on it facing its way.
void TWSMReplacePlanarFaceGeometry(int face, int plane);
// One sheet body of copies of the faces (apiName names the kernel call in the journal), each copy
// with the face-and-bend attribute of the face it was copied from. 0 or 0x80004005.
[[nodiscard]] int TWSMMakeOneSheetOfFaces(const std::vector<int> &faces, const char *apiName, CTWScratchBody *sheet);
