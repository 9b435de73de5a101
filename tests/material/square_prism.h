// A base protrusion request of one 20 x 20 square on the plane z = 0 (normal +z), 10 along the
// normal, with start and end treatment records to fill: the fixture of the treatment tests.
#pragma once

#include <vector>

#include "kernel_fixtures.h"
#include "material/protrusion_driver.h"

struct SquarePrism {
  std::vector<KrMProfileRecord> profiles;
  KrMProfilePlane plane{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  KrMTreatmentData start, end;
  int target = 0;
  int errorCode = 0;
  KrMProtrusionData q;

  // Squares centred at (cx, 0) for each centre; anticlockwise about the normal unless clockwise.
  explicit SquarePrism(bool clockwise = false, int side = KrMSideAlong, double distance = 10,
                       const std::vector<double> &centres = {0}) {
    for (double cx : centres) {
      KrMProfileRecord p;
      p.sheet = kbt::SheetZ(20, 20, cx, 0, 0, clockwise);
      profiles.push_back(p);
    }
    q.operation = 1;
    q.target = &target;
    q.profileCount = static_cast<unsigned>(profiles.size());
    q.profiles = profiles.data();
    q.plane = &plane;
    q.extent = KrMExtentFinite;
    q.side = side;
    q.distance = distance;
    q.errorCode = &errorCode;
    q.startTreatment = &start;
    q.endTreatment = &end;
  }
  SquarePrism(const SquarePrism &) = delete;
  SquarePrism &operator=(const SquarePrism &) = delete;
  int Run() { return KrMProtrusionFunction(q); }
};
