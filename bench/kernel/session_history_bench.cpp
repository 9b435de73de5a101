// Cost of asking the partition for its bodies after the session has made and deleted many
// bodies: it should follow the partition's live bodies, not the tags that died before. Each run
// first makes and deletes `dead` blocks (about 700 tags each; tags are never reused, so the
// history only grows through the runs), then times the enquiry with two live blocks. Counter
// tags_handed_out: the session's tag history when the run was timed.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include "session_sweep.h"

namespace {

QZ_tag_t Block() {
  QZ_tag_t block = 0;
  return QZ_BODY_create_solid_block(10, 10, 10, nullptr, &block) ? 0 : block;
}

void BM_AskBodiesAfterDeadTags(benchmark::State &state) {
  benchfix::SessionSweep sweep;
  for (int64_t i = 0; i < state.range(0); ++i) {
    QZ_tag_t dead = Block();
    if (!dead || QZ_ENTITY_delete(1, &dead)) {
      state.SkipWithError("a block could not be made and deleted");
      return;
    }
  }
  const QZ_tag_t first = Block(), last = Block();
  if (!first || !last) {
    state.SkipWithError("no live blocks");
    return;
  }
  QZ_tag_t partition = 0;
  if (QZ_SESSION_ask_curr_partition(&partition)) {
    state.SkipWithError("no current partition");
    return;
  }
  for (auto _ : state) {
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    if (QZ_PARTITION_ask_bodies(partition, &n, &bodies)) state.SkipWithError("the enquiry failed");
    benchmark::DoNotOptimize(n);
    QZ_MEMORY_free(bodies);
  }
  state.counters["tags_handed_out"] = static_cast<double>(last);
}
BENCHMARK(BM_AskBodiesAfterDeadTags)->Arg(0)->Arg(500)->Arg(5000)->ArgName("dead")->Unit(benchmark::kMicrosecond);

}  // namespace
