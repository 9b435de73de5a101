// The kernel's XML journal, started and stopped around wrapped kernel calls.
#pragma once

// Starts the kernel journal at the path (the kernel adds ".XML") with report kind 23140 or
// 23141; the kernel's code.
[[nodiscard]] int TWKernelJournalStart(const char *path, int kind);
[[nodiscard]] int TWKernelJournalStop();
