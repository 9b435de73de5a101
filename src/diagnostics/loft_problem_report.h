// Problem report of a loft: every cross section, guide wire and clamp-face body as a transmit
// file, a text report of the sections, start vertices, vertex orders and options, and a Lisp
// script that rebuilds them and calls the kernel's loft. Written only while debug switch 5 is on.
#pragma once

#include <qz/qz.h>

struct TWWideString;

enum : int {
  kTWLoftNotPeriodic = 18020, kTWLoftPeriodic = 18021,
  kTWLoftNatural = 21530, kTWLoftUnconstrained = 21531,
  kTWLoftClampNo = 21540, kTWLoftClampVector = 21541, kTWLoftClampFace = 21542, kTWLoftClampPlanar = 21543,
  kTWLoftSimplifyYes = 21520, kTWLoftSimplifyNo = 21521,
  kTWLoftTopologyMinimal = 21830, kTWLoftTopologyColumns = 21831, kTWLoftTopologyGrid = 21832,
};

// The derivative condition at a profile or along a guide wire.
struct TWLoftDerivative {
  int curvature;   // kTWLoftNatural or kTWLoftUnconstrained
  int clamp_type;  // kTWLoftClamp*
  int n_tangents;  // vector clamp
  const QZ_VECTOR_t *tangents;
  int n_faces;     // face clamp
  const int *faces;
  const int *face_edges;  // one per face, may be null
  int n_magnitudes;
  const double *magnitudes;
  int n_vertices;  // clamp vertices of a vector or face clamp
  const int *vertices;
  QZ_VECTOR_t normal;  // planar clamp
  double magnitude;
};
// Matched vertices from one profile to the next: vertices holds n_matches pairs.
struct TWLoftMapping {
  int profile;
  int n_matches;
  const int *vertices;
};
struct TWLoftGuideClamp {
  int guide_index;
  TWLoftDerivative derivative;
};
// The loft's options, as the report reads them (the kernel has no loft yet).
struct TWLoftOptions {
  int periodic;  // kTWLoftNotPeriodic or kTWLoftPeriodic
  TWLoftDerivative start, end;
  int n_guide_wires;
  const int *guide_wires;
  int simplify;
  int topology_form;
  double tolerance;
  QZ_logical_t minimise_tolerance;
  int update;
  int n_mappings;
  const TWLoftMapping *mappings;
  int n_guide_clamps;
  const TWLoftGuideClamp *guide_clamps;
};

// vertexOrderCounts and vertexOrders together give the ordered vertices of each section.
void TWWriteLoftProblemReport(int sectionCount, const int *profiles, const int *startVertices,
                              const TWLoftOptions *options, const TWWideString *reportName,
                              const int *vertexOrderCounts, const int *const *vertexOrders);
// Appends the result and the tracking fault to the report (created when missing).
void TWWriteLoftProblemResult(int result, int trackingFault, const TWWideString *reportName);
