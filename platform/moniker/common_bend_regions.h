// The common bend regions the attribute services recognise on a part: a feature that joins
// plates clears what was recognised, so that the next query recognises the part afresh.
#pragma once

// Non-zero when the regions of the body were cleared (a body that holds none included); 0 for a
// tag that is no body.
[[nodiscard]] int TWSMResetCommonBendRegions(int body);
