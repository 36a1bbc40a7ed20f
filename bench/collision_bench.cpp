#include "bench/bench.h"

namespace vorlix::bench {

void run_collision() {}

} // namespace vorlix::bench
