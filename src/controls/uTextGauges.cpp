/*
 * Draws a progress gauge as text only, a horizontal or vertical bar, a pie or a needle dial, with
 * an optional text built from a printf-like pattern. Each setter stores its value and repaints
 * only when the value changed. The bound setters throw rather than let min pass max, and keep
 * progress inside the bounds. Every paint builds a fresh image: the bar layer and then the text
 * layer are combined by XOR onto black, so the text shows inverted against whatever lies under it.
 * The bar takes the alert colour once progress passes the alert value in the direction that the
 * text kind counts.
 */
#include "uTextGauges.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

// Replaces only the first %d, %u or %x spec, with optional '-', width and precision, by value;
// "%%" gives one '%'. Any other '%', and any later spec, keeps its '%' and the characters after it
// as plain text. "%-5.3d|" with 7 gives "007  |", and "%x" with 255 gives "FF".
QString FormatGaugeText(const QString& format, qint64 value)
{
    QString out;
    bool used = false;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[-][width][.precision]d
        int j = i + 1;
        const bool left = j < n && format.at(j) == '-';
        if (left)
            ++j;
        int width = 0;
        // Width and precision stop growing at 1000. With more digits the next character is still a
        // digit, so the spec is not recognised and is copied as text: "%12345d" stays as written.
        while (j < n && format.at(j).isDigit() && width < 1000)
            width = width * 10 + format.at(j++).digitValue();
        int precision = -1;
        if (j < n && format.at(j) == '.') {
            precision = 0;
            ++j;
            while (j < n && format.at(j).isDigit() && precision < 1000)
                precision = precision * 10 + format.at(j++).digitValue();
        }
        const QChar type = j < n ? format.at(j).toLower() : QChar();
        if (used || (type != 'd' && type != 'u' && type != 'x')) {
            out += c;  // not ours: written as it stands
            continue;
        }
        used = true;
        // Hex shows the 64-bit pattern with no sign, so -1 gives sixteen F's. Decimal pads the
        // magnitude first and adds the sign afterwards, so -7 with "%.3d" gives "-007".
        QString digits = type == 'x' ? QString::number(static_cast<quint64>(value), 16).toUpper()
                                     : QString::number(value < 0 ? -value : value);
        if (precision > digits.size())
            digits = digits.rightJustified(precision, '0');
        if (value < 0 && type != 'x')
            digits.prepend('-');
        out += left ? digits.leftJustified(width, ' ') : digits.rightJustified(width, ' ');
        // Leaves i on the type letter; the loop's ++i steps past it.
        i = j;
    }
    return out;
}

TTextGauge::TTextGauge(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setDesignSize(100, 100);
}

void TTextGauge::setDesignSize(int w, int h)
{
    m_designSize = QSize(w, h);
    resize(w, h);
    updateGeometry();
}

// Shared by the property setters, which compare before they assign.
void TTextGauge::changed(bool differs)
{
    if (differs)
        update();
}

void TTextGauge::SetGaugeKind(TGaugeKind v)
{
    const bool d = v != m_gaugeKind;
    m_gaugeKind = v;
    changed(d);
}

void TTextGauge::SetTextKind(TTextKind v)
{
    const bool d = v != m_textKind;
    m_textKind = v;
    changed(d);
}

void TTextGauge::SetCustomText(bool v)
{
    const bool d = v != m_customText;
    m_customText = v;
    changed(d);
}

void TTextGauge::SetCaption(const QString& v)
{
    const bool d = v != m_caption;
    m_caption = v;
    changed(d);
}

void TTextGauge::SetAlertValue(int v)
{
    const bool d = v != m_alertValue;
    m_alertValue = v;
    changed(d);
}

void TTextGauge::SetShowText(bool v)
{
    const bool d = v != m_showText;
    m_showText = v;
    changed(d);
}

void TTextGauge::SetBorderStyle(TBorderStyle v)
{
    const bool d = v != m_borderStyle;
    m_borderStyle = v;
    changed(d);
}

void TTextGauge::SetForeColor(TColor v)
{
    const bool d = v != m_foreColor;
    m_foreColor = v;
    changed(d);
}

void TTextGauge::SetBackColor(TColor v)
{
    const bool d = v != m_backColor;
    m_backColor = v;
    changed(d);
}

void TTextGauge::SetColor(TColor v)
{
    const bool d = v != m_color;
    m_color = v;
    changed(d);
}

void TTextGauge::SetHint(const QString& hint)
{
    QString h = hint;
    // Each CRLF pair becomes a single LF in the tooltip.
    setToolTip(h.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TTextGauge::SetMinValue(int v)
{
    // A minimum equal to the maximum is accepted. Progress is then raised to the new minimum if it
    // lies below it.
    if (v > m_maxValue)
        throw EInvalidOperation(QStringLiteral("La valeur doit être comprise entre %1 et %2")
                                    .arg(-2147483647)
                                    .arg(static_cast<qint64>(m_maxValue) - 1));
    m_minValue = v;
    m_progress = std::max(m_progress, v);
    update();
}

void TTextGauge::SetMaxValue(int v)
{
    if (v < m_minValue)
        throw EInvalidOperation(QStringLiteral("La valeur doit être comprise entre %1 et %2")
                                    .arg(static_cast<qint64>(m_minValue) + 1)
                                    .arg(2147483647));
    m_maxValue = v;
    m_progress = std::min(m_progress, v);
    update();
}

void TTextGauge::SetProgress(int v)
{
    // Out-of-range values are clamped rather than rejected: with bounds 0..100, 150 becomes 100.
    v = std::clamp(v, m_minValue, m_maxValue);
    if (v == m_progress)
        return;
    const int oldPercent = PercentDone();
    // A value text or the alert colour can change while the percentage stays, and a
    // gauge showing the stale value would be wrong; so those repaint too.
    const QString oldText = m_showText ? Text() : QString();
    const TColor oldBar = BarColour();
    m_progress = v;
    if (PercentDone() != oldPercent || (m_showText && Text() != oldText) || BarColour() != oldBar)
        update();
}

int TTextGauge::PercentDone() const
{
    // The 64-bit range cannot overflow, even for bounds -2147483647..2147483647. Equal bounds give
    // 0 rather than a division by zero. The result is truncated: progress 2 in 0..3 gives 66.
    const qint64 range = static_cast<qint64>(m_maxValue) - m_minValue;
    if (range == 0)
        return 0;
    return static_cast<int>(std::trunc(100.0 * (static_cast<qint64>(m_progress) - m_minValue) / range));
}

TColor TTextGauge::BarColour() const
{
    // For the done kinds, with alert value 90, progress 91 is an alert. For the remaining kinds,
    // progress below the alert value is an alert. Progress equal to the alert value never is.
    const bool done = m_textKind == tkPercentDone || m_textKind == tkValueDone;
    if ((done && m_progress > m_alertValue) || (!done && m_progress < m_alertValue))
        return AlertColour;
    return m_foreColor;
}

QString TTextGauge::Text() const
{
    if (m_customText)
        return m_caption;
    switch (m_textKind) {
    case tkPercentDone:
        return FormatGaugeText(QStringLiteral("%d"), PercentDone()) + '%';
    case tkValueDone:
        // The value kinds use the caption as the pattern: "%d files" with progress 12 gives "12
        // files". With max 100 and progress 30, the remaining kind formats 70.
        return FormatGaugeText(m_caption, m_progress);
    case tkValueRemaining:
        return FormatGaugeText(m_caption, static_cast<qint64>(m_maxValue) - m_progress);
    case tkPercentRemaining:
        return FormatGaugeText(QStringLiteral("%d"), 100 - PercentDone()) + '%';
    }
    return QString();
}

QPoint TTextGauge::NeedleEnd(int percent, int controlWidth, int bottom)
{
    // The angle goes from 0 at 0% to pi at 100%. x runs from 0 to 2m, left to right, and y goes
    // from bottom - 1 at both ends up to 0 at 50%. With 50%, width 100 and bottom 60: theta is
    // pi/2, so x = 50 and y = 0.
    const int m = controlWidth / 2;
    const double theta = std::numbers::pi * percent / 100.0;
    // Rounded half to even, as the original arithmetic did.
    return QPoint(static_cast<int>(std::nearbyint((1 - std::cos(theta)) * m)),
                  static_cast<int>(std::nearbyint((1 - std::sin(theta)) * (bottom - 1))));
}

void TTextGauge::drawBar(QImage& layer, const QRect& r, TColor bar) const
{
    QPainter p(&layer);
    const QColor barColor = ToQColor(bar);
    const QColor back = ToQColor(m_backColor);
    const int pct = PercentDone();
    const bool bordered = m_borderStyle == bsSingle;
    // bottom is one past the last row, so a vertical bar of height h starts at row bottom - h.
    const int bottom = r.top() + r.height();  // exclusive, as the arithmetic counts it
    switch (m_gaugeKind) {
    case gkText:
        p.fillRect(r, back);
        break;
    case gkHorizontalBar: {
        p.fillRect(r, back);
        // Truncated: a 150-pixel bar at 33% is 49 pixels wide, and a width under 1 draws nothing.
        const int w = std::min(static_cast<int>(std::trunc(r.width() * pct / 100.0)), r.width());
        if (w >= 1)
            p.fillRect(QRect(r.left(), r.top(), w, r.height()), barColor);
        break;
    }
    case gkVerticalBar: {
        p.fillRect(r, back);
        const int h = std::min(static_cast<int>(std::trunc(r.height() * pct / 100.0)), r.height());
        if (h >= 1)
            p.fillRect(QRect(r.left(), bottom - h, r.width(), h), barColor);
        break;
    }
    case gkPie: {
        p.fillRect(r, ToQColor(m_color));
        const int W = r.width() + (bordered ? 1 : 0);
        const int H = r.height() + (bordered ? 1 : 0);
        // The half-pixel offset puts the one-pixel pen on pixel centres. With a border the ellipse
        // spans all of r; without one it is a pixel smaller, so the pen stays inside.
        const QRectF box(r.left() + 0.5, r.top() + 0.5, W - 1, H - 1);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(barColor, 1));
        p.setBrush(back);
        p.drawEllipse(box);
        if (pct > 0) {
            // From twelve o'clock, clockwise.
            p.setBrush(barColor);
            // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. At
            // 25% the start is 0 and the span is 90 degrees, which is the quarter between three
            // and twelve o'clock.
            p.drawPie(box, qRound((90 - 3.6 * pct) * 16), qRound(3.6 * pct * 16));
        }
        break;
    }
    case gkNeedle: {
        p.fillRect(r, ToQColor(m_color));
        const int W = r.width() + (bordered ? 1 : 0);
        const int H = r.height() + (bordered ? 1 : 0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(barColor, 1));
        p.setBrush(back);
        // The upper half of an ellipse standing on the bottom edge.
        p.drawPie(QRectF(r.left() + 0.5, r.top() + 0.5, W - 1, 2 * H - 2), 0, 180 * 16);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawLine(r.left(), bottom, r.left() + W - 1, bottom);
        if (pct > 0)  // a crisp one-pixel needle
            p.drawLine(QPoint(width() / 2, bottom - 1), NeedleEnd(pct, width(), bottom));
        break;
    }
    }
}

QImage TTextGauge::Render() const
{
    const QSize sz = size().expandedTo(QSize(1, 1));
    // Each layer is XORed onto black, so the bar comes through unchanged. White text then inverts
    // the colour bits under it: over a red bar it shows cyan.
    QImage image(sz, QImage::Format_RGB32);
    image.fill(Qt::black);
    QRect r(QPoint(0, 0), sz);
    if (m_borderStyle == bsSingle)
        r.adjust(1, 1, -1, -1);

    QImage layer(sz, QImage::Format_RGB32);
    layer.fill(Qt::black);
    // A widget with no room inside its border, such as 2 x 2 with a single border, stays black.
    if (r.width() > 0 && r.height() > 0)
        drawBar(layer, r, BarColour());
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawImage(0, 0, layer);
    }

    if (m_showText && r.width() > 0 && r.height() > 0) {
        // White on black, combined by XOR: the text shows as the inverse of what lies
        // under it. Antialiasing would turn edge pixels into unrelated colours.
        QImage text(sz, QImage::Format_RGB32);
        text.fill(Qt::black);
        QFont f = font();
        f.setStyleStrategy(QFont::NoAntialias);
        const QString t = Text();
        const QFontMetrics fm(f);
        // Centres the text in r; the +1 rounds odd differences up.
        const int x = (r.width() - fm.horizontalAdvance(t) + 1) / 2;
        const int y = (r.height() - fm.height() + 1) / 2;
        {
            QPainter tp(&text);
            tp.setFont(f);
            tp.setPen(Qt::white);
            tp.setClipRect(r);
            tp.drawText(x, y + fm.ascent(), t);
        }
        QPainter p(&image);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawImage(0, 0, text);
    }
    return image;
}

void TTextGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole image is rebuilt on every paint and covers the widget, which fits the opaque-paint
    // attribute set in the constructor.
    p.drawImage(0, 0, Render());
}
