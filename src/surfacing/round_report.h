// The round's problem report: under debug switch 5 every round leaves, in the library's private
// temporary folder, a transmit file of the bodies it rounds ("Rnd<n>") and a text report
// ("Rnd<n>.Rep") of its blend definitions, options and setbacks, and "Rnd<n>.RepFAILED" when it
// failed. The report never changes the round's result.
#pragma once

#include <string>
#include <vector>

#include "surfacing/round_blends.h"
#include "surfacing/round_options.h"
#include "taglist/tag_list.h"

// One round's report; empty paths when reports are off or no path can be had.
struct KrMRoundReport {
  std::string base;  // the transmit file
  std::string path;  // the text report
  bool firstWrite = true;
};

// Starts the report of the next round (the report number grows by one): the bodies' transmit
// file and the report header.
void KrMOpenRoundReport(KrMRoundReport *report, const std::vector<int> &bodies);
// The edges (and the vertex where the start radius holds) of a constant or linear variable
// placement; a constant one passes its radius twice and shows no end radius.
void KrMReportConstantRound(KrMRoundReport *report, TAG_LIST *list, double startRadius, double endRadius);
// The edges and the given points of a point-based placement.
void KrMReportVariableRound(KrMRoundReport *report, const KrMRoundPointInput *points, int nPoints, TAG_LIST *edges);
// The options and setbacks, and the failure code when the round ended with one (0: none).
void KrMCloseRoundReport(KrMRoundReport *report, const RoundOptions &options, int nSetbacks, const int *setbackEdges,
                         const unsigned char *setbackEnds, const double *setbackDistances, int failureCode);
// Test support: the next report is number n.
void KrMTestSetRoundReportCounter(int n);
