// Conical bends: the cone of a bend face and its neutral cone, the cone data stored with a bend,
// and the points of a cone rolled out flat about its apex and back. A generator of the cone
// becomes a straight line through the apex's image, and a turn by an angle about the axis a turn
// by that angle times the sine of the semi-angle in the flat. The flat development works in a
// local frame whose flat is z = 0 with the apex in it and the touching generator along y.
#pragma once

#include <qz/qz.h>

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// The face's cone: location, axis, reference direction, radius at the location, semi-angle.
// 1, or 0 when the face has no cone surface.
[[nodiscard]] int TWSMGetConeOfFace(int face, TWPoint3 *location, TWVector3 *axis, TWVector3 *reference, double *radius,
                                    double *semiAngle);
// The cone of the bend face offset onto its neutral surface (t k from an inner face, t - t k
// from an outer one, Props bit 0x04); 1 or 0.
[[nodiscard]] int TWSMGetNeutralConeOfFace(int face, int props, double t, double k, QZ_CONE_sf_t *out);
// Stores the bend's neutral cone, located and turned by the placement (radius and semi-angle
// as they are), in the bend attribute; 1, or 0 when nothing was stored.
[[nodiscard]] int TWSMSetBendConeData(int face, int attribute, int props, double t, double k, const TWTmat *placement);
// The cone form offset by the distance away from its axis; 1, or 0 when the kernel fails or
// the offset is no cone.
[[nodiscard]] int TWSMOffsetConeForm(const QZ_CONE_sf_t *form, double distance, QZ_CONE_sf_t *out);

// The apex of the cone through P about the axis (point O, unit direction D) with the
// semi-angle; 1, or 0 for a semi-angle below 1e-8 (a cylinder).
[[nodiscard]] int TWSMComputeConeApex(const TWPoint3 &P, const TWPoint3 &O, const TWVector3 &D, double semiAngle,
                                      TWPoint3 *apex);
// P moved by s along the cone normal away from the axis (toward it for the second); 1.
[[nodiscard]] int TWSMOffsetPointAlongConeNormal(const TWPoint3 &P, const TWPoint3 &apex, const TWVector3 &D,
                                                 double semiAngle, double s, TWPoint3 *out);
[[nodiscard]] int TWSMOffsetPointTowardConeAxis(const TWPoint3 &P, const TWPoint3 &apex, const TWVector3 &D,
                                                double semiAngle, double s, TWPoint3 *out);
// The cone point developed into the local flat frame about the apex; 1.
[[nodiscard]] int TWSMDevelopPointOfCone(const TWPoint3 &P, const TWPoint3 &apex, const TWVector3 &D, double semiAngle,
                                         TWPoint3 *out);
// A point of a conical bend's outer face moved onto the neutral cone and developed; 1, or 0
// when it has no apex.
[[nodiscard]] int TWSMUnfoldConeBendPoint(const TWPoint3 &point, const TWPoint3 &axisPoint,
                                          const TWVector3 &axisDirection, double semiAngle, double thickness, double nf,
                                          TWPoint3 *out);
// A flat point of the refold frame (the origin on the touching generator) carried onto the
// cone about its apex and moved off the neutral cone by thickness - nf thickness along the
// normal; non-zero.
[[nodiscard]] int TWSMMapFlatPointOntoCone(const TWPoint3 &point, const TWPoint3 &apex, const TWVector3 &axis,
                                           double semiAngle, double thickness, double nf, TWPoint3 *out);

// The rigid transform that lays a conical bend's moving side into the fixed side's plane about
// the apex, and the bend angle (the turn about the cone between the two sides' in-face
// directions); every failure 0x80004005.
[[nodiscard]] PartOutcome TWSMComputeConicalBendUnfoldTransform(PartOutcome *outcome, TAG_LIST *stationary,
                                                                TAG_LIST *moving, TAG_LIST *bends,
                                                                const TWTmat *placement, double thickness, double nf,
                                                                double *angle, TWTmat *out);

// The bend's cone data as a cone form (for a layer-2 bend, its layer-1 twin's) and the apex;
// non-zero on success.
[[nodiscard]] int TWSMGetConeDataOfBend(int face, QZ_CONE_sf_t *cone, TWPoint3 *apex);
// Moves the cone form: location as a point, axis and reference direction as directions; 1.
int TWSMTransformConeData(QZ_CONE_sf_t *cone, const TWTmat &t);
// The bend's cone and apex in the refold frame, the apex on its y axis; non-zero on success.
[[nodiscard]] int TWSMSetupConicalBendRefold(int face, const TWTmat *refoldFrame, QZ_CONE_sf_t *cone, TWPoint3 *apex);
