#pragma once
// The widget the picture is painted on: it fills its display (the host panel, the
// separate window's panel or the full-screen plate) and paints the surrounding colour,
// the border bands, the newest frame in the destination rectangle (flipped, letterboxed
// when asked) and the overlay drawn in the picture's own pixel space.
#include "platform/uGraphics.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class TVideoSink;

// The geometry rule: the container deflated by the border, then the largest rectangle
// of the given aspect centred in it (filled when the aspect is unknown), relative to
// the container's origin.
TRect ComputeVideoRect(int aspectX, int aspectY, const TRect& container, int border);
// The border band rectangles between an outer and an inner rectangle: left, right,
// top, bottom.
void BorderBands(const TRect& outer, const TRect& inner, TRect bands[4]);
TRect InflateRect(const TRect& r, int d);

class TVideoPresenter : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPresenter(TVideoSink* sink, QWidget* parent = nullptr);

    struct TLook {
        TRect VideoRect;       // in this widget's coordinates
        int BorderWidth = 0;
        TColor BorderColor = clSilver;
        QColor Surround;       // colour outside the frame
        bool FlipVertical = false;
        bool FlipHorizontal = false;
        bool KeepAspect = false;
        int Rotation = 0;  // clockwise quarter turns of the picture: 0, 90, 180 or 270
    };
    void SetLook(const TLook& look);
    const TLook& Look() const { return m_look; }

    // The overlay in the picture's pixel space (premultiplied ARGB, transparent where
    // the colour key was); null for none.
    void SetOverlay(const QImage& overlay);
    const QImage& Overlay() const { return m_overlay; }

    // Where the picture's pixels land inside VideoRect (letterboxed when KeepAspect).
    QRect PictureRect(const QImage& frame) const;
    // Paints everything this widget shows onto a painter of its size.
    void PaintAll(QPainter& p);
    // Frames painted (each frame counted once).
    int PaintCount() const { return m_painted; }
    // Serial number of the renderer's frame painted last (0 before any).
    quint64 PaintedSerial() const { return m_lastSerial; }
    // A new frame is in the renderer: painted at once when the last paint is one
    // refresh of the screen old, else when that refresh interval ends. Frames coming
    // faster than the screen shows them (unclocked playback) are not all painted;
    // the newest one always is.
    void FrameArrived();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TVideoSink* m_sink;
    TLook m_look;
    QImage m_overlay;
    quint64 m_lastSerial = 0;
    int m_painted = 0;
    QElapsedTimer m_sinceFramePaint;
    QTimer m_paceTimer;
};
