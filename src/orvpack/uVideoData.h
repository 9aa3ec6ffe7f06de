#pragma once
// Video description built from a media type, and its byte form for the messages
// posted to the video manager.
#include "uMediaTypes.h"

struct TVideoData {
    bool Valid = false;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    int64_t AvgTimePerFrame = 0;  // 100 ns
    QString SubtypeName;
    int32_t AspectX = 0;
    int32_t AspectY = 0;
    int32_t DisplayWidth = 0;
    int32_t DisplayHeight = 0;
    double FrameRate = 0;
    QString SizeText;
    int32_t AspectKind = 0;  // 0 = 4:3, 1 = 16:9, 2 = no aspect information, 3 = other
    QString FormatText;

    friend bool operator==(const TVideoData&, const TVideoData&) = default;
};

enum TAspectKind : int32_t { akFourThree = 0, akSixteenNine = 1, akNone = 2, akOther = 3 };

// Name of the video subtype of a media type.
QString VideoSubtypeName(const TMediaType& type);

// Applies the first building rule that fits; when none fits, Valid becomes false and
// nothing else changes. Returns Valid.
bool BuildVideoData(const TMediaType& type, TVideoData& data);

// Aspect kind, reduced pair, format text, frame rate, display size and size text.
void ApplyDescriptionRule(TVideoData& data);

// True when the fields a viewer sees differ (display size, bit count, frame rate,
// time per frame, subtype name, aspect pair).
bool VideoDataDiffers(const TVideoData& a, const TVideoData& b);

