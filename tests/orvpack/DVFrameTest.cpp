// DV frame analysis on frames built byte by byte: system vote with repair, wide
// screen, recording date, time code, completeness, and truncated frames.
#include "QtPrint.h"
#include "DVBuilder.h"
#include "orvpack/uDVFrame.h"

#include <QDate>
#include <gtest/gtest.h>
#include <vector>

using namespace dvtest;

TEST(DVFrame, SystemVoteRepairsInPlace)
{
    DVBuilder b(true);
    b.Put(2, 3, 0x3F);  // one damaged header
    b.Put(7, 3, 0x00);
    EXPECT_EQ(DVSystemVote(b.f.data(), b.f.size()), 1);
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(b.At(s, 3), 0xBF) << s;

    DVBuilder n(false);
    n.Put(0, 3, 0xBF);
    EXPECT_EQ(DVSystemVote(n.f.data(), n.f.size()), 2);
    EXPECT_EQ(n.At(0, 3), 0x3F);

    DVBuilder tie(false);
    for (int s = 0; s < 5; ++s)
        tie.Put(s, 3, 0xBF);
    EXPECT_EQ(DVSystemVote(tie.f.data(), tie.f.size()), 0);
    EXPECT_EQ(tie.At(0, 3), 0xBF);
    EXPECT_EQ(tie.At(9, 3), 0x3F);
}

TEST(DVFrame, WideScreen)
{
    struct Case { uint8_t mode; uint8_t byte7; bool wide; };
    const Case cases[] = {{0x00, 0, false}, {0x02, 0, true}, {0xFA, 0, true},
                          {0x07, 0x00, true}, {0x07, 0x01, false}, {0x01, 0, false}};
    for (const Case& c : cases) {
        DVBuilder b(true);
        for (int s = 0; s < 12; ++s) {
            b.Put(s, 455, c.mode);
            b.Put(s, 7, c.byte7);
        }
        EXPECT_EQ(DVWideScreen(b.f.data(), b.f.size()), c.wide) << int(c.mode);
    }
    DVBuilder none(true);
    for (int s = 0; s < 12; ++s)
        none.Put(s, 453, 0xFF);
    EXPECT_FALSE(DVWideScreen(none.f.data(), none.f.size()));
}

TEST(DVFrame, RecordingDateAndTimecode)
{
    DVBuilder b(true);
    b.Date(3, 2021, 6, 15, 13, 45, 30);
    b.Date(5, 2019, 1, 1, 0, 0, 0);  // a later sequence is not read
    b.Timecode(0, 1, 60, 3, 4);      // 60 minutes: not a time code
    b.Timecode(1, 1, 2, 3, 4);
    TDateTime date = 0;
    ASSERT_TRUE(DVRecordingDate(b.f.data(), b.f.size(), 2026, date));
    EXPECT_EQ(OleToDateTime(date), QDateTime(QDate(2021, 6, 15), QTime(13, 45, 30)));
    std::array<uint8_t, 4> tc{};
    ASSERT_TRUE(DVTimecode(b.f.data(), b.f.size(), tc));
    EXPECT_EQ(FormatDVTimecode(tc), "1:02:03:04");

    // A two-digit year later than the current one belongs to the last century.
    ASSERT_TRUE(DVRecordingDate(b.f.data(), b.f.size(), 2020, date));
    EXPECT_EQ(OleToDateTime(date).date(), QDate(1921, 6, 15));

    // An impossible date gives no date.
    DVBuilder bad(true);
    bad.Date(0, 2021, 2, 30, 10, 0, 0);
    EXPECT_FALSE(DVRecordingDate(bad.f.data(), bad.f.size(), 2026, date));

    // Month 10+ through the tens bit.
    DVBuilder oct(true);
    oct.Date(0, 2005, 12, 31, 23, 59, 59);
    ASSERT_TRUE(DVRecordingDate(oct.f.data(), oct.f.size(), 2026, date));
    EXPECT_EQ(OleToDateTime(date), QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59)));
}

TEST(DVFrame, Type2AnalysisTexts)
{
    const TDVTexts texts;
    DVBuilder b(true);
    for (int s = 0; s < 12; ++s)
        b.Put(s, 455, 0x02);
    b.Date(0, 2021, 6, 15, 13, 45, 30);
    b.Timecode(0, 1, 2, 3, 4);
    TDVframeData dv;
    ResetDVframeData(dv);
    TVideoData v;
    v.SubtypeName = "dvsd - DV Type 2";
    v.Width = 720;
    v.Height = 576;
    AnalyseDVType2(b.f.data(), b.f.size(), texts, dv, v);
    EXPECT_TRUE(dv.Complete);
    EXPECT_EQ(dv.System, 1);
    EXPECT_TRUE(dv.HasDate);
    EXPECT_EQ(dv.DateText, FormatDVDateTime(dv.RecordingDate, "ddddd - tt"));
    EXPECT_TRUE(dv.DateText.contains(" - "));
    EXPECT_TRUE(dv.DateText.contains("45"));
    EXPECT_TRUE(dv.HasTimecode);
    EXPECT_EQ(dv.TimecodeText, "1:02:03:04");
    EXPECT_EQ(v.FormatText, "dvsd - DV Type 2 (16x9)");
    EXPECT_EQ(v.SizeText, "720x405");

    // No date pack in sequences 0..9 and no time code: the observer's texts.
    DVBuilder plain(false);
    AnalyseDVType2(plain.f.data(), plain.f.size(), texts, dv, v);
    EXPECT_FALSE(dv.HasDate);
    EXPECT_EQ(dv.DateText, "  -  ");
    EXPECT_FALSE(dv.HasTimecode);
    EXPECT_EQ(dv.TimecodeText, "  -  ");
    EXPECT_EQ(dv.System, 2);
    EXPECT_EQ(v.AspectKind, 0);
}

TEST(DVFrame, Type1Completeness)
{
    const TDVTexts texts;
    for (bool pal : {true, false}) {
        DVBuilder b(pal);
        TDVframeData dv;
        TVideoData v;
        AnalyseDVType1(b.f.data(), b.f.size(), texts, dv, v);
        EXPECT_TRUE(dv.Complete) << pal;
        EXPECT_EQ(v.Width, 720);
        EXPECT_EQ(v.Height, pal ? 576 : 480);
    }
    struct Damage { int seq; size_t off; uint8_t value; };
    const Damage damages[] = {
        {11, 3, 0x3F},      // last sequence of another system (not repaired: beyond 0..9)
        {4, 5, 0x80},       // bit 7 of byte 5
        {6, 448, 0x00},     // VAUX source pack, even
        {3, 248, 0x00},     // VAUX source control pack, odd
        {2, 4323, 0x00},    // AAUX source pack, even
        {1, 487, 0x18},     // AAUX fifth byte: (v >> 3) & 7 = 3
        {0, 4323 + 1280, 0x00},  // AAUX source control pack
    };
    for (const Damage& d : damages) {
        DVBuilder b(true);
        b.Put(d.seq, d.off, d.value);
        TDVframeData dv;
        TVideoData v;
        AnalyseDVType1(b.f.data(), b.f.size(), texts, dv, v);
        EXPECT_FALSE(dv.Complete) << d.seq << ":" << d.off;
    }
}

TEST(DVFrame, TruncatedFramesReadNothingPast)
{
    const TDVTexts texts;
    DVBuilder b(true);
    b.Date(0, 2021, 6, 15, 13, 45, 30);
    b.Timecode(0, 1, 2, 3, 4);
    for (size_t n : {size_t(0), size_t(3), size_t(112), size_t(460), size_t(12000), size_t(60001),
                     size_t(119999)}) {
        // An exact-size heap copy, so a read past the end shows under sanitizers.
        std::vector<uint8_t> cut(b.f.begin(), b.f.begin() + std::ptrdiff_t(n));
        TDVframeData dv;
        TVideoData v;
        AnalyseDVType1(cut.data(), cut.size(), texts, dv, v);
        EXPECT_FALSE(dv.Complete) << n;
        EXPECT_EQ(dv.HasDate, n >= 468) << n;
        // The observer only runs type 2 on whole frames; a short one must still be safe.
        AnalyseDVType2(cut.data(), cut.size(), texts, dv, v);
    }
    TDVframeData dv;
    TVideoData v;
    AnalyseDVType1(nullptr, 0, texts, dv, v);
    EXPECT_FALSE(dv.Complete);
    EXPECT_FALSE(dv.HasDate);
}

TEST(DVFrame, ResetTexts)
{
    TDVframeData dv;
    dv.HasDate = true;
    ResetDVframeData(dv);
    EXPECT_EQ(dv.DateText, "   -   ");
    EXPECT_EQ(dv.TimecodeText, "   -   ");
    EXPECT_EQ(dv.DateTimeFormat, "ddddd - tt");
    EXPECT_EQ(dv.LongDateFormat, "dddddd");
    EXPECT_EQ(dv.TimeFormat, "tt");
    EXPECT_FALSE(dv.HasDate);
}
