/*
 * Imprints a bounded curve piece, or the curve of an existing edge, on a body and reports the one
 * new edge. The edge version works out the curve and interval, reversing the curve if asked, and
 * passes them to the curve version, which does the imprint. That one decides whether the piece
 * closes the body, sets the session's general-topology switch to suit, imprints, and checks the
 * edge count, face count and body type that result. The switch is session-wide state, so its
 * earlier value is read first and put back after success and failure alike.
 */
#include "featurecore/curve_imprint.h"

#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "diagnostics/services.h"

namespace {

bool Coincide(const double a[3], const double b[3]) {
  return TWIsSamePosition(a[0], a[1], a[2], b[0], b[1], b[2]) != 0;
}

void Copy(const QZ_VECTOR_t &v, double out[3]) {
  out[0] = v.coord[0];
  out[1] = v.coord[1];
  out[2] = v.coord[2];
}

// Whether the piece [start, end] of the curve closes the body (a minimum body on itself, an open
// wire between its two free ends); false with *ok false when an enquiry fails.
bool ClosesBody(int body, int type, int curve, double start, double end, bool *ok) {
  *ok = false;
  QZ_VECTOR_t p0, p1;
  if (QZ_CURVE_eval(curve, start, 0, &p0) != 0 || QZ_CURVE_eval(curve, end, 0, &p1) != 0) return false;
  double a[3], b[3];
  Copy(p0, a);
  Copy(p1, b);
  if (type == QZ_BODY_type_minimum_c) {
    *ok = true;
    // The body offers no free ends to compare with, so the piece closes when its own two ends
    // meet.
    return Coincide(a, b);
  }
  int open = 0, first = 0, second = 0;
  if (TWisOpenWire(body, &open, &first, &second) != 0) return false;
  *ok = true;
  if (!open) return false;
  double e1[3], e2[3];
  if (TWGetVertexPointChecked(first, e1) != 0 || TWGetVertexPointChecked(second, e2) != 0) {
    *ok = false;
    return false;
  }
  // The piece may run either way between the two free ends.
  return (Coincide(a, e1) && Coincide(b, e2)) || (Coincide(a, e2) && Coincide(b, e1));
}

int SetGeneralTopology(QZ_logical_t on) {
  const int err = QZ_SESSION_set_general_topology(on);
  if (err) TWPrintMessage("QZ_SESSION_set_general_topology fails with error %d\n", err);
  return err;
}

// The curve reversed as a new free curve of the same class (lines, circles and ellipses).
int MakeReversedCurve(int curve, int *reversed) {
  QZ_class_t cls = 0;
  int err = QZ_ENTITY_ask_class(curve, &cls);
  if (err) return err;
  // Reversing the axis reverses a line's direction and the turning sense of a circle or ellipse.
  // The reference direction stays, so the angle zero remains at the same point and an old
  // parameter t is found at -t.
  auto flip = [](QZ_VECTOR_t *v) {
    for (double &c : v->coord) c = -c;
  };
  if (cls == QZ_CLASS_line) {
    QZ_LINE_sf_t sf;
    err = QZ_LINE_ask(curve, &sf);
    if (err) return err;
    flip(&sf.basis_set.axis);
    return QZ_LINE_create(&sf, reversed);
  }
  if (cls == QZ_CLASS_circle) {
    QZ_CIRCLE_sf_t sf;
    err = QZ_CIRCLE_ask(curve, &sf);
    if (err) return err;
    flip(&sf.basis_set.axis);
    return QZ_CIRCLE_create(&sf, reversed);
  }
  if (cls == QZ_CLASS_ellipse) {
    QZ_ELLIPSE_sf_t sf;
    err = QZ_ELLIPSE_ask(curve, &sf);
    if (err) return err;
    flip(&sf.basis_set.axis);
    return QZ_ELLIPSE_create(&sf, reversed);
  }
  return QZ_ERROR_wrong_class;
}

}  // namespace

bool TWImprintCurveOnBody(int body, int curve, double start, double end, bool closeWire, int *newEdge) {
  if (newEdge) *newEdge = 0;
  int type = 0;
  if (QZ_BODY_ask_type(body, &type) != 0) return false;
  if (type != QZ_BODY_type_minimum_c && type != QZ_BODY_type_wire_c && type != QZ_BODY_type_general_c) return false;
  TAG_LIST regions;
  // Bodies with more than one region are refused before the session or the body is touched.
  if (!query_topology(body, TWRegionClass, &regions) || regions.valid_count() != 1) return false;
  QZ_logical_t general = QZ_LOGICAL_false;
  if (QZ_SESSION_ask_general_topology(&general) != 0) return false;

  bool result = false;
  bool closing = false;
  int nEdges = 0, nFaces = 0;
  TWKernelArray<QZ_tag_t> edges, faces;
  // A single-pass loop: each break leads to the common restore and release steps after it, which a
  // return would skip.
  do {
    if (closeWire && (type == QZ_BODY_type_minimum_c || type == QZ_BODY_type_wire_c)) {
      // An empty piece would have coinciding ends and pass for a closing one.
      if (start == end) break;
      bool ok = false;
      closing = ClosesBody(body, type, curve, start, end, &ok);
      if (!ok) break;
    }
    // The switch is off for a closing piece, which must end as a sheet with one new face, and on
    // for a piece that leaves a wire or general body.
    if (SetGeneralTopology(closing ? QZ_LOGICAL_false : QZ_LOGICAL_true) != 0) break;

    int err = TW_QZ_BODY_imprint_curve(body, curve, start, end, &nEdges, edges.out(), &nFaces, faces.out());
    // The curve belongs to another partition than the body, so the imprint is tried again with a
    // copy.
    if (err == QZ_ERROR_different_partitions) {
      QZ_tag_t copy = 0;
      err = QZ_ENTITY_copy(curve, &copy);
      if (err == 0) {
        err = TW_QZ_BODY_imprint_curve(body, copy, start, end, &nEdges, edges.out(), &nFaces, faces.out());
        // The copy is kept only when a new edge runs on it.
        QZ_tag_t onEdge = 0;
        if (err || nEdges < 1 || QZ_EDGE_ask_curve(edges[0], &onEdge) != 0 || onEdge != copy)
          TWDeleteScratch(copy);
      }
    }
    if (err) {
      TWPrintMessage("Could not get imprint curve");
      break;
    }
    int after = 0;
    // The body already carries the imprint here; a break from now on reports failure without
    // undoing it.
    if (QZ_BODY_ask_type(body, &after) != 0) {
      TWPrintMessage("Could not get body type");
      break;
    }
    if (closing) {
      if (nEdges != 1 || nFaces != 1) {
        TWPrintMessage("Could not imprint curve");
        break;
      }
      if (after != QZ_BODY_type_sheet_c) {
        TWPrintMessage("Invalid body type");
        break;
      }
      if (TWAttachMissingFaceSurfaces(body) != 0) break;
    } else {
      if (nEdges != 1 || nFaces != 0) {
        TWPrintMessage("Could not imprint curve");
        break;
      }
      if (after != QZ_BODY_type_wire_c && after != QZ_BODY_type_general_c) {
        TWPrintMessage("Invalid body type");
        break;
      }
    }
    if (newEdge) *newEdge = edges[0];
    result = true;
  } while (false);

  if (SetGeneralTopology(general) != 0) result = false;
  if (edges.reset() != 0) {
    TWPrintMessage("Failed to free memory");
    result = false;
  }
  // The edge may have been stored before the restore or the release failed.
  if (!result && newEdge) *newEdge = 0;
  return result;
}

bool TWImprintEdgeOnBody(int body, int edge, bool followSense, bool closeWire, int *newEdge) {
  if (newEdge) *newEdge = 0;
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &interval, &sense) != 0) {
    TWPrintMessage("Could not get geometry of edge");
    return false;
  }
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != 0) return false;
  // An edge without vertices keeps the end points that came with its geometry.
  if (vertices[0] && vertices[1]) {
    double p[3];
    for (int k = 0; k < 2; ++k) {
      // ends are in curve order, the vertices in the edge's.
      const int slot = sense ? k : 1 - k;
      if (TWGetVertexPoint(vertices[k], p) != 0) return false;
      ends[slot] = QZ_VECTOR_t{{p[0], p[1], p[2]}};
    }
  }

  QZ_tag_t used = curve;
  double start = interval.value[0], end = interval.value[1];
  QZ_tag_t reversed = 0;
  // In the remaining cases the edge's own curve and interval are used as they are.
  if (followSense && !sense) {
    QZ_class_t reversedClass = 0;
    QZ_INTERVAL_t along;
    // Along the edge: from the end at the curve's interval end to the one at its start.
    if (MakeReversedCurve(curve, &reversed) != 0 || QZ_ENTITY_ask_class(reversed, &reversedClass) != 0 ||
        reversedClass != cls || QZ_CURVE_find_vector_interval(reversed, &ends[1], &ends[0], &along) != 0) {
      if (reversed) TWDeleteScratch(reversed);
      return false;
    }
    used = reversed;
    start = along.value[0];
    end = along.value[1];
  }

  int made = 0;
  const bool ok = TWImprintCurveOnBody(body, used, start, end, closeWire, &made);
  if (!ok) TWPrintMessage("Could not imprint curve on body");
  if (reversed) {
    // The copy stays when the new edge runs on it.
    QZ_tag_t onEdge = 0;
    // The imprint may have made its own copy for another partition; the new edge then runs on that
    // one and this curve is deleted.
    if (!ok || !made || QZ_EDGE_ask_curve(made, &onEdge) != 0 || onEdge != reversed) {
      // A failed delete turns a successful imprint into false, with *newEdge left at 0.
      if (QZ_ENTITY_delete(1, &reversed) != 0 && ok) return false;
    }
  }
  if (!ok) return false;
  if (newEdge) *newEdge = made;
  return true;
}
