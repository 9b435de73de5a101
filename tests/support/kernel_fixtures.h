// Small parts built with kernel calls only: a box, a plate with a round hole, a cylinder and an
// L-shaped solid, plus helpers that turn kernel arrays into vectors, and the block, face and
// attribute helpers the kernel tests share.
#pragma once

#include <qz/qz.h>

#include <array>
#include <vector>

namespace kfix {

// A block x by y by z standing on the origin, centred in x and y.
QZ_tag_t MakeBox(double x = 10, double y = 20, double z = 30);
// A sheet rectangle w by h, as the kernel makes one with no placement given.
QZ_tag_t MakeSheetRectangle(double w = 10, double h = 4);
// A plate w by d by t standing on the origin with a through hole of radius r at its centre.
QZ_tag_t MakePlateWithHole(double w = 100, double d = 60, double t = 2, double r = 10);
// A solid cylinder of radius r and height h along z from the origin.
QZ_tag_t MakeCylinder(double r = 5, double h = 20);
// An L-shaped solid, 20 deep in y: a base 40 x 5 (x from -20 to 20, z from 0 to 5) and an
// upright 5 x 30 (x from 15 to 20, z from 0 to 30). Volume 6500, 8 faces.
QZ_tag_t MakeLSolid();
// A plate 10n by 10n by 1 with an n by n grid of holes of radius 2: 6 + n^2 faces.
QZ_tag_t MakePlateWithHoleGrid(int n);

// The array an enquiry returns, as a vector; the kernel array is released.
std::vector<QZ_tag_t> Take(int n, QZ_tag_t *tags);

using Enquiry = QZ_error_t (*)(QZ_tag_t, int *, QZ_tag_t **);
// The answer of a list enquiry; fails the current test when the kernel does.
std::vector<QZ_tag_t> Ask(Enquiry enquiry, QZ_tag_t entity);

// The one body of a part file (0, failing the current test, when the file holds another count).
QZ_tag_t ReceiveBody(const char *path);

double Volume(QZ_tag_t body);

// Expects the kernel's check of the body to pass with no fault.
void ExpectValid(QZ_tag_t body);

// True while the tag names an entity of the session.
bool Alive(QZ_tag_t tag);

// The body's type (solid, sheet, wire, ...).
int TypeOf(QZ_tag_t body);

// The body's solid regions: a solid in one piece has one, pieces that do not meet one each.
int SolidRegions(QZ_tag_t body);

}  // namespace kfix

// Blocks, sheets, faces found by plane and one-integer attributes, for the kernel tests of
// booleans, imprints, sections, repairs and ranges.
namespace kbt {

// A block x by y by z centred in x and y on (cx, cy), standing on z = cz.
QZ_tag_t Block(double x, double y, double z, double cx, double cy, double cz);
// A round bar of radius r and height h on the z axis through (cx, cy), standing on z = cz.
QZ_tag_t Rod(double r, double h, double cx, double cy, double cz);
// The target after the boolean of the function (QZ_boolean_unite_c, ..._subtract_c, ...) with
// the tool, under default options; the call is expected to succeed.
QZ_tag_t Combine(QZ_tag_t target, QZ_tag_t tool, int function);
// The body moved by the matrix (rows of a 4 x 4 transform), in place; the body returned.
QZ_tag_t Transformed(QZ_tag_t body, const QZ_TRANSF_sf_t &matrix);
// The body turned about the axis through the origin along (x, y, z) by the angle in degrees,
// then shifted by (dx, dy, dz), in place; the body returned.
QZ_tag_t Turned(QZ_tag_t body, double x, double y, double z, double degrees, double dx = 0, double dy = 0,
                double dz = 0);
// The i-th corner, at height z, of a regular polygon of `sides` sides and circumradius 100 about
// the z axis, its corners half a step off the x axis; and the planar sheet of that polygon at z = 0.
std::array<double, 3> RegularPolygonCorner(int sides, int i, double z);
QZ_tag_t RegularPolygonSheet(int sides);
// A rectangular sheet centred at c with its normal along +z (or -z when down).
QZ_tag_t SheetZ(double x, double y, double cx, double cy, double cz, bool down = false);
// The sheets closing a room x 5..8, y -2..2, z 2..6 against the side x = 5 of a 10 block centred
// on the origin: caps at z 2 and 6 (reaching `over` past the room's far wall), walls at y -2 and 2
// and the far wall at x 8.
std::vector<QZ_tag_t> RoomSheets(double over = 0);
// The face of the body whose box lies in the plane coordinate[axis] == value (0 when none).
QZ_tag_t FaceAt(QZ_tag_t body, int axis, double value);
// All such faces.
std::vector<QZ_tag_t> FacesAt(QZ_tag_t body, int axis, double value);
// The attribute definition of that name with one integer field, made on first use in the class.
QZ_tag_t Def(const char *name, int klass = QZ_ATTDEF_class_01_c);
// Attaches an attribute of the definition holding the value, and returns it.
QZ_tag_t Put(QZ_tag_t owner, QZ_tag_t def, int value);
// The values of the owner's attributes of the definition, sorted.
// The owner's attributes of the definition.
std::vector<QZ_tag_t> Attribs(QZ_tag_t owner, QZ_tag_t def);
// The body's attributes of the definition gathered owner by owner (the body, its faces, edges and
// vertices), sorted; and the same as the part-wide enquiry answers it.
std::vector<QZ_tag_t> WalkedAttribs(QZ_tag_t body, QZ_tag_t def);
std::vector<QZ_tag_t> PartWideAttribs(QZ_tag_t body, QZ_tag_t def);
int AttribCount(QZ_tag_t owner, QZ_tag_t def);
std::vector<int> Values(QZ_tag_t owner, QZ_tag_t def);
double Area(QZ_tag_t topol);
// Points on the edge's curve at `samples` + 1 even steps of its interval, ends included.
std::vector<QZ_VECTOR_t> EdgePoints(QZ_tag_t edge, int samples);
// Where the vertex is.
std::array<double, 3> VertexAt(QZ_tag_t vertex);
// How far the edge's curve strays from the surface: the largest distance over 33 such points.
double OffSurface(QZ_tag_t edge, QZ_tag_t surf);
// The face QZ_EDGE_make_faces_from_wire fills the wire body's loop with (it waits for its surface;
// 0 when refused, which fails the current test).
QZ_tag_t FaceOfWire(QZ_tag_t wire);
// Expects every edge of the face to lie on its surface within `off` with a precision under
// `precision`; returns the surface.
QZ_tag_t ExpectEdgesHeld(QZ_tag_t face, double off, double precision);
bool Contains(const std::vector<QZ_tag_t> &v, QZ_tag_t t);
// The line through p along d.
QZ_tag_t Line(double px, double py, double pz, double dx, double dy, double dz);
// Imprints the curve over [t0, t1] on the face, expecting the kernel to accept it.
void Imprint(QZ_tag_t face, QZ_tag_t curve, double t0, double t1);
// A polynomial B-curve: vertices (x, y, z each), distinct knots and their multiplicities.
QZ_tag_t BCurve(int degree, const std::vector<double> &vertices, const std::vector<double> &knots,
                const std::vector<int> &mults);
// A one-span B-surface over [0, 1] x [0, 1]: (u_degree + 1) x (v_degree + 1) vertices, u fastest,
// each of `dim` numbers (4: rational, homogeneous x w, y w, z w, w).
QZ_tag_t BezierPatch(int u_degree, int v_degree, int dim, const std::vector<double> &vertices);
// A plate x 0..10, y 0..20, z 0..2 whose end y = 0 is split at x = 5, the half x 0..5 (*bulged) put
// on a vertical quadratic B-surface spanning z 0..2 exactly that crosses y = 0 along x = 5, so the
// edge it shares with the planar half (*flat) is a bounded B-curve. Volume 400 + 1475 / 252.
QZ_tag_t BSurfaceEndPlate(QZ_tag_t *bulged, QZ_tag_t *flat);
// The single edge of a wire body made of the curve over [t0, t1].
QZ_tag_t WireEdge(QZ_tag_t curve, double t0, double t1);
// The edge of a wire body running straight from p to q.
QZ_tag_t LineEdge(double px, double py, double pz, double qx, double qy, double qz);
// An open wire body of straight edges through the points in order.
QZ_tag_t PolylineWire(const std::vector<std::array<double, 3>> &points);
// A wire of straight edges round the points (closed back to the first) filled with one face by
// QZ_EDGE_make_faces_from_wire: the face waits for its surface.
struct PolygonSheet {
  QZ_tag_t sheet = 0, face = 0;
  std::vector<QZ_tag_t> edges;  // the wire's edges in the order of the points
};
PolygonSheet MakePolygonSheet(const std::vector<std::array<double, 3>> &points);
// A cylinder of radius 5 from z = 0 with its top cut by a crosswise cylinder of radius 20 whose
// lowest line is at z = 15: the top face is a saddle. *top gets it.
QZ_tag_t SaddleTopCylinder(QZ_tag_t *top);

}  // namespace kbt

// Boxes and faces by surface class, for the kernel tests of local operations.
namespace ktest {

QZ_BOX_t Box(QZ_tag_t topol);
// The last face of the body whose surface is of the class; 0 when none.
QZ_tag_t FaceOfClass(QZ_tag_t body, int cls);
// The class of an entity, and of a face's surface (0 when the query fails, which the test reports).
QZ_class_t ClassOf(QZ_tag_t entity);
QZ_class_t SurfaceClass(QZ_tag_t face);

}  // namespace ktest
