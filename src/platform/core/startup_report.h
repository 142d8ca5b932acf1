// With RINGS_REPORT_FIRST_FRAME=1, moments of the start-up on the wall clock, which a launcher can
// read beside its own: the first frame shown, and the window's steps before it.
#pragma once

// Says "rings: WHAT at SECONDS.NANOSECONDS" on stderr when RINGS_REPORT_FIRST_FRAME is 1.
void reportStartupMoment(const char* what);
