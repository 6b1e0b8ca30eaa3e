#pragma once

// Tick spacing for axes whose keys are sample or coefficient indices. Only a
// whole number names a sample, so every tick and sub-tick sits on one: the
// step is 1, 2 or 5 times a power of ten and never below 1, and the sub-ticks
// divide a step into whole numbers as well.
//
// Keys are indices, far below 2^53, where every multiple of a whole step is an
// exact whole double; beyond 2^53 every double is whole anyway.

// The step between ticks for a view `span` indices wide that should carry
// about `wantedIntervals` intervals: the 1-2-5 step nearest to
// span / wantedIntervals, and 1 when that is at most 1.5 (also for a span of
// zero, a negative or non-finite span, or wantedIntervals below 1). A view
// wider than 1.5 * wantedIntervals then holds from 0.7 to 1.75 times
// wantedIntervals intervals.
double IndexTickStep(double span, int wantedIntervals);

// How many sub-ticks lie between two ticks `step` apart (a step from
// IndexTickStep) so that each one is a whole number: none between neighbours
// (1), one (2), four (5 and 10^k), three (2 * 10^k for k >= 1) and four
// (5 * 10^k for k >= 1).
int IndexSubTickCount(double step);
