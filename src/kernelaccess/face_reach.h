// Whether two planar faces come within a reach of each other, told where the library can tell it
// without the kernel's measure, which costs as much as a small boolean: faces on planes standing
// farther apart than the reach cannot come within it, and faces with a corner in common touch.
#pragma once

#include <vector>

#include "kernelaccess/face_normals.h"
#include "math/tw_math.h"

// What the library reads of a planar face for the question, once for many pairs: its plane, the
// sphere round its box and its vertices' points. Unread for a face on another surface or a
// failed enquiry (the kernel then measures).
struct TWFaceReachSketch {
  int face = 0;
  bool read = false;
  TWPlane plane;
  TWPoint3 centre{0, 0, 0};
  double radius = 0;
  std::vector<TWPoint3> corners;
};
[[nodiscard]] TWFaceReachSketch TWSketchFaceForReach(int face);

// True when the faces come closer than `reach` (below 1e-3): the kernel's measure, or the
// library's answer where the sketches give it (a library shortcut, counted as
// TWLibraryShortcut::FaceReach). A failed measure is no contact.
[[nodiscard]] bool TWFacesWithinReach(const TWFaceReachSketch &a, const TWFaceReachSketch &b, double reach);
