// Which face sets of an imprinted target lie between the from face and the to face of a from-to
// extent with an open profile, decided by geometry alone: points sampled on the edges of each
// candidate set are shot along the extrusion direction, and a set is kept when its line meets
// the to face's boundary ahead and (between two faces) the from face's boundary behind; a
// protrusion also needs a sample that falls on its profile.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "taglist/tag_list.h"

// Boundary edges of the face sets next to a from or a to face, with their curves and intervals.
// Empty curves: the record is absent.
struct KrMBoundaryCurves {
  TAG_LIST edges;
  std::vector<int> curves;
  std::vector<QZ_INTERVAL_t> intervals;
  [[nodiscard]] bool Present() const { return !curves.empty(); }
};

// The point the samples are projected onto (along the direction) for the profile test.
struct KrMSampleFrame {
  double point[3];
  double direction[3];
};

// The record of the target's face sets next to the face that carries an attribute of the
// definition, the faces turned toward w (or away from it, as that face is) included.
[[nodiscard]] int KrMGetFaceSetBoundaryCurves(const QZ_BODY_identify_facesets_r_t &sets, int definition,
                                              const double w[3], KrMBoundaryCurves *record);
// The first face of every kept candidate set; 0, 99 (keep or delete definition missing) or a
// kernel code. from may be null (a plane as from reference).
[[nodiscard]] int KrMSelectFaceSetsBySamples(const QZ_BODY_identify_facesets_r_t &sets, int add, int profileCopy,
                                             const KrMSampleFrame &frame, const KrMBoundaryCurves *from,
                                             const KrMBoundaryCurves &to, const double w[3], std::vector<int> *faces);
// Whether a sample projected along the frame's direction falls on the profile copy's kept face
// (on a marked edge of it when the copy has one face); 0, 948 or a kernel code.
[[nodiscard]] int KrMSampleProjectsIntoProfile(int count, const double (*samples)[3], int profileCopy,
                                               const KrMSampleFrame &frame, bool *hit);
// Whether a line through a sample along w meets the to boundary ahead and the from boundary
// behind (or the other way round); without from, the to boundary ahead.
[[nodiscard]] int KrMSamplesCrossBoundaries(int count, const double (*samples)[3], const KrMBoundaryCurves *from,
                                            const KrMBoundaryCurves &to, const double w[3], bool *cross);
// Where the line meets the record's curves: *hit and the range {min, max} of line parameters
// (a parameter within 1e-8 of 0 counts as 0).
[[nodiscard]] int KrMIntersectLineWithCurves(int line, const QZ_INTERVAL_t &interval, const KrMBoundaryCurves &record,
                                             bool *hit, double range[2]);
// Adds the edges of the faces to the list, each once.
[[nodiscard]] int TWAddFaceEdgesToList(int count, const int *faces, TAG_LIST *edges);
