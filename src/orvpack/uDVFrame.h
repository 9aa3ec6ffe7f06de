#pragma once
// One DV frame (IEC 61834 DIF data): picture system, aspect, recording date and time,
// time code and completeness, read from 10 (525/60) or 12 (625/50) DIF sequences.
#include "uVideoData.h"
#include "platform/uDates.h"

#include <array>
#include <cstddef>

constexpr size_t kDVSequenceSize = 12000;
constexpr size_t kDVFrame625 = 144000;
constexpr size_t kDVFrame525 = 120000;

struct TDVframeData {
    int32_t FrameNumber = 0;
    bool Complete = false;
    uint8_t System = 0;  // 1 = 625/50, 2 = 525/60, 0 = undecided
    bool HasDate = false;
    TDateTime RecordingDate = 0;
    TDateTime EarliestDate = 0;
    QString DateText;
    bool HasTimecode = false;
    std::array<uint8_t, 4> Timecode{};  // hours, minutes, seconds, frames
    QString TimecodeText;
    // Date format texts: long date, long time, and the one used for DateText.
    QString LongDateFormat = QStringLiteral("dddddd");
    QString TimeFormat = QStringLiteral("tt");
    QString DateTimeFormat = QStringLiteral("ddddd - tt");
    // Set by the scene detector (uSaut.h) on the records it reports: the scene's first
    // and last frames, counted by position from the stream's start (-1 unknown), and
    // why it started (a TSceneReason).
    int32_t SceneStart = -1;
    int32_t SceneEnd = -1;
    uint8_t SceneReason = 0;

    friend bool operator==(const TDVframeData&, const TDVframeData&) = default;
};

// Texts used when a frame has no date or no time code.
struct TDVTexts {
    QString NoDate = QStringLiteral("  -  ");
    QString NoTimecode = QStringLiteral("  -  ");
};

// Votes on byte 3 of sequences 0..9 and writes the winner back into them.
uint8_t DVSystemVote(uint8_t* frame, size_t size);
bool DVWideScreen(const uint8_t* frame, size_t size);
// currentYear decides the century of two-digit years.
bool DVRecordingDate(const uint8_t* frame, size_t size, int currentYear, TDateTime& date);
bool DVTimecode(const uint8_t* frame, size_t size, std::array<uint8_t, 4>& timecode);
bool DVComplete(const uint8_t* frame, size_t size, uint8_t system, int sequences);

// Formats a date-time with the classic tokens "dddddd" (long date), "ddddd" (short
// date), "tt" (long time), "t" (short time) in the user's locale.
QString FormatDVDateTime(TDateTime value, const QString& format);
QString FormatDVTimecode(const std::array<uint8_t, 4>& tc);

// Analysis of a separate-stream frame (type 2) and of an interleaved one (type 1).
// Both may repair byte 3 of the sequences in place.
void AnalyseDVType2(uint8_t* frame, size_t size, const TDVTexts& texts, TDVframeData& dv,
                    TVideoData& video);
void AnalyseDVType1(uint8_t* frame, size_t size, const TDVTexts& texts, TDVframeData& dv,
                    TVideoData& video);

// Clears a frame record for a new attachment: texts "   -   ", format texts, counters.
void ResetDVframeData(TDVframeData& dv);
