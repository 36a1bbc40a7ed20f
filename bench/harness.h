#pragma once

// The benchmarks' timing harness, apart from the cases: batches sized to about 20 ms,
// cases timed alone (the median batch) or in turns with the cases they are compared with
// (each case's best turn), figures printed as ratios to a reference, and the goals'
// summary. The cases include this; it knows none of them.

#include "engine/core/surface.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorlix::bench {

// What the cases are timed by. Processor time leaves out the turns other processes take
// on a shared machine: the benchmark thread's on a desktop (the default), node's whole
// process when built for the browser, which has no clock per thread (its compiler and
// collector threads count too). The time that passed is the default under node, and what
// compares the two builds like with like on a quiet machine.
enum class TimeKind { processor, wall };
void time_by(TimeKind kind);
char const* time_kind_name();

// Median nanoseconds per call of `body`, over nine timed batches: for a case compared
// with no other.
double time_ns(std::function<void()> const& body);
// Nanoseconds per call of each case in its best turn: the cases are timed in turns of about
// 20 ms, case after case, 61 turns each, so that every case meets the shared machine's
// quiet moments and busy ones alike, and cases compared are timed under the same load.
std::vector<double> time_together(std::vector<std::function<void()>> const& cases);

void print_header(char const* title);
// One line: the case, its time, and its ratio to the reference time.
void print_case(std::string const& name, double ns, double reference_ns);
// A figure with a goal it must not exceed, for the summary at the end.
void record_goal(std::string const& name, double figure, double goal);
void print_summary();

// The pictures as the naive reference loops draw them: plain SDL surfaces, run-length
// encoded, the fastest form SDL has for alpha-blended drawing. Made once per picture.
class NaivePictures {
public:
    NaivePictures() = default;
    NaivePictures(NaivePictures const&) = delete;
    NaivePictures& operator=(NaivePictures const&) = delete;
    ~NaivePictures();
    SDL_Surface* operator()(Surface const& picture);

private:
    std::map<Surface const*, SDL_Surface*> m_copies;
};

} // namespace vorlix::bench
