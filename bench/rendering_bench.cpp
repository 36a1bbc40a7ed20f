#include "bench/bench.h"

namespace vorlix::bench {

void run_rendering() {}

} // namespace vorlix::bench
