#include "uFrameSpacing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinFps = 0.5;
constexpr double kMaxFps = 250;

} // namespace

int64_t FrameSpacing(std::vector<int64_t> stamps)
{
    std::sort(stamps.begin(), stamps.end());
    stamps.erase(std::unique(stamps.begin(), stamps.end()), stamps.end());
    if (stamps.size() < 2)
        return 0;
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < stamps.size(); ++i)
        gaps.push_back(stamps[i] - stamps[i - 1]);
    std::vector<int64_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int64_t usual = sorted[sorted.size() / 2];
    // The longest run of gaps near the usual one (a missing frame, a pause in a
    // variable-rate stream or a picture still to come in decode order break it); its
    // span over its count averages out the rounding of the stamps.
    size_t bestFrom = 0, bestCount = 0;
    for (size_t i = 0; i < gaps.size();) {
        size_t j = i;
        while (j < gaps.size() && std::llabs(gaps[j] - usual) * 4 <= usual)
            ++j;
        if (j - i > bestCount) {
            bestFrom = i;
            bestCount = j - i;
        }
        i = std::max(i + 1, j);
    }
    if (bestCount == 0)
        return usual;
    return std::llround(double(stamps[bestFrom + bestCount] - stamps[bestFrom]) / double(bestCount));
}

TFrameRate RateOfSpacing(int64_t spacingNs)
{
    if (spacingNs <= 0)
        return {};
    static constexpr TFrameRate common[] = {{10, 1},    {12, 1}, {15, 1},          {20, 1}, {24000, 1001},
                                            {24, 1},    {25, 1}, {30000, 1001},    {30, 1}, {48, 1},
                                            {50, 1},    {60000, 1001}, {60, 1},    {100, 1}, {120, 1}};
    const double frame = double(spacingNs);
    TFrameRate best;
    double bestError = 0.005;
    for (const TFrameRate& r : common) {
        const double exact = 1e9 * r.den / r.num;
        const double error = std::abs(frame - exact) / exact;
        if (error < bestError) {
            best = r;
            bestError = error;
        }
    }
    if (best.num > 0)
        return best;
    // Otherwise in thousandths of a frame per second.
    return {int(std::llround(1e12 / frame)), 1000};
}

bool PlausibleRate(int num, int den)
{
    if (num <= 0 || den <= 0)
        return false;
    const double fps = double(num) / double(den);
    return fps >= kMinFps && fps <= kMaxFps;
}
