#pragma once
// The video presenter: owns our video renderer and decides where and how the picture
// shows (embedded in a host control, in a separate window or full screen on a plate),
// the destination rectangle with borders and aspect, flips, snapshots, and the text
// overlay drawn in the picture's own pixel space.
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"
#include "platform/uGraphics.h"
#include "uVideoPresenter.h"
#include "orvpack/uVideoSink.h"
#include "uPreviewForm.h"
#include "uplaque.h"

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>

template <class C>
class TActionTable;
class TGrapheMan;

// The record of a snapshot request (WM_ORV_SNAPSHOT, sent synchronously): the slot
// the current picture is written into, shared so it outlives any early return.
struct TSnapshotRequest {
    std::shared_ptr<QImage> Picture;
};

// One line of the overlay.
struct TOverlayLine {
    QString Text;
    float HorizontalFraction = 0, VerticalFraction = 0;
    bool Enabled = false;
    bool Relative = true;  // below the previous line instead of from the anchor
    int Alignment = 0;     // 0 left, 1 right, 2 centre
};

// The separate window's place until one is kept.
inline constexpr TRect kDefaultPreviewPlace{0, 0, 640, 480};

class TWindowLessMan : public TOrvActionComponent {
    Q_OBJECT
public:
    explicit TWindowLessMan(QObject* owner = nullptr);
    ~TWindowLessMan() override;

    TCheckAction *caFullscreen = nullptr, *caFlipVertical = nullptr, *caFlipHorizontal = nullptr;
    TCheckAction *caExternalPreview = nullptr, *caKeepAspectRatio = nullptr;
    TIntegerAction *iaFullBorderWidth = nullptr, *iaInsertAlignLines = nullptr, *iaWinBorderWidth = nullptr;
    TColorAction *iaBorderColor = nullptr, *iaBackColor = nullptr;
    TCheckAction* caInsertTextOn = nullptr;
    TIntegerAction* iaInsertBorderWidth = nullptr;
    TColorAction* iaInsertBorderColor = nullptr;
    TFontAction* faInsertFont = nullptr;
    TColorAction* iaInsertTransparentColor = nullptr;
    TCheckAction* caInsertAntiAliasing = nullptr;
    TDoubleAction* daInsertTransparency = nullptr;
    TPointAction* paInsertPosition = nullptr;
    TRectAction* raPreviewSave = nullptr;
    TIntegerAction* iaTimerInterval = nullptr;

    // The host control of the embedded display.
    QWidget* window() const { return m_window; }
    virtual void SetWindow(QWidget* control);

    void SetGraph(TGrapheMan* graph);
    TVideoSink* Renderer() const { return m_sink.get(); }
    int FramesDrawn() const { return m_sink->FramesDrawn(); }
    virtual void RepaintAll();
    virtual void DisplayResize();
    void UpdateLayout();

    void SetVideoAspect(const TPoint& aspect);
    TPoint VideoAspect() const { return m_aspect; }
    void SetFullScreen(bool on);
    void SetExternalPreview(bool on);
    void SetFlipVertical(bool on);
    void SetFlipHorizontal(bool on);
    // Quarter turns of the picture (0, 90, 180, 270, clockwise) for files filmed upright;
    // anything else counts as 0. 90 and 270 swap the picture's aspect.
    void SetRotation(int degrees);
    int Rotation() const { return m_rotation; }

    bool IsFullScreen() const { return m_fullScreen; }
    bool IsExternalPreview() const { return m_externalPreview; }
    bool IsFlipVertical() const { return m_flipVertical; }
    bool IsFlipHorizontal() const { return m_flipHorizontal; }
    QWidget* CurrentDisplay() const { return m_display; }
    TRect WindowVideoRect() const { return m_windowRect; }
    TRect FullVideoRect() const { return m_fullRect; }

    int WinBorderWidth() const { return m_winBorder; }
    void SetWinBorderWidth(int v);
    int FullBorderWidth() const { return m_fullBorder; }
    void SetFullBorderWidth(int v);
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor c);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor c);
    bool KeepAspectratio() const { return m_keepAspect; }
    void SetKeepAspectratio(bool on);

    // The overlay.
    TOverlayLine Lines[8];
    bool OverlayOn() const { return m_overlayOn; }
    void SetOverlayOn(bool on);
    void RefreshOverlay();
    bool DrawOverlay();
    bool ClearOverlay();
    TPoint InsertPosition() const { return m_insertPosition; }
    void SetInsertPosition(const TPoint& p);
    int InsertBorderWidth() const { return m_insertBorderWidth; }
    void SetInsertBorderWidth(int v);
    TColor InsertBorderColor() const { return m_insertBorderColor; }
    void SetInsertBorderColor(TColor c);
    double InsertTransparency() const { return m_insertTransparency; }
    void SetInsertTransparency(double v);
    TColor InsertTransparentColor() const { return m_insertTransparentColor; }
    void SetInsertTransparentColor(TColor c);
    bool InsertAntiAliasing() const { return m_insertAntiAliasing; }
    void SetInsertAntiAliasing(bool on);
    int InsertAlignLines() const { return m_insertAlignLines; }
    void SetInsertAlignLines(int v);
    TFont InsertFont() const { return m_insertFont; }
    void SetInsertFont(const TFont& f);
    // The overlay bitmap as drawn (colour key where nothing is), in picture pixels.
    QImage OverlayBitmap() const { return m_overlayBitmap; }
    // Draws the text at (x, y) (top left) with an outline stamped on every offset
    // outside the diamond |dx| + |dy| <= bw; the outline is never smoothed, the text
    // only when an outline is drawn and antialias is on.
    static void DrawOutlinedText(QPainter& p, int x, int y, bool antialias, int bw, TColor borderColor,
                                 const QString& text);

    // The newest picture with the overlay, through the bitmap-file layout; false when
    // there is no picture (the target is then left alone).
    bool CaptureCurrentImage(QImage& picture);
    // A 32-bit bottom-up bitmap file of the image: 14-byte file header, 40-byte info
    // header, the pixels.
    static QByteArray BitmapFile(const QImage& image);

    TVideoPresenter* Presenter() const { return m_presenter; }
    Tplaque* Plate() const { return m_plate.get(); }
    TPreviewForm* PreviewForm() const { return m_preview.get(); }
    QTimer* PlateTimer() const { return m_timer; }

    void WndProc(TMessage& message) override;

signals:
    // A new frame reached the renderer (main thread; frames arriving close together
    // give one signal).
    void FrameArrived();

protected:
    virtual void CreateStatusControls() {}
    // Whether the picture is shown on the display (the video manager keeps its status
    // panel there until a video is connected).
    virtual bool PictureShown() const { return true; }
    void AttachDisplay(QWidget* control);
    void ApplyWindowPosition();
    void ApplyFullScreenPosition();
    void PaintBorders();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new frame reached the renderer (main thread).
    virtual void NewFrame();

private:
    static const TActionTable<TWindowLessMan>& ActionTable();
    void EnsurePresenter(QWidget* surface);
    void ApplyLook();
    void HidePanelQuit();
    // Where the separate window opens.
    TRect PreviewPlace() const;

    std::unique_ptr<TVideoSink> m_sink;
    std::unique_ptr<Tplaque> m_plate;
    std::unique_ptr<TPreviewForm> m_preview;
    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_window, m_display;
    QPointer<TVideoPresenter> m_presenter;
    TGrapheMan* m_graph = nullptr;
    std::atomic<bool> m_framePending{false};
    QSize m_lastFrameSize;

    int m_rotation = 0;
    bool m_fullScreen = false, m_externalPreview = false, m_flipVertical = false, m_flipHorizontal = false;
    TPoint m_aspect;
    TRect m_windowRect, m_fullRect, m_savedPreviewRect = kDefaultPreviewPlace;
    int m_winBorder = 8, m_fullBorder = 8;
    TColor m_borderColor = clSilver, m_backColor = clBlack;
    bool m_keepAspect = false;

    bool m_overlayOn = false;
    TPoint m_insertPosition;
    int m_insertBorderWidth = 2;
    TColor m_insertBorderColor = clBlack;
    double m_insertTransparency = 1.0;
    TColor m_insertTransparentColor = clFuchsia;
    bool m_insertAntiAliasing = true;
    int m_insertAlignLines = 0;
    TFont m_insertFont;
    QImage m_overlayBitmap;
};
