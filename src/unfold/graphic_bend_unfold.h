// Data that hangs on a bend face without being part of its boundary, developed with the face:
// the positions of its graphic-bend attributes and the points of its added geometry. Each
// position follows the rule of the face's surface, with the frame and radii of the face itself:
// a cylinder by d (its axis on x = 0, z = -d of the local frame) and e (the radius an angle is
// measured on), a cone by its axis point and direction (both or neither) and semi-angle alpha,
// any other surface by its frame sequence on the neutral layer (K, T). toLocal and toGlobal are
// kernel transforms into the development frame and back.
#pragma once

struct TWFrameSequence;
struct TWTmat;

// Develops the position in place: 0, or the code of the failing kernel call (position unchanged).
// A development that cannot place the point leaves it where it is and answers 0.
[[nodiscard]] int TWSMUnfoldGraphicBendVector(const double *axisDirection, int face, int surfaceClass, double K, double T, double d,
                                double e, const double *axisPoint, double alpha, int toLocal, int toGlobal,
                                const TWFrameSequence *frames, double g, double position[3]);
// The face's graphic-bend attributes (or, when it has none, its other-layer face's); 0 or the
// code of the failing call.
[[nodiscard]] int TWSMUnfoldGraphicBendAttributes(int face, double K, double T, double d, double e, const double *axisPoint,
                                    const double *axisDirection, double alpha, int toLocal, int toGlobal,
                                    const TWFrameSequence *frames);
// The points among the face's added geometry, replaced by developed points; 0, 0x80004005 when
// the face's properties cannot be read, or the code of the failing call. On failure the face's
// added geometry and its points are as they were.
[[nodiscard]] int TWSMUnfoldAddedGeometryPoints(int face, double K, double T, double d, double e, const double *axisPoint,
                                  const double *axisDirection, double alpha, int toLocal, int toGlobal,
                                  const TWFrameSequence *frames);

// Both of the above for a bend face developed into the frame that `placement` carries to the
// flat, on a best-effort basis: a face without graphic-bend attributes or added points, or one
// whose points cannot be read, develops all the same. False only when the placement has no
// inverse or its kernel transforms cannot be made.
[[nodiscard]] bool TWSMDevelopBendFaceMarkings(int face, double K, double T, double d, double e, const double *axisPoint,
                                               const double *axisDirection, double alpha, const TWTmat &placement,
                                               const TWFrameSequence *frames);
