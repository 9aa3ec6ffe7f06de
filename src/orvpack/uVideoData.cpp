/*
 * Builds a TVideoData description from a media type's format block. BuildVideoData tries its rules
 * in order and takes the first one that the subtype, format type and block size satisfy. That rule
 * reads width, height, bit count and time per frame from the bitmap header, and for VideoInfo2 and
 * MPEG-2 blocks also the picture aspect pair. ApplyDescriptionRule then derives everything shown
 * from those raw fields, using VideoSubtypeName for the text. VideoDataDiffers compares two
 * descriptions by the fields a viewer would notice.
 */
#include "uVideoData.h"

namespace {

// True only for a FourCC subtype whose lowercased text equals one of the first count names, so the
// names must be given in lower case.
bool HasFourCC(const TMediaType& t, const char* lowerNames[], int count)
{
    if (!IsFourCCGuid(t.subtype))
        return false;
    const QString f = FourCCText(t.subtype.Data1).toLower();
    for (int i = 0; i < count; ++i)
        if (f == QLatin1String(lowerNames[i]))
            return true;
    return false;
}

// Halves go to the even neighbour.
int32_t DivideBy10Even(int32_t v)
{
    // For example, 425 gives 42 (42 is even) and 435 gives 44, while 426 gives 43.
    int32_t q = v / 10;
    const int32_t r = v % 10;
    if (r > 5 || (r == 5 && (q & 1)))
        ++q;
    return q;
}

// bmi and avgTime are byte offsets into the format block, and callers check the block size before
// calling.
void FromBitmapHeader(const QByteArray& b, int bmi, int avgTime, TVideoData& d)
{
    d.Width = ReadI32(b, bmi + fb::BMI_Width);
    d.Height = ReadI32(b, bmi + fb::BMI_Height);
    d.BitCount = ReadI16(b, bmi + fb::BMI_BitCount);
    d.AvgTimePerFrame = ReadI64(b, avgTime);
}

} // namespace

QString VideoSubtypeName(const TMediaType& type)
{
    // FourCC subtypes use their own text. "dvcp" is replaced by "DV Type 1", and the three type 2
    // spellings keep their text with " - DV Type 2" appended.
    if (IsFourCCGuid(type.subtype)) {
        QString name = FourCCText(type.subtype.Data1);
        const QString lower = name.toLower();
        if (lower == QLatin1String("dvcp"))
            name = QStringLiteral("DV Type 1");
        else if (lower == QLatin1String("dvsd") || lower == QLatin1String("dsvd") ||
                 lower == QLatin1String("cdvc"))
            name += QStringLiteral(" - DV Type 2");
        return name;
    }
    struct Rgb { const TGUID* g; const char* name; };
    static const Rgb rgb[] = {
        {&mt::MEDIASUBTYPE_RGB24, "RGB24"}, {&mt::MEDIASUBTYPE_RGB32, "RGB32"},
        {&mt::MEDIASUBTYPE_RGB1, "RGB1"},   {&mt::MEDIASUBTYPE_RGB4, "RGB4"},
        {&mt::MEDIASUBTYPE_RGB8, "RGB8"},   {&mt::MEDIASUBTYPE_RGB565, "RGB565"},
        {&mt::MEDIASUBTYPE_RGB555, "RGB555"},
    };
    for (const Rgb& r : rgb)
        if (type.subtype == *r.g)
            return QString::fromLatin1(r.name);
    // Other subtypes fall back to the compression code in the bitmap header. A format type that
    // matches nothing listed is named "MPEG2".
    if (type.formattype == mt::FORMAT_VideoInfo)
        return FourCCText(ReadU32(type.format, fb::VIH_Bmi + fb::BMI_Compression));
    if (type.formattype == mt::FORMAT_VideoInfo2)
        return FourCCText(ReadU32(type.format, fb::VIH2_Bmi + fb::BMI_Compression));
    if (type.formattype == mt::FORMAT_MPEGVideo)
        return QStringLiteral("MPEG1");
    return QStringLiteral("MPEG2");
}

bool BuildVideoData(const TMediaType& t, TVideoData& d)
{
    const qsizetype n = t.format.size();
    const QByteArray& b = t.format;
    static const char* dvsdCdvc[] = {"dvsd", "cdvc"};
    static const char* dvcpDvsd[] = {"dvcp", "dvsd"};
    int32_t ax = 0, ay = 0;
    // The DV rules come first. A dvsd or dvcp stream in VideoInfo2 therefore takes the second
    // rule, which reads no aspect pair, and so gets akNone rather than an aspect.
    if (HasFourCC(t, dvsdCdvc, 2) && t.formattype == mt::FORMAT_VideoInfo && n >= fb::VIH_Size) {
        FromBitmapHeader(b, fb::VIH_Bmi, fb::VIH_AvgTimePerFrame, d);
    } else if (HasFourCC(t, dvcpDvsd, 2) && t.formattype == mt::FORMAT_VideoInfo2 &&
               n >= fb::VIH2_Size) {
        FromBitmapHeader(b, fb::VIH2_Bmi, fb::VIH2_AvgTimePerFrame, d);
    } else if (t.formattype == mt::FORMAT_MPEG2Video && n >= fb::MPEG2VI_Size) {
        // An MPEG-2 block begins with a VideoInfo2 header, so the same offsets apply.
        FromBitmapHeader(b, fb::VIH2_Bmi, fb::VIH2_AvgTimePerFrame, d);
        ax = ReadI32(b, fb::VIH2_PictAspectRatioX);
        ay = ReadI32(b, fb::VIH2_PictAspectRatioY);
    } else if (t.formattype == mt::FORMAT_VideoInfo && n >= fb::VIH_Size) {
        FromBitmapHeader(b, fb::VIH_Bmi, fb::VIH_AvgTimePerFrame, d);
    } else if (t.formattype == mt::FORMAT_VideoInfo2 && n >= fb::VIH2_Size) {
        FromBitmapHeader(b, fb::VIH2_Bmi, fb::VIH2_AvgTimePerFrame, d);
        ax = ReadI32(b, fb::VIH2_PictAspectRatioX);
        ay = ReadI32(b, fb::VIH2_PictAspectRatioY);
    } else if (t.formattype == mt::FORMAT_MPEGVideo && n >= fb::MPEG1VI_Size) {
        FromBitmapHeader(b, fb::VIH_Bmi, fb::VIH_AvgTimePerFrame, d);
    } else {
        // Only Valid changes here. Every other field keeps the value it had before.
        d.Valid = false;
        return false;
    }
    d.Valid = true;
    d.SubtypeName = VideoSubtypeName(t);
    d.AspectX = ax;
    d.AspectY = ay;
    ApplyDescriptionRule(d);
    return true;
}

void ApplyDescriptionRule(TVideoData& d)
{
    int64_t x = d.AspectX, y = d.AspectY;
    // The kind is set whenever either member of the pair is positive. Both products are exact in
    // 64 bits, so 720x540 counts as 4:3 and 1920x1080 as 16:9.
    if (x > 0 || y > 0) {
        if (x * 3 == y * 4)
            d.AspectKind = akFourThree;
        else if (x * 9 == y * 16)
            d.AspectKind = akSixteenNine;
        else
            d.AspectKind = akOther;
    } else {
        d.AspectKind = akNone;
    }
    // The size comes from the exact pair: the reduced one below is for the text only,
    // and would make 640x426 read as 640x420.
    const int64_t exactX = d.AspectX, exactY = d.AspectY;
    if (d.AspectKind == akOther) {
        // Both members are divided by ten until one of them drops below 100. For example, 640x426
        // becomes 64x43 and reads as "(64x43)".
        while (d.AspectX >= 100 && d.AspectY >= 100) {
            d.AspectX = DivideBy10Even(d.AspectX);
            d.AspectY = DivideBy10Even(d.AspectY);
        }
    }
    switch (d.AspectKind) {
    case akFourThree: d.FormatText = d.SubtypeName + QStringLiteral(" (4x3)"); break;
    case akSixteenNine: d.FormatText = d.SubtypeName + QStringLiteral(" (16x9)"); break;
    case akNone: d.FormatText = d.SubtypeName; break;
    default:
        d.FormatText = d.SubtypeName + QStringLiteral(" (%1x%2)").arg(d.AspectX).arg(d.AspectY);
    }
    // A time per frame of 400000 gives 25.0. A zero or negative time gives 0.
    d.FrameRate = d.AvgTimePerFrame > 0 ? 10000000.0 / double(d.AvgTimePerFrame) : 0.0;
    d.DisplayWidth = d.Width;
    // The width is kept and the height follows the exact pair. For example, width 720 with 16:9
    // gives 405, and with 4:3 gives 540.
    if (exactX <= 0 || exactY <= 0)
        d.DisplayHeight = d.Height;
    else
        d.DisplayHeight = int32_t(int64_t(d.Width) * exactY / exactX);
    d.SizeText = QStringLiteral("%1x%2").arg(d.DisplayWidth).arg(d.DisplayHeight);
}

bool VideoDataDiffers(const TVideoData& a, const TVideoData& b)
{
    // Raw Width and Height are not compared, only the display size derived from them. Valid,
    // AspectKind and the two texts are not compared either.
    return a.DisplayWidth != b.DisplayWidth || a.DisplayHeight != b.DisplayHeight ||
           a.BitCount != b.BitCount || a.FrameRate != b.FrameRate ||
           a.AvgTimePerFrame != b.AvgTimePerFrame || a.SubtypeName != b.SubtypeName ||
           a.AspectX != b.AspectX || a.AspectY != b.AspectY;
}
