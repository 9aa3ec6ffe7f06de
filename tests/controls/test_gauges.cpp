// The text gauge's texts, bounds and colours, its bar painting, and the volume
// gauge's needle.
#include "controls/uGaugeVolume.h"
#include "controls/uTextGauges.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Gives the pixel value a TColor paints with, for comparison against rendered images.
QRgb rgb(TColor c)
{
    return ToQColor(c).rgb();
}

} // namespace

TEST(TextGauge, ConstructorDefaults)
{
    TTextGauge g;
    EXPECT_EQ(g.GaugeKind(), gkHorizontalBar);
    EXPECT_EQ(g.TextKind(), tkValueDone);
    EXPECT_FALSE(g.CustomText());
    EXPECT_EQ(g.Caption(), QStringLiteral("%d"));
    EXPECT_EQ(g.MinValue(), 0);
    EXPECT_EQ(g.MaxValue(), 100);
    EXPECT_EQ(g.Progress(), 0);
    EXPECT_EQ(g.AlertValue(), 80);
    EXPECT_TRUE(g.ShowText());
    EXPECT_EQ(g.BorderStyle(), bsSingle);
    EXPECT_EQ(g.ForeColor(), 12639424);
    EXPECT_EQ(g.BackColor(), clWhite);
    EXPECT_EQ(g.size(), QSize(100, 100));
    EXPECT_EQ(g.Text(), QStringLiteral("0"));
}

TEST(TextGauge, TextsByKind)
{
    struct Case {
        TTextKind kind;
        int min, max, progress;
        const char* caption;
        bool custom;
        const char* text;
        int percent;
    };
    // Percent is (progress - min) * 100 / (max - min), truncated: 2 of 0..3 gives 66, and 0 of
    // -50..50 gives 50. The remaining kinds use max - progress: 1000 - 420 = 580, and 100 - 42 =
    // 58 percent. A range of width zero gives 0 percent instead of dividing by zero.
    const Case cases[] = {
        {tkPercentDone, 0, 100, 42, "%d", false, "42%", 42},
        {tkPercentDone, 0, 3, 2, "%d", false, "66%", 66},  // truncated, not rounded
        {tkPercentDone, -50, 50, 0, "%d", false, "50%", 50},
        {tkValueDone, 0, 100, 42, "%d", false, "42", 42},
        {tkValueDone, 0, 1000, 420, "%d Mo lus", false, "420 Mo lus", 42},
        {tkValueRemaining, 0, 1000, 420, "reste %d", false, "reste 580", 42},
        {tkPercentRemaining, 0, 1000, 420, "%d", false, "58%", 42},
        {tkPercentRemaining, 0, 100, 0, "%d", false, "100%", 0},
        {tkPercentDone, 0, 100, 42, "Chargement", true, "Chargement", 42},
        {tkValueDone, 0, 100, 7, "%s et %d", false, "%s et 7", 7},  // foreign directives stay
        {tkPercentDone, 5, 5, 5, "%d", false, "0%", 0},             // an empty range shows 0 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTextGauge g;
        // Both bounds come before progress because progress is clamped to the bounds in force: set
        // first, a progress of 420 would be cut to the default maximum of 100.
        g.SetMaxValue(c.max);
        g.SetMinValue(c.min);
        g.SetProgress(c.progress);
        g.SetTextKind(c.kind);
        g.SetCaption(QString::fromUtf8(c.caption));
        g.SetCustomText(c.custom);
        EXPECT_EQ(g.PercentDone(), c.percent);
        EXPECT_EQ(g.Text(), QString::fromUtf8(c.text));
    }
}

TEST(TextGauge, FormatDirectives)
{
    // Width, left justification and precision behave as in printf, with a minus sign before
    // precision zeros; %% gives one %; only the first directive is replaced, so a second %d stays
    // as written; %x gives upper case hex; a lone % is kept.
    const struct {
        const char* format;
        qint64 value;
        const char* out;
    } cases[] = {
        {"%d", 5, "5"},       {"%3d", 5, "  5"},     {"%-3d|", 5, "5  |"}, {"%.3d", 5, "005"},
        {"%.3d", -5, "-005"}, {"%%%d", 5, "%5"},     {"%d %d", 5, "5 %d"}, {"%x", 255, "FF"},
        {"%", 5, "%"},        {"50%", 5, "50%"},     {"", 5, ""},          {"%99999999999d", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString out = FormatGaugeText(QString::fromUtf8(c.format), c.value);
        // An empty expected string means only the length bound is checked; the empty format also
        // goes that way and passes with an empty result.
        if (*c.out)
            EXPECT_EQ(out, QString::fromUtf8(c.out));
        else
            EXPECT_LE(out.size(), 1001);  // a silly width stays bounded
    }
}

TEST(TextGauge, ProgressIsClampedAndBoundsChecked)
{
    TTextGauge g;
    // Raising the minimum to 10 pulls the default progress of 0 up to it; lowering the maximum to
    // 150 later pulls 200 down.
    g.SetMaxValue(200);
    g.SetMinValue(10);
    EXPECT_EQ(g.Progress(), 10);  // pulled inside the new lower bound
    g.SetProgress(-5);
    EXPECT_EQ(g.Progress(), 10);
    g.SetProgress(500);
    EXPECT_EQ(g.Progress(), 200);
    g.SetMaxValue(150);
    EXPECT_EQ(g.Progress(), 150);
    g.SetMinValue(150);  // equal bounds are allowed
    EXPECT_EQ(g.PercentDone(), 0);

    // A minimum above the maximum throws, and the message gives the allowed range: -2147483647 up
    // to max - 1, here 149. A maximum below the minimum allows min + 1 = 151 up to 2147483647.
    // Neither bound changes on failure.
    try {
        g.SetMinValue(151);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La valeur doit être comprise entre -2147483647 et 149"));
    }
    try {
        g.SetMaxValue(149);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La valeur doit être comprise entre 151 et 2147483647"));
    }
    EXPECT_EQ(g.MinValue(), 150);
    EXPECT_EQ(g.MaxValue(), 150);
}

TEST(TextGauge, AlertColourPastTheAlertValue)
{
    // With the default AlertValue of 80, the done kinds alert only above it: 80 does not, 81 does.
    // For the remaining kinds it turns around: progress 79 alerts and 80 does not, 0 alerts and
    // 100 does not.
    const struct {
        TTextKind kind;
        int progress;
        bool alert;
    } cases[] = {
        {tkPercentDone, 80, false}, {tkPercentDone, 81, true},      {tkValueDone, 81, true},
        {tkValueDone, 10, false},   {tkValueRemaining, 79, true},   {tkValueRemaining, 80, false},
        {tkPercentRemaining, 0, true}, {tkPercentRemaining, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        TTextGauge g;
        g.SetTextKind(c.kind);
        g.SetProgress(c.progress);
        EXPECT_EQ(g.BarColour(), c.alert ? TTextGauge::AlertColour : g.ForeColor());
    }
}

TEST(TextGauge, BarsFillTheirShareOfTheRectangle)
{
    // A bordered 102 x 22 gauge paints inside a 100 x 20 rectangle; the border stays black.
    TTextGauge g;
    // The one-pixel border leaves a 100-pixel-wide interior starting at x = 1; 35 percent of 100
    // pixels fills x = 1 to 35, and x = 36 is background.
    g.resize(102, 22);
    g.SetShowText(false);
    g.SetProgress(35);
    QImage img = g.Render();
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(101, 21), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 10), rgb(clMoneyGreen));
    EXPECT_EQ(img.pixel(35, 10), rgb(clMoneyGreen));
    EXPECT_EQ(img.pixel(36, 10), rgb(clWhite));
    // At 0 no bar is drawn at all.
    g.SetProgress(0);
    EXPECT_EQ(g.Render().pixel(1, 10), rgb(clWhite));
    // Over AlertValue the whole bar takes the alert colour.
    g.SetProgress(90);  // past the alert value
    EXPECT_EQ(g.Render().pixel(50, 10), rgb(TTextGauge::AlertColour));

    TTextGauge v;
    // A vertical bar grows up from the bottom: 40 percent of the 100 interior rows fills y = 61 to
    // 100, and y = 60 stays background.
    v.resize(22, 102);
    v.SetGaugeKind(gkVerticalBar);
    v.SetShowText(false);
    v.SetProgress(40);
    img = v.Render();
    EXPECT_EQ(img.pixel(10, 100), rgb(clMoneyGreen));
    EXPECT_EQ(img.pixel(10, 61), rgb(clMoneyGreen));
    EXPECT_EQ(img.pixel(10, 60), rgb(clWhite));

    TTextGauge t;
    t.resize(60, 20);
    // A text gauge draws no bar, so with the text hidden the middle stays background.
    t.SetGaugeKind(gkText);
    t.SetShowText(false);
    t.SetProgress(50);
    EXPECT_EQ(t.Render().pixel(30, 10), rgb(clWhite));
}

TEST(TextGauge, TextIsTheInverseOfWhatLiesUnderIt)
{
    // Black on the white background, the inverse of the bar colour on the bar.
    TTextGauge g;
    g.resize(102, 30);
    g.SetTextKind(tkPercentDone);
    g.SetProgress(50);
    const QImage img = g.Render();
    // XOR with 0x00FFFFFF inverts the RGB channels and leaves alpha; each pixel is given full
    // alpha before comparison, so alpha never decides a match. other must stay zero, so the text
    // has no blended edge pixels.
    const QRgb onBar = rgb(clMoneyGreen) ^ 0x00FFFFFF;
    int black = 0, inverse = 0, other = 0;
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 101; ++x) {
            const QRgb p = img.pixel(x, y) | 0xFF000000;
            if (p == qRgb(0, 0, 0))
                ++black;
            else if (p == (onBar | 0xFF000000))
                ++inverse;
            else if (p != rgb(clWhite) && p != rgb(clMoneyGreen))
                ++other;
        }
    // "50%" straddles the middle, where the bar ends.
    EXPECT_GT(black, 5);
    EXPECT_GT(inverse, 5);
    EXPECT_EQ(other, 0);
}

TEST(GaugeVolume, ConstructorValues)
{
    TGaugeVolume g;
    // AlertValue 11000 lies above the maximum of 10000, and progress is clamped to 10000, so the
    // volume gauge never reaches the alert colour.
    EXPECT_EQ(g.size(), QSize(48, 20));
    EXPECT_EQ(g.GaugeKind(), gkNeedle);
    EXPECT_EQ(g.MaxValue(), 10000);
    EXPECT_EQ(g.MinValue(), 0);
    EXPECT_EQ(g.TextKind(), tkPercentDone);
    EXPECT_EQ(g.BorderStyle(), bsNone);
    EXPECT_EQ(g.AlertValue(), 11000);
    EXPECT_EQ(g.ForeColor(), clBtnShadow);
    EXPECT_EQ(g.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(g.font().pointSize(), 8);

    g.SetProgress(5000);
    EXPECT_EQ(g.Text(), QStringLiteral("50%"));
    g.SetProgress(10000);
    EXPECT_EQ(g.Text(), QStringLiteral("100%"));
    EXPECT_EQ(g.BarColour(), clBtnShadow);  // never the alert colour
    g.SetProgress(12000);
    EXPECT_EQ(g.Progress(), 10000);
}

TEST(GaugeVolume, NeedlePoints)
{
    // On the 48 x 20 gauge the needle starts at (24, 19).
    const struct {
        int percent;
        QPoint end;
    } cases[] = {
        {1, {0, 18}},     // barely off the left
        {25, {7, 6}},     // 24 (1 - cos 45°) = 7.03, 19 (1 - sin 45°) = 5.56
        {50, {24, 0}},    // straight up
        {75, {41, 6}},
        {100, {48, 19}},  // right
    };
    // The needle starts at (width / 2, height - 1) = (24, 19) and sweeps 180 degrees from left to
    // right as the percentage goes from 0 to 100; ends are rounded. At 1 percent the angle is 1.8
    // degrees: x = 24 (1 - cos) = 0.01, giving 0, and y = 19 (1 - sin) = 18.4, giving 18. At 75
    // percent x = 24 (1 + cos 45) = 40.97, giving 41.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(TTextGauge::NeedleEnd(c.percent, 48, 20), c.end);
    }
}

TEST(GaugeVolume, NeedleIsDrawnOverTheDial)
{
    TGaugeVolume g;
    g.SetShowText(false);
    const QRgb needle = rgb(clBtnShadow);
    g.SetProgress(5000);
    QImage img = g.Render();
    // At 50 percent the needle is vertical, so every row from 1 to 18 at x = 24 has the needle
    // colour.
    for (int y = 1; y < 19; ++y)
        EXPECT_EQ(img.pixel(24, y), needle) << y;
    EXPECT_EQ(img.pixel(30, 10), rgb(clWhite));  // inside the dial
    EXPECT_EQ(img.pixel(1, 1), rgb(clBtnFace));  // outside it

    // At 0 percent nothing is drawn, not even a flat line to the left.
    g.SetProgress(0);  // no needle at 0 %
    img = g.Render();
    EXPECT_EQ(img.pixel(24, 10), rgb(clWhite));

    // At 25 percent the needle runs to (7, 6), and the former vertical line is dial background
    // again.
    g.SetProgress(2500);  // along the line to (7, 6)
    img = g.Render();
    EXPECT_EQ(img.pixel(24, 10), rgb(clWhite));
    EXPECT_EQ(img.pixel(7, 6), needle);
}

TEST(TextGauge, PieGrowsClockwiseFromTwelve)
{
    TTextGauge g;
    // The pie starts at twelve o'clock and grows clockwise, so 25 percent fills the upper right
    // quarter of the 41 x 41 ellipse.
    g.resize(41, 41);
    g.SetGaugeKind(gkPie);
    g.SetShowText(false);
    g.SetProgress(25);
    const QImage img = g.Render();
    EXPECT_EQ(img.pixel(28, 12), rgb(clMoneyGreen));  // upper right quarter
    EXPECT_EQ(img.pixel(12, 12), rgb(clWhite));       // upper left
    EXPECT_EQ(img.pixel(28, 28), rgb(clWhite));       // lower right
    EXPECT_EQ(img.pixel(2, 2), rgb(clBtnFace));       // corner, outside the ellipse
}

namespace {

// Counts calls to paintEvent, so a test can tell which changes cause a repaint.
struct CountingGauge : TTextGauge {
    int paints = 0;
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        TTextGauge::paintEvent(e);
    }
};

// Pending events are handled first so earlier updates are not counted; the second processEvents
// delivers any repaint the new progress scheduled.
int paintsAfter(CountingGauge& g, int progress)
{
    QCoreApplication::processEvents();
    const int before = g.paints;
    g.SetProgress(progress);
    QCoreApplication::processEvents();
    return g.paints - before;
}

} // namespace

TEST(TextGauge, RepaintsWhenWhatItShowsChanges)
{
    CountingGauge g;
    g.SetMaxValue(10000);
    g.SetTextKind(tkPercentDone);
    g.show();
    // 5000 of 10000 is 50 percent; 5001 truncates to 50 as well, so the percentage text does not
    // change and no repaint follows.
    EXPECT_EQ(paintsAfter(g, 5000), 1);
    EXPECT_EQ(paintsAfter(g, 5001), 0);  // still 50 %: nothing new to show
    EXPECT_EQ(paintsAfter(g, 5001), 0);
    // A value text changes with every step even when the percentage does not.
    g.SetTextKind(tkValueDone);
    EXPECT_EQ(paintsAfter(g, 5002), 1);
    g.SetShowText(false);
    // With the text hidden, a step that leaves the bar the same needs no repaint.
    EXPECT_EQ(paintsAfter(g, 5003), 0);
}
