// Kernel-private: the spur-aware view of a face shared by the body and face checks, and the test
// switch that turns the closed-form shortcuts off.
#pragma once

#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <utility>
#include <vector>

namespace qzk {

// True while a test has the kernel's closed-form shortcuts off (the face checks, the imprint, the
// coincidence test, the booleans' direct ways), to compare their answers with the general ones.
bool general_paths_only();

// The analyser's verdict on a solid, or a compound of solids, some of whose faces are shown sound
// in closed form, reached face by face: 1 sound, 0 not, -1 when it must judge the shape whole
// (another kind of shape, no face shown sound, or the general paths asked for).
int sound_face_by_face(const TopoDS_Shape &shape);

// A spur edge runs out and back inside one face: used there once each way, not a seam and in no
// other face. The analyser takes it for an open or unorientable loop, so checks judge the face's
// loops on a copy with the spur uses taken out and the rest of each wire kept. The copy is new
// (the body's shapes are left as they are) but keeps the original's edges, so a fault found on
// it names the body's edge.
struct SpurFreeFace {
  TopoDS_Face face;  // located and oriented as the original
  // Each wire of the original with its copy: the wire itself when it has no spur, null when
  // nothing but spurs is left of it.
  std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> wires;
};

// edge_faces: the body's edges with the faces that use them. False, out untouched, when the
// face has no spurs.
bool without_spurs(const TopoDS_Face &face, const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces,
                   SpurFreeFace &out);

}  // namespace qzk
