/*
 * Checks that a relief tool has faces on both sides of the sheet, then passes its record to the
 * shared naming routine; nothing is cut here.
 */
#include "contourflange/hem_relief_edges.h"

#include "base/common.h"
#include "flange/bend_relief_wire.h"

int TWSMTrimBendReliefEdges(const TWSMReliefEdgeRecord &r) {
  // An empty cap list is refused like a missing one, before anything is named.
  if (!r.relief || !r.caps1 || !r.caps2 || r.caps1->count() == 0 || r.caps2->count() == 0) return TW_E_INVALIDARG;
  // Both end references are the same edge, because the relief belongs to a single chain end.
  const TWSMReliefNamingArgs naming{.relief = r.relief,
                                    .P1 = r.P1,
                                    .P2 = r.P2,
                                    .referenceFace = r.referenceFace,
                                    .caps1 = r.caps1,
                                    .caps2 = r.caps2,
                                    .firstNamingTag = r.namingContext,
                                    .secondNamingTag = r.segmentCode,
                                    .body = r.body,
                                    .kind = r.kind,
                                    .variant = r.variant,
                                    .endReference1 = r.endEdge,
                                    .endReference2 = r.endEdge,
                                    .sourceEntity = 0,
                                    .reliefVersion = r.reliefVersion,
                                    .endSwapFlag = r.endSwapFlag};
  const int status = TWSMNameBendReliefFaces(naming);
  // Negative statuses are failures; a positive one is reported as plain success.
  return status < 0 ? status : TW_OK;
}
