// A plain-text summary of a kernel assembly or of a single part, for comparing models: the
// numbers of distinct parts, instances and visited assemblies, then every part by name with its
// instance count, class and, for a body, its topology counts.
#pragma once

struct TWWideString;

// Writes the summary to the file of that name inside the temporary folder (the name is made
// safe as one file name). 0 on success; 0x80070057 for version 0, no root entity or an empty
// name (the file, when it could be made, is left empty); 0x80004005 when the file cannot be
// written, the walk of the assembly fails or a kernel enquiry of the listing fails.
[[nodiscard]] int TW_ASSEMBLY_dump(int root, int version, const TWWideString *fileName);
