#pragma once
// The length of a frame read off presentation time stamps. Samples reach us in decode
// order, B-frames put later pictures first, millisecond stamps jitter and some streams
// vary their rate: the stamps are sorted, the usual gap between neighbours found, and
// the length measured over the run of neighbours that keep to it.
#include <cstdint>
#include <vector>

struct TFrameRate {
    int num = 0, den = 1;  // frames per second; 0 when unknown
};

// In nanoseconds; 0 when the stamps tell nothing (fewer than two distinct ones).
int64_t FrameSpacing(std::vector<int64_t> stamps);
// A common rate (24000/1001, 25, 30000/1001, ...) when the length is within half a
// percent of it, else the rate of the length itself.
TFrameRate RateOfSpacing(int64_t spacingNs);
// Whether a container's rate is one a video can have: streams whose metadata says
// 600 or 90 000 frames per second carry the stamps' clock, not a frame rate.
bool PlausibleRate(int num, int den);
