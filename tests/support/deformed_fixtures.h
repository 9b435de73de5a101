// A part with a deformed region, built with kernel calls and given its attributes: a plate
// 20 x 10 x 1 (x from -20 to 0, y from 0 to 10, z from 0 to 1), along its edge x = 0 a
// quarter-cylinder deformed bend of inner radius 2 about the line y-wise through (0, 3), and
// beyond it a deform web 10 x 10 x 1 (x from 2 to 3, z from 3 to 13). Layer 1 is the outer side
// (z = 0, the radius-3 cylinder, x = 3). Each layer's bend is one group (the web shares it),
// NF 0.5, angle pi / 2; the bend's Face1Id is the plate face, the web's the bend.
#pragma once

#include <qz/qz.h>

#include <utility>
#include <vector>

#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

namespace dfix {

struct DeformedPart {
  QZ_tag_t body = 0;
  QZ_tag_t outerPlate = 0, innerPlate = 0;  // z = 0 and z = 1
  QZ_tag_t outerBend = 0, innerBend = 0;    // radius 3 and radius 2
  QZ_tag_t outerWeb = 0, innerWeb = 0;      // x = 3 and x = 2
  QZ_tag_t webEnd = 0, plateEnd = 0;        // z = 13 and x = -20
  TWSMID outerGroup{}, innerGroup{};
};
// nf: the bend's neutral factor on both layers.
DeformedPart MakeDeformedPart(double nf = 0.5);

// The developed length of the fixture's bend at NF 0.5: (2 + 0.5) pi / 2.
double DeformedBendDevelopedLength();
// The volume of the bend region: (pi / 4) (3^2 - 2^2) 10.
double DeformedBendVolume();

// Gives the entity a bend (kind 2), deform-bend (kind 4) or deform-web (kind 5) attribute with the values;
// the new attribute's tag.
int PlaceDeformAttribute(QZ_tag_t face, int kind, int layer, int props, double radius, double nf, double angle);

}  // namespace dfix

namespace dfix {

// The same plate, then a half ring of radii 2 and 3 about the same axis cut at z = 3 into two
// quarter bends (x from 0 to 3), and a web 10 x 10 x 1 back over the plate (x from -10 to 0,
// z from 5 to 6). One group per layer holds both bends: the first bend's Face1Id is the plate
// face, its Face2Id the second bend, whose Face2Id is the web. Layer 1 is the outer side (z = 0,
// radius 3, z = 6). Each bend has its neutral factor on both layers.
struct BendChainPart {
  QZ_tag_t body = 0;
  QZ_tag_t outerPlate = 0, innerPlate = 0;
  QZ_tag_t outerFirst = 0, innerFirst = 0;    // the bends below z = 3
  QZ_tag_t outerSecond = 0, innerSecond = 0;  // the bends above z = 3
  QZ_tag_t outerWeb = 0, innerWeb = 0;        // z = 6 and z = 5
};
BendChainPart MakeBendChainPart(double firstNF = 0.5, double secondNF = 0.5);
// 200 + (pi / 2) (3^2 - 2^2) 10 + 100.
double BendChainVolume();

// The axis x and radius of each deform-bend face of the body, rounded to 1e-8 and sorted; each
// face is checked to be a cylinder about a y-wise axis at z = 3.
std::vector<std::pair<double, double>> FoldedCylinders(QZ_tag_t body);

// The same plate, then two quarter bends of radii 2 and 3 that turn opposite ways: the first about
// the axis through (0, 3) up to the wall x from 2 to 3 at z = 3, the second about the axis through
// (5, 3) over to a web 10 x 10 x 1 (x from 5 to 15, z from 5 to 6). Layer 1 (z = 0, z = 5) is the
// first bend's outer face (radius 3) and the second's inner one (radius 2). One group per layer;
// links as in the chain above. The volume is BendChainVolume's.
struct SBendPart {
  QZ_tag_t body = 0;
  QZ_tag_t layer1Plate = 0, layer2Plate = 0;
  QZ_tag_t layer1First = 0, layer2First = 0;
  QZ_tag_t layer1Second = 0, layer2Second = 0;
  QZ_tag_t layer1Web = 0, layer2Web = 0;
};
SBendPart MakeSBendPart(double firstNF = 0.5, double secondNF = 0.5);

}  // namespace dfix

namespace dfix {

// The part with its plate's outer face turned into a bend face (as if it were a bend already
// laid flat), and a flat copy of that plate turned about an axis through the point, with a bend
// attribute of the same id on its outer face: the unfold's result the deformed bend must follow.
// The copy's edge that was the plate's edge at x = 0 is flatEdge.
struct DevelopCase {
  DeformedPart d;
  QZ_tag_t flat = 0, flatEdge = 0;
  TWSMID bendId{};
};
DevelopCase MakeDevelopCase(const QZ_VECTOR_t &through, const QZ_VECTOR_t &axis, double angle);
// Develops the case's deformed bend onto its flat copy; the status, the pieces in *out.
int Develop(DevelopCase &c, int useSlicer, unsigned version, TAG_LIST *out);

}  // namespace dfix
