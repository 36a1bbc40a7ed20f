/*
 * Times a callable by doubling a batch until it runs longer than about 20 ms, then dividing the
 * batch's time by its calls. A case on its own gets the median of its batches, while cases to be
 * compared are interleaved and keep their smallest time. The kind of clock is one setting for the
 * whole program, read anew at each clock reading, so it must be chosen before timing and left
 * alone during it. Goals collect in a list while the cases run and are judged when the summary is
 * printed.
 */
#include "bench/harness.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#ifdef __EMSCRIPTEN__
// Microseconds of processor time node's process has used.
EM_JS(double, node_processor_us, (), {
    var used = process.cpuUsage();
    return used.user + used.system;
});
#endif

namespace vorlix::bench {

namespace {

#ifdef __EMSCRIPTEN__
TimeKind time_kind = TimeKind::wall;
#else
TimeKind time_kind = TimeKind::processor;
#endif

// Readings are nanoseconds held in a double. The two kinds of clock count from different origins,
// so just the difference between two readings of the same kind means something.
struct Clock {
    using time_point = std::chrono::duration<double, std::nano>;
    static time_point now() {
#ifdef __EMSCRIPTEN__
        // Node reports microseconds, hence the factor 1e3. Wall time falls through to
        // clock_gettime below.
        if (time_kind == TimeKind::processor)
            return time_point(::node_processor_us() * 1e3);
#endif
        timespec now{};
        clock_gettime(time_kind == TimeKind::wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec));
    }
};

// Nanoseconds per call over one batch of `batch` calls.
double time_batch(std::function<void()> const& body, int batch) {
    auto const start = Clock::now();
    for (int i = 0; i < batch; ++i)
        body();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch;
}

// Warms `body` up, then finds how many calls take about 20 ms.
int sized_batch(std::function<void()> const& body) {
    // These calls also pay for work done once, such as the copies NaivePictures makes on first
    // use.
    for (int i = 0; i < 3; ++i)
        body();
    int batch = 1;
    // Multiplying by the batch turns time per call back into the batch's total. A 3 ms call gives
    // 3, 6, 12 and then 24 ms, so the result is 8. The second condition ends the loop for a body
    // that takes next to no time.
    while (time_batch(body, batch) * batch <= 20e6 && batch <= (1 << 24))
        batch *= 2;
    return batch;
}

} // namespace

void time_by(TimeKind kind) {
    time_kind = kind;
}

char const* time_kind_name() {
    if (time_kind == TimeKind::wall)
        return "the time that passed";
#ifdef __EMSCRIPTEN__
    return "node's processor time";
#else
    return "this thread's processor time";
#endif
}

double time_ns(std::function<void()> const& body) {
    int const batch = sized_batch(body);
    std::vector<double> samples;
    for (int round = 0; round < 9; ++round)
        samples.push_back(time_batch(body, batch));
    // Puts the median of the nine at index 4 without sorting the rest.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

std::vector<double> time_together(std::vector<std::function<void()>> const& cases) {
    constexpr int turns = 61;
    std::vector<int> batches;
    // Every batch is sized before the first turn, so a case's batch stays the same through all
    // turns.
    for (auto const& body : cases)
        batches.push_back(sized_batch(body));
    std::vector<double> best(cases.size(), std::numeric_limits<double>::infinity());
    for (int turn = 0; turn < turns; ++turn) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // One call untimed: the case before may have taken the caches.
            cases[i]();
            best[i] = std::min(best[i], time_batch(cases[i], batches[i]));
        }
    }
    return best;
}

NaivePictures::~NaivePictures() {
    for (auto const& [picture, copy] : m_copies)
        SDL_FreeSurface(copy);
}

SDL_Surface* NaivePictures::operator()(Surface const& picture) {
    // A new key starts out as null, which marks a copy still to be made. The key is the picture's
    // address, so later changes to its pixels don't reach the copy.
    auto& copy = m_copies[&picture];
    if (!copy) {
        copy = SDL_ConvertSurfaceFormat(picture.sdl(), picture.pixel_format(), 0);
        SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_BLEND);
        // SDL does the encoding when the copy is first blitted, so the warm-up calls absorb that
        // cost too.
        SDL_SetSurfaceRLE(copy, 1);
    }
    return copy;
}

void print_header(char const* title) {
    std::printf("\n%s\n%-58s %12s %8s\n", title, "case", "time", "ratio");
}

void print_case(std::string const& name, double ns, double reference_ns) {
    std::printf("%-58s %9.1f us %8.3f\n", name.c_str(), ns / 1000.0, ns / reference_ns);
}

namespace {
struct Goal {
    std::string name;
    double figure;
    double goal;
};
// Built on first use and kept in the order recorded, which is the order the summary prints.
std::vector<Goal>& goals() {
    static std::vector<Goal> recorded;
    return recorded;
}
} // namespace

void record_goal(std::string const& name, double figure, double goal) {
    goals().push_back({name, figure, goal});
}

void print_summary() {
    if (goals().empty())
        return;
    std::printf("\nSummary (figure, goal)\n");
    // The limit itself counts as met. A figure that is not a number fails the comparison and shows
    // as missed.
    for (auto const& [name, figure, goal] : goals())
        std::printf("%-70s %6.3f <= %5.2f  %s\n", name.c_str(), figure, goal,
                    figure <= goal ? "met" : "MISSED");
}

} // namespace vorlix::bench
