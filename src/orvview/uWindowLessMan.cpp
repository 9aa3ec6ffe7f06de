/*
 * Shows the picture through a painting widget rather than a video window of its own. A TVideoSink
 * receives the frames, and a TVideoPresenter paints them on the current display. That display is
 * the window given to SetWindow, or the preview panel while the external preview is on; full
 * screen moves the presenter onto the plate. UpdateLayout computes the video rectangle for the
 * active case, and ApplyLook hands it to the presenter with the border, flip, aspect and rotation
 * settings. The action table ties each setting to its setter. The overlay is drawn at the
 * picture's size and keyed once.
 */
#include "uWindowLessMan.h"

#include "actions/uActionTable.h"
#include "actions/uImageList.h"
#include "actions/uWindowPlace.h"
#include "platform/uMessageIds.h"
#include "orvpack/uOrvPackLog.h"

#include <QBuffer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtEndian>

namespace {

// The widget's own area at the origin, with its width and height as Right and Bottom.
TRect ClientRect(const QWidget* w)
{
    return {0, 0, w->width(), w->height()};
}

QScreen* ScreenOf(const QWidget* w)
{
    // A null widget, or one not yet on any screen, falls back to the primary screen.
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

QFont OverlayFont(const TFont& f)
{
    QFont q = f.ToQFont();
    // Pixels of the picture, whatever the resolution of the device drawn on.
    q.setPixelSize(qMax(1, qRound(f.Size * f.PixelsPerInch / 72.0)));
    return q;
}

} // namespace

TWindowLessMan::TWindowLessMan(QObject* owner) : TOrvActionComponent(owner)
{
    ActionTable().AttachTo(*this);
    m_sink = std::make_unique<TVideoSink>(QStringLiteral("Orv VideoWindow"));
    m_sink->SetFrameCallback([this] {
        // The renderer's converting thread: only post, and only once until the main
        // thread took it.
        if (!m_framePending.exchange(true))
            QMetaObject::invokeMethod(this, [this] { NewFrame(); }, Qt::QueuedConnection);
    });
    // The presenter paints at most once per refresh: frames in between are not converted.
    m_sink->SetPacedByPresenter(true);
    // Starting values for the overlay font and its first line, used before any setting is applied.
    m_insertFont.Name = QStringLiteral("Arial");
    m_insertFont.Size = 16;
    m_insertFont.Color = clNavy;
    Lines[0].Text = QStringLiteral("Ecrivez une incrustation");
    Lines[0].Enabled = true;
    Lines[0].Relative = false;
    m_plate = std::make_unique<Tplaque>();
    // A click on the hint panel hides it before the timer does.
    m_plate->OnPanelQuitClick = [this] { HidePanelQuit(); };
    // Escape leaves full screen as the action would (a recorded macro gets its line).
    m_plate->OnEscape = [this] {
        if (caFullscreen && caFullscreen->Checked())
            caFullscreen->SetChecked(false);
    };
    // The plate closed by the window manager: its action follows, and the picture
    // comes back to the display it left.
    m_plate->OnClosed = [this] {
        // Unchecking the action keeps the action's state and full screen in step. The direct call
        // covers the case where the action is absent or already unchecked.
        if (caFullscreen && caFullscreen->Checked())
            caFullscreen->SetChecked(false);
        else if (m_fullScreen)
            SetFullScreen(false);
    };
    // How long the hint panel stays in full screen: 3000 ms by default, set through
    // iaTimerInterval. An interval of 0 keeps the panel hidden (see SetFullScreen).
    m_timer = new QTimer(this);
    m_timer->setInterval(3000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Stopped at its first timeout, so each start hides the panel once.
        m_timer->stop();
        HidePanelQuit();
    });
    m_preview = std::make_unique<TPreviewForm>();
    // Handled like the plate: the action is unchecked when it is checked, otherwise the preview is
    // switched off directly.
    m_preview->OnClosed = [this] {
        if (caExternalPreview && caExternalPreview->Checked())
            caExternalPreview->SetChecked(false);
        else
            SetExternalPreview(false);
    };
    // The manager watches the preview panel's events, and eventFilter acts only on resizes of the
    // current display.
    m_preview->PanelVideoExterne->installEventFilter(this);
    SetImages(SharedImageList(TSharedImages::OrvPack));
}

TWindowLessMan::~TWindowLessMan()
{
    // The frame callback is cleared first, so the renderer's thread posts no more NewFrame calls
    // to this object, and only then is the graph detached.
    m_sink->SetFrameCallback({});
    m_sink->SetGraph(nullptr);
    if (m_display)
        m_display->removeEventFilter(this);
    // The presenter belongs to its parent surface. If that parent has already destroyed it, the
    // QPointer is null and the delete does nothing.
    delete m_presenter.data();
}

const TActionTable<TWindowLessMan>& TWindowLessMan::ActionTable()
{
    using M = TWindowLessMan;
    // Each row binds one action to its script name, its captions and hints (pairs for the checked
    // and unchecked states), its shortcut and the hooks that apply or save it.
    static const TActionTable<M> table = {
        TActionRow{ORV_ACTION(M, caFullscreen), .ScriptName = "FullScreen",
                   .Caption = {"Quitter le Plein écran", "Plein écran"},
                   .Hint = {"Cliquez pour quitter le plein écran",
                            "Cliquez pour voir la vidéo en plein écran\r\nPour quitter le plein écran, tapez à nouveau "
                            "ALT+Entrée"},
                   .ShortCut = "Alt+Enter", .ImageIndex = {11, 11}, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.SetFullScreen(true); },
                   .HookFalseApply = [](M& m) { m.SetFullScreen(false); }},
        TActionRow{ORV_ACTION(M, caFlipVertical), .ScriptName = "FlipVertical",
                   .Caption = {"Flip Vertical", "Flip Vertical"},
                   .Hint = {"Cliquez pour désactiver le Flip Vertical", "Cliquez pour activer le Flip Vertical"},
                   .ShortCut = "Ctrl+Alt+V", .ImageIndex = {14, 15}, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.SetFlipVertical(true); },
                   .HookFalseApply = [](M& m) { m.SetFlipVertical(false); }},
        TActionRow{ORV_ACTION(M, caFlipHorizontal), .ScriptName = "FlipHorizontal",
                   .Caption = {"Flip Horizontal", "Flip Horizontal"},
                   .Hint = {"Cliquez pour désactiver le Flip Horizontal", "Cliquez pour activer le Flip Horizontal"},
                   .ShortCut = "Ctrl+Alt+H", .ImageIndex = {13, 12}, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.SetFlipHorizontal(true); },
                   .HookFalseApply = [](M& m) { m.SetFlipHorizontal(false); }},
        TActionRow{ORV_ACTION(M, caExternalPreview), .ScriptName = "ExternalPreview",
                   .Caption = {"Fermer l'écran séparé", "Ouvrir l'écran séparé"},
                   .Hint = {"Cliquez pour fermer l'écran séparé et revenir à une vidéo intégrée",
                            "Cliquez pour faire jouer la vidéo dans un écran séparé"},
                   .ShortCut = "Alt+BkSp", .ImageIndex = {20, 19}, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.SetExternalPreview(true); },
                   .HookFalseApply = [](M& m) { m.SetExternalPreview(false); }},
        TActionRow{ORV_ACTION(M, caKeepAspectRatio), .ScriptName = "KeepAspectRatio",
                   .Caption = {"Ajuster l'Aspect Ratio", "Garder l'Aspect Ratio"},
                   .Hint = {"Cliquez pour garder l'Aspect Ratio", "Cliquez pour ajuster l'Aspect Ratio"},
                   .ShortCut = "Alt+R", .DefaultValue = true,
                   .HookTrueApply = [](M& m) { m.SetKeepAspectratio(true); },
                   .HookFalseApply = [](M& m) { m.SetKeepAspectratio(false); }},
        TActionRow{ORV_ACTION(M, iaFullBorderWidth), .ScriptName = "FullBorderWidth", .Caption = "FullBorderWidth",
                   .DefaultValue = 0, .HookApply = [](M& m, const int32_t& v) { m.SetFullBorderWidth(v); }},
        TActionRow{ORV_ACTION(M, iaInsertAlignLines), .ScriptName = "AlignLines", .Caption = "InsertAlignLines",
                   .ApplyWhenLoad = true, .DefaultValue = 0,
                   .HookApply = [](M& m, const int32_t& v) { m.SetInsertAlignLines(v); },
                   .HookBeforeSave = [](M& m, int32_t& v) { v = m.m_insertAlignLines; return true; }},
        TActionRow{ORV_ACTION(M, iaWinBorderWidth), .ScriptName = "WinBorderWidth", .Caption = "WinBorderWidth",
                   .DefaultValue = 0, .HookApply = [](M& m, const int32_t& v) { m.SetWinBorderWidth(v); }},
        TActionRow{ORV_ACTION(M, iaBorderColor), .ScriptName = "BorderColor", .Caption = "BorderColor",
                   .DefaultValue = clRed, .HookApply = [](M& m, const TColor& c) { m.SetBorderColor(c); }},
        TActionRow{ORV_ACTION(M, iaBackColor), .ScriptName = "BackColor", .Caption = "BackColor",
                   .ApplyWhenLoad = true, .DefaultValue = clSilver,
                   .HookApply = [](M& m, const TColor& c) { m.SetBackColor(c); }},
        TActionRow{ORV_ACTION(M, caInsertTextOn), .ScriptName = "InsertTextOn",
                   .Caption = {"Désactiver l'incrustation", "Activer l'incrustation"},
                   .Hint = {"Cliquez pour désactiver l'incrustation", "Cliquez pour activer l'incrustation"},
                   .ShortCut = "Ctrl+I", .ImageIndex = {18, 17}, .ApplyWhenLoad = true, .DefaultValue = true,
                   .HookTrueApply = [](M& m) { m.SetOverlayOn(true); },
                   .HookFalseApply = [](M& m) { m.SetOverlayOn(false); }},
        TActionRow{ORV_ACTION(M, iaInsertBorderWidth), .ScriptName = "InsertBorderWidth",
                   .Caption = "InsertBorderWidth", .ApplyWhenLoad = true, .DefaultValue = 2,
                   .HookApply = [](M& m, const int32_t& v) { m.SetInsertBorderWidth(v); }},
        TActionRow{ORV_ACTION(M, iaInsertBorderColor), .ScriptName = "InsertBorderColor",
                   .Caption = "InsertBorderColor", .ApplyWhenLoad = true, .DefaultValue = clBlack,
                   .HookApply = [](M& m, const TColor& c) { m.SetInsertBorderColor(c); }},
        TActionRow{ORV_ACTION(M, faInsertFont), .ScriptName = "InsertFont", .Caption = "InsertFont",
                   .ApplyWhenLoad = true,
                   .DefaultValue = TFont{.Name = "Arial", .Size = 25, .Color = clYellow, .Bold = true},
                   .HookApply = [](M& m, const TFont& f) { m.SetInsertFont(f); }},
        TActionRow{ORV_ACTION(M, iaInsertTransparentColor), .ScriptName = "InsertTransparentColor",
                   .Caption = "InsertTransparentColor", .DefaultValue = clWhite,
                   .HookApply = [](M& m, const TColor& c) { m.SetInsertTransparentColor(c); }},
        TActionRow{ORV_ACTION(M, caInsertAntiAliasing), .ScriptName = "InsertAntiAliasing",
                   .Caption = {"Désactiver l'antialiasing", "Activer l'antialiasing"},
                   .Hint = {"Cliquez pour désactiver l'antialiasing", "Cliquez pour activer l'antialiasing"},
                   .ShortCut = "Ctrl+N", .ApplyWhenLoad = true, .DefaultValue = true,
                   .HookTrueApply = [](M& m) { m.SetInsertAntiAliasing(true); },
                   .HookFalseApply = [](M& m) { m.SetInsertAntiAliasing(false); }},
        TActionRow{ORV_ACTION(M, daInsertTransparency), .ScriptName = "InsertTransparency",
                   .Caption = "InsertTransparency", .DefaultValue = 1.0,
                   .HookApply = [](M& m, const double& v) { m.SetInsertTransparency(v); }},
        TActionRow{ORV_ACTION(M, paInsertPosition), .ScriptName = "InsertPosition", .Caption = "InsertPosition",
                   .ApplyWhenLoad = true, .DefaultValue = TPoint{0, 0},
                   .HookApply = [](M& m, const TPoint& p) { m.SetInsertPosition(p); }},
        TActionRow{ORV_ACTION(M, raPreviewSave), .ScriptName = "PreviewSave", .Caption = "PreviewSave",
                   .ApplyWhenLoad = true, .DefaultValue = kDefaultPreviewPlace,
                   .HookApply = [](M& m, const TRect& r) {
                       // The place is stored, so PreviewPlace starts from it the next time the
                       // window opens.
                       m.m_savedPreviewRect = r;
                       PlaceWindow(m.m_preview.get(), r);
                   },
                   .HookBeforeSave = [](M& m, TRect& r) {
                       // Saves where the window is now rather than m_savedPreviewRect, so a move
                       // made while the window is open is kept.
                       r = WindowPlace(m.m_preview.get());
                       return true;
                   }},
        TActionRow{ORV_ACTION(M, iaTimerInterval), .ScriptName = "TimerInterval", .Caption = "TimerInterval",
                   .DefaultValue = 3000,
                   .HookApply = [](M& m, const int32_t& v) { m.m_timer->setInterval(qMax(0, v)); }},
    };
    return table;
}

// ---------------------------------------------------------------------------
// Displays

void TWindowLessMan::SetWindow(QWidget* control)
{
    // Only one destroyed connection is kept at a time: the old window's connection is dropped
    // before the new one is made.
    if (m_window)
        disconnect(m_window, &QObject::destroyed, this, nullptr);
    m_window = control;
    if (control)
        connect(control, &QObject::destroyed, this, [this] {
            // The status controls and the presenter went with their parent.
            CreateStatusControls();
            // The window is forgotten before reattaching, so AttachDisplay never receives the
            // dying widget.
            m_window = nullptr;
            // Falls back to the preview panel while the picture plays there, otherwise to no
            // display at all.
            AttachDisplay(m_externalPreview ? m_preview->PanelVideoExterne : nullptr);
        });
    // While the external preview is on, the given window is only recorded, and the picture stays
    // on the preview panel.
    AttachDisplay(m_externalPreview ? m_preview->PanelVideoExterne : control);
}

void TWindowLessMan::AttachDisplay(QWidget* control)
{
    // The filter is removed only when the display changes, so attaching the same control again
    // keeps it watched.
    if (m_display && m_display != control)
        m_display->removeEventFilter(this);
    m_display = control;
    if (!control)
        return;
    control->installEventFilter(this);
    // The plate is kept sized to the screen of the display, so full screen opens on that monitor.
    m_plate->setGeometry(ScreenOf(control)->geometry());
    UpdateLayout();
}

bool TWindowLessMan::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the current display trigger a new layout. Every event still goes on to the
    // base class filter.
    if (watched == m_display && event->type() == QEvent::Resize)
        DisplayResize();
    return TOrvActionComponent::eventFilter(watched, event);
}

void TWindowLessMan::DisplayResize()
{
    // TVideoMan overrides this to place its status controls as well.
    UpdateLayout();
}

void TWindowLessMan::EnsurePresenter(QWidget* surface)
{
    // Created on first need and parented to the surface, which owns it, so it can die with that
    // surface. m_presenter is a QPointer for that reason.
    if (!m_presenter)
        m_presenter = new TVideoPresenter(m_sink.get(), surface);  // owned by its surface
    else if (m_presenter->parentWidget() != surface)
        m_presenter->setParent(surface);
    m_presenter->setGeometry(surface->rect());
    // On the plate the presenter always shows. On other displays it shows only while PictureShown,
    // which TVideoMan makes false in NoVideo.
    m_presenter->setVisible(surface == m_plate.get() || PictureShown());
    // Lowered so that the status controls and the hint panel stay above the picture.
    m_presenter->lower();
}

void TWindowLessMan::SetRotation(int degrees)
{
    // Any value other than 90, 180 or 270, such as 45 or -90, becomes 0.
    m_rotation = (degrees == 90 || degrees == 180 || degrees == 270) ? degrees : 0;
    UpdateLayout();
}

void TWindowLessMan::UpdateLayout()
{
    if (!m_display)
        return;
    const bool quarter = m_rotation == 90 || m_rotation == 270;
    // A quarter turn swaps the aspect: a 16:9 picture turned 90 degrees is fitted as 9:16.
    const int ax = quarter ? m_aspect.Y : m_aspect.X, ay = quarter ? m_aspect.X : m_aspect.Y;
    if (m_fullScreen) {
        const QRect s = ScreenOf(m_display)->geometry();
        // In full screen the rectangle is fitted to the whole size of the display's monitor, with
        // the full-screen border.
        m_fullRect = ComputeVideoRect(ax, ay, {0, 0, s.width(), s.height()}, m_fullBorder);
        ApplyFullScreenPosition();
    } else {
        m_windowRect = ComputeVideoRect(ax, ay, ClientRect(m_display), m_winBorder);
        ApplyWindowPosition();
    }
}

void TWindowLessMan::ApplyLook()
{
    if (!m_presenter)
        return;
    TVideoPresenter::TLook look;
    if (m_fullScreen) {
        look.VideoRect = m_fullRect;
        look.BorderWidth = m_fullBorder;
        look.Surround = ToQColor(m_backColor);
    } else {
        look.VideoRect = m_windowRect;
        look.BorderWidth = m_winBorder;
        // In a window the surround takes the display's own background colour, or black when there
        // is no display.
        look.Surround = m_display ? m_display->palette().color(QPalette::Window) : QColor(Qt::black);
    }
    look.BorderColor = m_borderColor;
    look.FlipVertical = m_flipVertical;
    look.FlipHorizontal = m_flipHorizontal;
    look.KeepAspect = m_keepAspect;
    look.Rotation = m_rotation;
    m_presenter->SetLook(look);
}

void TWindowLessMan::ApplyWindowPosition()
{
    // Does nothing in full screen, so the presenter stays on the plate.
    if (!m_display || m_fullScreen)
        return;
    EnsurePresenter(m_display);
    ApplyLook();
}

void TWindowLessMan::ApplyFullScreenPosition()
{
    EnsurePresenter(m_plate.get());
    ApplyLook();
    // A visible hint panel is raised again above the presenter just placed on the plate.
    if (m_plate->PanelQuit->isVisible())
        m_plate->PanelQuit->raise();
}

void TWindowLessMan::PaintBorders()
{
    if (m_presenter)
        m_presenter->update();
}

void TWindowLessMan::RepaintAll()
{
    PaintBorders();
    // repaint() paints at once, where PaintBorders only queues an update.
    if (m_presenter)
        m_presenter->repaint();
}

void TWindowLessMan::SetGraph(TGrapheMan* graph)
{
    // Setting the same graph again changes nothing and keeps the current frame.
    if (graph == m_graph)
        return;
    m_graph = graph;
    m_sink->SetGraph(graph);
    if (graph) {
        // The sink's frame is cleared for the new graph before the presenter is placed.
        m_sink->ClearFrame();
        ApplyWindowPosition();
    }
}

void TWindowLessMan::NewFrame()
{
    // The flag is cleared first, so a frame that arrives during this call posts another NewFrame.
    m_framePending = false;
    const QSize size = m_sink->NativeSize();
    // A new native size, from the first frame or a change of stream, redraws an enabled overlay at
    // that size.
    if (size != m_lastFrameSize) {
        m_lastFrameSize = size;
        // The overlay waits for the picture's size when it was switched on before.
        if (m_overlayOn && m_overlayBitmap.size() != size)
            DrawOverlay();
    }
    if (m_presenter && m_presenter->isVisible())
        m_presenter->FrameArrived();
    else  // nobody paints it: the next frame need not wait
        m_sink->PictureTaken(m_sink->FrameSerial());
    emit FrameArrived();
}

void TWindowLessMan::SetVideoAspect(const TPoint& aspect)
{
    // The aspect is stored even without a display, and UpdateLayout uses it once a display is
    // attached.
    m_aspect = aspect;
    UpdateLayout();
}

void TWindowLessMan::SetFullScreen(bool on)
{
    m_fullScreen = on;
    if (on) {
        // The plate is a window of its own: its key leaves full screen too.
        if (caFullscreen && !m_plate->actions().contains(caFullscreen))
            m_plate->addAction(caFullscreen);
        // The plate goes to the screen of the display, or of the window when there is no display.
        m_plate->setGeometry(ScreenOf(m_display ? m_display.data() : m_window.data())->geometry());
        m_plate->show();
        m_plate->raise();
        m_plate->activateWindow();
        // An interval of 0, set through iaTimerInterval, means the hint panel is never shown.
        if (m_timer->interval() != 0) {
            m_plate->PanelQuit->show();
            m_plate->PanelQuit->raise();
            m_timer->start();
        } else {
            m_plate->PanelQuit->hide();
        }
    } else {
        m_timer->stop();
        m_plate->PanelQuit->hide();
        m_plate->hide();
    }
    // UpdateLayout moves the presenter: onto the plate when full screen turns on, and back to the
    // display when it turns off.
    UpdateLayout();
    // On leaving full screen, focus returns to the top-level window of the display.
    if (!on && m_display && m_display->window())
        m_display->window()->activateWindow();
}

void TWindowLessMan::HidePanelQuit()
{
    m_plate->PanelQuit->hide();
    m_plate->update();
    if (m_presenter)
        m_presenter->update();
}

void TWindowLessMan::SetExternalPreview(bool on)
{
    m_externalPreview = on;
    if (on) {
        // The window is placed before it is shown, at the saved place as adjusted by PreviewPlace.
        PlaceWindow(m_preview.get(), PreviewPlace());
        m_preview->show();
        m_preview->raise();
        AttachDisplay(m_preview->PanelVideoExterne);
    } else {
        // The place is saved before the window hides, so the next opening reuses it.
        m_savedPreviewRect = WindowPlace(m_preview.get());
        m_preview->hide();
        // Back to the host window, which is null if none was given.
        AttachDisplay(m_window);
    }
    UpdateLayout();
}

TRect TWindowLessMan::PreviewPlace() const
{
    // The separate window opens whole, title bar included, on the screen of the main
    // window: the default place is that screen's corner, and a place that no screen
    // holds whole any more (a screen gone, a panel at the top) is brought onto it.
    QWidget* main = m_window ? m_window->window() : nullptr;
    QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    QMargins frame = FrameMargins(m_preview.get());
    if (frame.isNull() && main)
        frame = FrameMargins(main);  // the same window manager frames both
    TRect r = m_savedPreviewRect;
    // The default place is taken relative to the available corner of the screen. For example, a
    // corner at (0, 30) moves it down by 30.
    if (r == kDefaultPreviewPlace && screen) {
        const QPoint corner = screen->availableGeometry().topLeft();
        r = {r.Left + corner.x(), r.Top + corner.y(), r.Right + corner.x(), r.Bottom + corner.y()};
    }
    // A place that some screen holds whole is kept. Otherwise it is brought onto the main window's
    // screen.
    return WholeOnAScreen(r, frame) ? r : WholeOnScreen(r, screen, frame);
}

void TWindowLessMan::SetFlipVertical(bool on)
{
    m_flipVertical = on;
    ApplyLook();
}

void TWindowLessMan::SetFlipHorizontal(bool on)
{
    m_flipHorizontal = on;
    ApplyLook();
}

void TWindowLessMan::SetWinBorderWidth(int v)
{
    // The rectangle stays until the next layout change; the borders repaint at once.
    m_winBorder = v;
    // The border is applied only in its own mode. The other mode's border takes effect when that
    // mode is entered.
    if (!m_fullScreen)
        ApplyWindowPosition();
}

void TWindowLessMan::SetFullBorderWidth(int v)
{
    m_fullBorder = v;
    // As with the window border, this applies only while in full screen.
    if (m_fullScreen)
        ApplyFullScreenPosition();
}

void TWindowLessMan::SetBorderColor(TColor c)
{
    m_borderColor = c;
    ApplyLook();
}

void TWindowLessMan::SetBackColor(TColor c)
{
    m_backColor = c;
    // The plate's palette sets the full-screen background, and ApplyLook gives the presenter's
    // full-screen surround the same colour.
    QPalette pal = m_plate->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    m_plate->setPalette(pal);
    ApplyLook();
}

void TWindowLessMan::SetKeepAspectratio(bool on)
{
    m_keepAspect = on;
    ApplyLook();
}

// ---------------------------------------------------------------------------
// Overlay

void TWindowLessMan::SetOverlayOn(bool on)
{
    // Switching on sets m_overlayOn inside DrawOverlay, even when there is no picture yet.
    if (on)
        DrawOverlay();
    else
        ClearOverlay();
}

void TWindowLessMan::RefreshOverlay()
{
    // Each overlay setter redraws only while the overlay is on. Otherwise the new value waits for
    // the next DrawOverlay.
    if (m_overlayOn)
        DrawOverlay();
}

void TWindowLessMan::DrawOutlinedText(QPainter& p, int x, int y, bool antialias, int bw, TColor borderColor,
                                      const QString& text)
{
    // y is the top of the text, and adding the ascent gives the baseline that drawText expects.
    const QFontMetrics fm(p.font());
    const int baseline = fm.ascent();
    const QPen textPen = p.pen();
    QFont sharp = p.font();
    sharp.setStyleStrategy(QFont::NoAntialias);
    const QFont original = p.font();
    bool smooth = false;
    // The outline is drawn sharp, in the border colour, at each offset in the (2*bw+1)-wide square
    // whose |dx|+|dy| exceeds bw. For example, bw 1 draws only at the four diagonals (±1, ±1).
    if (bw > 0) {
        p.setFont(sharp);
        p.setPen(ToQColor(borderColor));
        for (int dy = -bw; dy <= bw; ++dy)
            for (int dx = -bw; dx <= bw; ++dx)
                if (std::abs(dx) + std::abs(dy) > bw)
                    p.drawText(x + dx, y + dy + baseline, text);
        p.setPen(textPen);
        // The text is antialiased only when there is an outline and antialiasing is on. Without an
        // outline it is drawn sharp.
        smooth = antialias;
    }
    QFont textFont = original;
    textFont.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    p.setFont(textFont);
    p.drawText(x, y + baseline, text);
    // The painter's font is restored here; the pen was already restored after the outline.
    p.setFont(original);
}

bool TWindowLessMan::DrawOverlay()
{
    m_overlayOn = true;
    // Drawn at the frame's native size, in the picture's own pixels, so the presenter scales the
    // overlay along with the picture.
    const QSize size = m_sink->NativeSize();
    if (size.isEmpty()) {
        // No picture yet: drawn when the first frame gives the size.
        m_overlayBitmap = QImage();
        if (m_presenter)
            m_presenter->SetOverlay(QImage());
        return false;
    }
    const int w = size.width(), h = size.height();
    m_overlayBitmap = QImage(size, QImage::Format_RGB32);
    // Filled with the key colour, so every pixel the text leaves untouched becomes transparent in
    // the keying pass.
    m_overlayBitmap.fill(ToQColor(m_insertTransparentColor));
    // The insert position is in ten-thousandths of the picture: X 5000 on a width of 1920 gives
    // 960. 64-bit products keep large values from wrapping.
    const int ax = int(int64_t(m_insertPosition.X) * w / 10000);
    const int ay = int(int64_t(m_insertPosition.Y) * h / 10000);
    {
        QPainter p(&m_overlayBitmap);
        p.setFont(OverlayFont(m_insertFont));
        p.setPen(ToQColor(m_insertFont.Color));
        const QFontMetrics fm(p.font());
        int y = 0;
        for (const TOverlayLine& line : Lines) {
            if (!line.Enabled)
                continue;
            // A relative line moves down from the end of the previous line by its fraction of the
            // height, while an absolute line starts at that fraction. Every drawn line then
            // advances y by the font height.
            if (line.Relative)
                y += qRound(h * line.VerticalFraction);
            else
                y = qRound(h * line.VerticalFraction);
            const int textWidth = fm.horizontalAdvance(line.Text);
            int dx = qRound(w * line.HorizontalFraction);
            // Alignment 1 puts the text's right edge at the horizontal point and 2 centres the
            // text on it. Any other value starts the text there.
            if (line.Alignment == 1)
                dx -= textWidth;
            else if (line.Alignment == 2)
                dx -= textWidth / 2;
            // Shifted by the border width, so the outline is not cut off at the top or left edge.
            DrawOutlinedText(p, ax + dx + m_insertBorderWidth, ay + y + m_insertBorderWidth, m_insertAntiAliasing,
                             m_insertBorderWidth, m_insertBorderColor, line.Text);
            y += fm.height();
        }
    }
    // Colour key and transparency, composited once here rather than at each paint.
    QImage overlay(size, QImage::Format_ARGB32_Premultiplied);
    // Only RGB is compared, and the alpha byte of the RGB32 pixels is masked away.
    const QRgb key = ToQColor(m_insertTransparentColor).rgb() & 0xFFFFFF;
    // Transparency 1.0 gives alpha 255, which is opaque, and 0.5 gives 128. Values outside 0..1
    // are bounded.
    const int alpha = qBound(0, qRound(m_insertTransparency * 255), 255);
    for (int row = 0; row < h; ++row) {
        const auto* src = reinterpret_cast<const QRgb*>(m_overlayBitmap.constScanLine(row));
        auto* dst = reinterpret_cast<QRgb*>(overlay.scanLine(row));
        for (int col = 0; col < w; ++col) {
            const QRgb c = src[col] & 0xFFFFFF;
            // Pixels in the key colour become fully transparent. All others get the same alpha,
            // premultiplied to suit the overlay's format.
            dst[col] = c == key ? 0 : qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
        }
    }
    // Without a presenter, one is made on the display, or on the plate when there is no display,
    // so the overlay has somewhere to go.
    if (!m_presenter)
        EnsurePresenter(m_display ? m_display.data() : m_plate.get());
    m_presenter->SetOverlay(overlay);
    return true;
}

bool TWindowLessMan::ClearOverlay()
{
    // The bitmap is kept, and only the presenter's overlay is cleared.
    m_overlayOn = false;
    if (m_presenter)
        m_presenter->SetOverlay(QImage());
    return true;
}

void TWindowLessMan::SetInsertPosition(const TPoint& p)
{
    m_insertPosition = p;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertBorderWidth(int v)
{
    m_insertBorderWidth = v;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertBorderColor(TColor c)
{
    m_insertBorderColor = c;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertTransparency(double v)
{
    m_insertTransparency = v;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertTransparentColor(TColor c)
{
    m_insertTransparentColor = c;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertAntiAliasing(bool on)
{
    m_insertAntiAliasing = on;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertAlignLines(int v)
{
    m_insertAlignLines = v;
    // Values outside 0..2 are still stored for saving, but they leave the lines' alignment as it
    // was.
    if (v >= 0 && v <= 2)
        for (TOverlayLine& l : Lines)
            l.Alignment = v;
    RefreshOverlay();
}

void TWindowLessMan::SetInsertFont(const TFont& f)
{
    m_insertFont = f;
    RefreshOverlay();
}

// ---------------------------------------------------------------------------
// Snapshots

QByteArray TWindowLessMan::BitmapFile(const QImage& image)
{
    // Builds a BMP file in memory: a 14-byte file header, a 40-byte info header and 32-bit pixels.
    // For example, a 2x2 image gives 16 pixel bytes and a 70-byte file, with the pixels starting
    // at offset 54.
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    constexpr quint32 kFileHeader = 14, kInfoHeader = 40;
    const quint32 imageSize = quint32(w) * quint32(h) * 4;
    const quint32 colours = 0;  // 32 bits per pixel: no colour table
    QByteArray out(int(kFileHeader + kInfoHeader + imageSize), '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    d[0] = 'B';
    d[1] = 'M';
    // The total file size goes at offset 2 and the offset of the pixel data at offset 10.
    qToLittleEndian<quint32>(kFileHeader + kInfoHeader + imageSize + 4 * colours, d + 2);
    qToLittleEndian<quint32>(kFileHeader + kInfoHeader + 4 * colours, d + 10);
    uchar* info = d + kFileHeader;
    qToLittleEndian<quint32>(kInfoHeader, info);
    qToLittleEndian<qint32>(w, info + 4);
    qToLittleEndian<qint32>(h, info + 8);  // positive: bottom-up rows
    // One plane and 32 bits per pixel. Compression and the remaining fields stay zero from the
    // initial fill.
    qToLittleEndian<quint16>(1, info + 12);
    qToLittleEndian<quint16>(32, info + 14);
    qToLittleEndian<quint32>(imageSize, info + 20);
    uchar* pixels = info + kInfoHeader;
    for (int row = 0; row < h; ++row)
        memcpy(pixels + size_t(h - 1 - row) * w * 4, src.constScanLine(row), size_t(w) * 4);
    return out;
}

bool TWindowLessMan::CaptureCurrentImage(QImage& picture)
{
    QImage frame = m_sink->LatestFrame();
    if (frame.isNull())
        return false;
    // A deep copy, so painting the overlay leaves the sink's frame untouched.
    frame = frame.copy();
    const QImage overlay = m_presenter ? m_presenter->Overlay() : QImage();
    if (!overlay.isNull()) {
        QPainter p(&frame);
        p.drawImage(frame.rect(), overlay);
    }
    QImage loaded;
    // The picture goes out as BMP bytes and back, so the caller receives the image as loaded from
    // that file format.
    if (!loaded.loadFromData(BitmapFile(frame), "BMP")) {
        qCWarning(lcOrvPack) << "snapshot: the bitmap of the current picture did not load";
        return false;
    }
    picture = loaded;
    return true;
}

void TWindowLessMan::WndProc(TMessage& message)
{
    if (message.Msg == WM_ORV_SNAPSHOT) {
        // The record is the slot the picture goes into; the sender waits (synchronous send).
        const TSnapshotRequest* request = message.RecordAs<TSnapshotRequest>();
        // The result is 1 only when the request has a picture slot and the capture succeeds. It is
        // 0 for a missing record, a null slot or no frame yet.
        message.Result = request && request->Picture && CaptureCurrentImage(*request->Picture) ? 1 : 0;
        return;
    }
    // All other messages go on to the base class.
    TOrvActionComponent::WndProc(message);
}
