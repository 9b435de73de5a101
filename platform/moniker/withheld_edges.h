// Edges the naming withholds from a new feature: an edge the host's naming has taken out of the
// model's live names (for instance one a history-free edit is about to replace) is still in the
// body but must not receive a feature. The naming marks such edges; features ask before using
// an edge the host handed them.
#pragma once

// Non-zero when the naming withholds the edge; 0 for any other entity or tag.
[[nodiscard]] int KrMMNKRIsEdgeWithheld(int edge);
// Marks (on) or clears the mark of the edge. 0, or -1 for a tag that is no edge or a failed
// attribute change.
[[nodiscard]] int KrMMNKRSetEdgeWithheld(int edge, int on);
