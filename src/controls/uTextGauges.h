#pragma once
// A gauge with a centred text: a bar, a pie or a needle under a text drawn in the
// inverse of what lies beneath it, and an alert colour past a threshold.
#include "platform/uGraphics.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <stdexcept>

enum TGaugeKind { gkText = 0, gkHorizontalBar = 1, gkVerticalBar = 2, gkPie = 3, gkNeedle = 4 };
enum TTextKind { tkPercentDone = 0, tkValueDone = 1, tkValueRemaining = 2, tkPercentRemaining = 3 };
enum TBorderStyle { bsNone = 0, bsSingle = 1 };

constexpr TColor clMoneyGreen = 0xC0DCC0;

// Raised by the bound setters when the range would be inverted.
class EInvalidOperation : public std::runtime_error {
public:
    explicit EInvalidOperation(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The "%d" formatting of the gauge texts: the first integer directive takes the value,
// "%%" is a percent sign; anything else is left as written instead of failing.
QString FormatGaugeText(const QString& format, qint64 value);

class TTextGauge : public QWidget {
    Q_OBJECT
public:
    explicit TTextGauge(QWidget* parent = nullptr);

    TGaugeKind GaugeKind() const { return m_gaugeKind; }
    void SetGaugeKind(TGaugeKind v);
    TTextKind TextKind() const { return m_textKind; }
    void SetTextKind(TTextKind v);
    bool CustomText() const { return m_customText; }
    void SetCustomText(bool v);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& v);
    int MinValue() const { return m_minValue; }
    void SetMinValue(int v);  // throws EInvalidOperation above MaxValue
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int v);  // throws EInvalidOperation below MinValue
    int Progress() const { return m_progress; }
    void SetProgress(int v);  // clamped to [MinValue, MaxValue]
    int AlertValue() const { return m_alertValue; }
    void SetAlertValue(int v);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool v);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle v);
    TColor ForeColor() const { return m_foreColor; }
    void SetForeColor(TColor v);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor v);
    TColor Color() const { return m_color; }
    void SetColor(TColor v);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);

    static constexpr TColor AlertColour = 10658542;  // $A2A2EE
    // ForeColor, or AlertColour once the progress has crossed AlertValue.
    TColor BarColour() const;
    int PercentDone() const;
    virtual QString Text() const;

    // The whole picture as painted on screen.
    QImage Render() const;
    // Where the needle ends for a percentage, on a gauge `controlWidth` wide whose
    // paint rectangle ends at `bottom` (exclusive); it starts at (width div 2, bottom - 1).
    static QPoint NeedleEnd(int percent, int controlWidth, int bottom);

    QSize sizeHint() const override { return m_designSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void setDesignSize(int w, int h);

private:
    void changed(bool differs);
    void drawBar(QImage& layer, const QRect& r, TColor bar) const;

    TGaugeKind m_gaugeKind = gkHorizontalBar;
    TTextKind m_textKind = tkValueDone;
    bool m_customText = false;
    QString m_caption = QStringLiteral("%d");
    int m_minValue = 0, m_maxValue = 100, m_progress = 0, m_alertValue = 80;
    bool m_showText = true;
    TBorderStyle m_borderStyle = bsSingle;
    TColor m_foreColor = clMoneyGreen;
    TColor m_backColor = clWhite;
    TColor m_color = clBtnFace;
    QSize m_designSize{100, 100};
};
