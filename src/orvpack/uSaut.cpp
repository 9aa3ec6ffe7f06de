#include "uSaut.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int64_t kPerMs = 10000;  // 100 ns units in a millisecond

} // namespace

void TSaut::Reset()
{
    m_have = false;
    m_prev = m_last = m_candidate = TSeen{};
    m_sceneStart = -1;
    m_pending = false;
    m_reason = TSceneReason::None;
    m_count = 0;
}

TSceneReason TSaut::Break(const TDVframeData& a, const TVideoData& va, const TDVframeData& b, const TVideoData& vb,
                          int64_t elapsed, int toleranceMs)
{
    if (a.HasDate != b.HasDate)
        return TSceneReason::DatePresence;
    if (VideoDataDiffers(va, vb))
        return TSceneReason::Description;
    if (a.HasDate && b.HasDate) {
        const double jumpMs = std::abs(b.RecordingDate - a.RecordingDate) * kMsPerDay;
        // The clock counts whole seconds: a jump is measured against the time that
        // passed, so the tolerance alone covers the rounding.
        const double allowedMs = double(std::max(0, toleranceMs)) + double(std::max<int64_t>(0, elapsed)) / kPerMs;
        if (jumpMs > allowedMs + 0.5)  // half a millisecond: dates are doubles
            return TSceneReason::DateJump;
    }
    return TSceneReason::None;
}

TSceneReason TSaut::BreakBetween(const TSeen& a, const TSeen& b) const
{
    // The time between two frames that follow each other counts for nothing: within a
    // recording their dates differ by at most the second the clock ticked.
    const int64_t frames = b.index - a.index - 1;
    const int64_t elapsed = std::max<int64_t>(0, frames) * std::max<int64_t>(0, b.video.AvgTimePerFrame);
    return Break(a.frame, a.video, b.frame, b.video, elapsed, DateToleranceMs);
}

TSceneReport TSaut::StartReport(const TSeen& first, int64_t sceneStart, TSceneReason reason)
{
    TSceneReport r;
    r.End = false;
    r.Frame = first.frame;
    r.Frame.SceneStart = int32_t(sceneStart);
    r.Frame.SceneEnd = -1;
    r.Frame.SceneReason = uint8_t(reason);
    // The earliest date of a scene is counted from its start.
    r.Frame.EarliestDate = first.frame.HasDate ? first.frame.RecordingDate : 0;
    return r;
}

void TSaut::Confirm(std::vector<TSceneReport>& out)
{
    TSceneReport end;
    end.End = true;
    end.Frame = m_last.frame;
    end.Frame.SceneStart = int32_t(m_sceneStart);
    end.Frame.SceneEnd = int32_t(m_last.index);
    out.push_back(end);
    m_sceneStart = m_candidate.index;
    out.push_back(StartReport(m_candidate, m_sceneStart, m_reason));
    m_pending = false;
    m_count = 0;
}

std::vector<TSceneReport> TSaut::Frame(const TDVframeData& frame, const TVideoData& video, int64_t index)
{
    std::vector<TSceneReport> out;
    const TSeen cur{frame, video, index};
    if (!m_have || index != m_prev.index + 1) {
        // The stream's start, or a gap: nothing to compare with.
        m_have = true;
        m_pending = false;
        m_sceneStart = -1;
        if (index == 0) {
            m_sceneStart = 0;
            out.push_back(StartReport(cur, 0, TSceneReason::StreamStart));
        }
        m_prev = m_last = cur;
        return out;
    }
    const int confirmation = std::max(1, ConfirmationFrames);
    if (m_pending) {
        if (const TSceneReason r = BreakBetween(m_prev, cur); r != TSceneReason::None) {
            if (BreakBetween(m_last, cur) == TSceneReason::None) {
                m_pending = false;  // back in the old scene: the candidate was damage
            } else {
                m_candidate = cur;
                m_reason = r;
                m_count = 1;
            }
        } else {
            ++m_count;
        }
        if (m_pending && m_count >= confirmation)
            Confirm(out);
    } else {
        TSceneReason r = BreakBetween(m_prev, cur);
        const bool tooLong = MaxSceneFrames > 0 && m_sceneStart >= 0 && index - m_sceneStart >= MaxSceneFrames;
        if (r == TSceneReason::None && tooLong)
            r = TSceneReason::MaxLength;
        if (r != TSceneReason::None) {
            m_pending = true;
            m_candidate = cur;
            m_reason = r;
            m_count = 1;
            if (r == TSceneReason::MaxLength || m_count >= confirmation)
                Confirm(out);
        }
    }
    if (!m_pending)
        m_last = cur;
    m_prev = cur;
    return out;
}

std::vector<TSceneReport> TSaut::End()
{
    std::vector<TSceneReport> out;
    if (m_have) {
        TSceneReport end;
        end.End = true;
        end.Frame = m_last.frame;
        end.Frame.SceneStart = int32_t(m_sceneStart);
        end.Frame.SceneEnd = int32_t(m_last.index);
        out.push_back(end);
    }
    Reset();
    return out;
}
