// cinelune-cli play: a small window with the presenter, the navigation bar and the
// volume gauge playing one file, to try the picture and the sound by hand before the
// main window exists. Space pauses, the arrows step, Alt+Enter goes full screen,
// Escape leaves it, q quits. --shot saves a screenshot and quits.
#include "uCliCommand.h"

#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"
#include "controls/uOrvImages.h"
#include "orvpack/uAudioMan.h"
#include "orvview/uAudioView.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>

// Declared ahead so that playCommand can name runPlay before its body.
static int runPlay(const QStringList& args);

// The usage pairs --at with --shot, but the parser also accepts --at alone; without --shot it has
// no effect.
static const CliCommand playCommand(
    "play",
    "play FILE [--border N] [--overlay TEXT[|TEXT...]] [--flip-vertical] [--fullscreen] [--external] "
    "[--at MS --shot FILE.png]",
    "play FILE in a small window (Space pause, arrows step, Alt+Enter full screen, Escape, q quit)", runPlay,
    CliCommand::NeedsDisplay{});

namespace {

// border -1 means "not given" and becomes 8 when the window border is set. atMs is the delay in ms
// before a --shot screenshot, 1000 by default.
struct TPlayOptions {
    QString file, shot, overlay;
    int border = -1;
    int atMs = 1000;
    bool flipVertical = false, fullScreen = false, external = false;
};

// Returns false with error set. Error stays empty on success, which is what the final return
// tests.
bool ParseOptions(const QStringList& args, TPlayOptions& o, QString& error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&](QString& out) {
            if (i + 1 >= args.size()) {
                error = a + QStringLiteral(" needs a value");
                return false;
            }
            out = args[++i];
            return true;
        };
        QString v;
        // Both options take a non-negative integer and write it into the matching field. For
        // example, "--at 2500" sets atMs to 2500, while "--border -3" or "--at x" is refused.
        if (a == QLatin1String("--border") || a == QLatin1String("--at")) {
            if (!value(v))
                return false;
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < 0) {
                error = a + QStringLiteral(" needs a number");
                return false;
            }
            (a == QLatin1String("--border") ? o.border : o.atMs) = n;
        } else if (a == QLatin1String("--overlay")) {
            if (!value(o.overlay))
                return false;
        } else if (a == QLatin1String("--shot")) {
            if (!value(o.shot))
                return false;
        } else if (a == QLatin1String("--flip-vertical")) {
            o.flipVertical = true;
        } else if (a == QLatin1String("--fullscreen")) {
            o.fullScreen = true;
        } else if (a == QLatin1String("--external")) {
            o.external = true;
        } else if (a.startsWith(QLatin1String("--")) || !o.file.isEmpty()) {
            error = QStringLiteral("unexpected argument '%1'").arg(a);
            return false;
        } else {
            o.file = a;
        }
    }
    // A missing FILE sets error, which makes the return false.
    if (o.file.isEmpty())
        error = QStringLiteral("expected one FILE");
    return error.isEmpty();
}

// The markup control of the controls library as the no-video panel's text.
TStatusTextBinding LinkEditBinding()
{
    // Create builds the control and SetMarkup feeds it text. SetMarkup ignores any control that is
    // not a TLinkEdit.
    TStatusTextBinding b;
    b.Create = [] {
        // Borderless, without scroll bars, on the panel's own colour.
        auto* e = new TLinkEdit;
        e->setFrameShape(QFrame::NoFrame);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport does not paint its own background and the widget is translucent, so the
        // panel's colour shows through the text.
        e->viewport()->setAutoFillBackground(false);
        e->setAttribute(Qt::WA_TranslucentBackground);
        return e;
    };
    b.SetMarkup = [](QWidget* control, const QString& markup) {
        if (auto* e = qobject_cast<TLinkEdit*>(control))
            e->SetRichText(markup);
    };
    return b;
}

} // namespace

static int runPlay(const QStringList& args)
{
    TPlayOptions o;
    QString error;
    if (!ParseOptions(args, o, error))
        return cliUsageError(playCommand, error);
    // Only existence is checked here; whether the file plays is decided by OpenMediaFile.
    if (!QFileInfo::exists(o.file)) {
        cliErr(QStringLiteral("cinelune-cli play: '%1' does not exist").arg(o.file));
        return 1;
    }
    // Needs a QApplication, not just a core application, for widgets, and a working GStreamer.
    // Either failure gets the same message.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !EnsureGstInit()) {
        cliErr(QStringLiteral("cinelune-cli play: no display or no GStreamer"));
        return 1;
    }
    // Set before any control is built, so the navigation buttons can take their glyphs from it. It
    // is released only after the block below has destroyed everything.
    SetSharedImageList(TSharedImages::OrvPack, TdmOrvPackImages::AcquireImages()->ilOrvPack);
    int code = 0;
    {
        // The block scopes the managers, window and chain, so they are destroyed before
        // ReleaseImages runs.
        TTimerNavman nav;
        nav.CreateDesignActions();
        TVideoMan vm(nullptr, LinkEditBinding());
        vm.CreateDesignActions();
        TAudioMan am;
        am.CreateDesignActions();

        QWidget window;
        window.setWindowTitle(QStringLiteral("Cinelune - ") + QFileInfo(o.file).fileName());
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("PanelVideo"));
        panel->setAutoFillBackground(true);
        panel->setMinimumSize(320, 180);
        column->addWidget(panel, 1);
        auto* row = new QHBoxLayout;
        auto* bar = new TNavBar;
        // Fixed at its size hint because its children sit at fixed positions.
        bar->setFixedSize(bar->sizeHint());  // its children sit at fixed places
        auto* gauge = new TGaugeVolume;
        gauge->setFixedSize(90, 60);
        row->addWidget(bar);
        row->addStretch(1);
        row->addWidget(gauge, 0, Qt::AlignVCenter);
        column->addLayout(row);
        // The bar's children never take keyboard focus.
        for (QWidget* w : bar->findChildren<QWidget*>())
            w->setFocusPolicy(Qt::NoFocus);
        window.resize(720, 560);

        bar->Bind(&nav);
        // Glyphs only: the navigation manager runs the clicks itself.
        const std::pair<TOrvImgSpeedButton*, int> glyphs[] = {
            {bar->ReculeTrackBtn, 7}, {bar->ReculeHighBtn, 0}, {bar->ReculeMediumBtn, 1}, {bar->ReculeLowBtn, 2},
            {bar->PlayBtn, 9},        {bar->AvanceLowBtn, 3},  {bar->AvanceMediumBtn, 4}, {bar->AvanceHighBtn, 5},
            {bar->AvanceTrackBtn, 6}};
        // Each button takes its glyph by index from the shared list set earlier; the indexes are
        // positions in that list.
        for (const auto& [button, index] : glyphs) {
            button->SetImages(SharedImageList(TSharedImages::OrvPack));
            button->SetImageIndex(index);
        }
        TAudioView audView(&am);
        // The audio view drives the gauge through three callbacks: range (min, max and alert),
        // progress, and muted state.
        audView.SetAudioGauge({gauge,
                          [gauge](int minValue, int maxValue, int alertValue) {
                              gauge->SetMaxValue(maxValue);
                              gauge->SetMinValue(minValue);
                              gauge->SetAlertValue(alertValue);
                          },
                          [gauge](int progress) { gauge->SetProgress(progress); },
                          [gauge](bool muted) { gauge->SetMuted(muted); }});
        // Starts at the volume action's own default value.
        am.SetVolume(am.iaVolume->DefaultValue());
        vm.SetWindow(panel);
        // The window border is 8 unless --border gave a value; the full-screen border is always 8.
        vm.SetWinBorderWidth(o.border >= 0 ? o.border : 8);
        vm.SetFullBorderWidth(8);
        vm.SetKeepAspectratio(false);

        // Every shortcut works in the window, on the plate and in the separate window.
        QList<QWidget*> surfaces{&window, vm.Plate(), vm.PreviewForm()};
        // Adding every QAction of the three managers to each surface, plus one QShortcut per key,
        // keeps the keys working whichever window has focus.
        for (QWidget* s : surfaces) {
            for (TOrvActionComponent* c : std::initializer_list<TOrvActionComponent*>{&nav, &vm, &am})
                for (QAction* a : c->findChildren<QAction*>())
                    s->addAction(a);
            const auto key = [s](QKeySequence k, std::function<void()> f) {
                // Each QShortcut is parented to its surface and its connection uses that surface
                // as context, so both end with it.
                QObject::connect(new QShortcut(k, s), &QShortcut::activated, s, std::move(f));
            };
            key(Qt::Key_Space, [&] { nav.caPlay->Toggle(); });
            key(Qt::Key_Left, [&] { nav.naReculeFrame->Execute(); });
            key(Qt::Key_Right, [&] { nav.naAvanceFrame->Execute(); });
            key(Qt::Key_Up, [&] { nav.naAvanceSeconde->Execute(); });
            key(Qt::Key_Down, [&] { nav.naReculeSeconde->Execute(); });
            // Escape only leaves full screen; outside full screen it does nothing.
            key(Qt::Key_Escape, [&] {
                if (vm.IsFullScreen())
                    vm.caFullscreen->SetChecked(false);
            });
            // Quitting ends the QApplication::exec call below.
            key(Qt::Key_Q, [] { QCoreApplication::quit(); });
        }

        const TFilterSet set = ChooseFilterSet(false);
        TPlaybackChain chain;
        chain.Source = set.Source;
        chain.VideoDecoder = set.VideoDecoder;
        chain.AudioDecoder = set.AudioDecoder;
        // The renderers and format targets come from the video and audio managers; the source and
        // decoders come from the chosen filter set.
        chain.VideoRenderer = vm.Renderer();
        chain.AudioRenderer = am.Renderer();
        chain.VideoFormatTarget = vm.Handle();
        chain.AudioFormatTarget = am.Handle();
        // The window is shown before the file is opened.
        window.show();
        const int result = nav.OpenMediaFile(o.file, chain);
        // On failure the event loop never runs; code 1 is returned after the same teardown.
        if (result == kOpenFailed) {
            cliErr(QStringLiteral("cinelune-cli play: '%1' cannot be played").arg(o.file));
            code = 1;
        } else {
            // An audio-only result leaves the video plate hidden.
            if (result != kOpenAudioOnly)
                vm.ShowVideo();
            // Paused and rewound first, so the overlay, flip, external and full-screen settings
            // apply before playback starts.
            nav.Pause();
            nav.SeekToStart();
            if (!o.overlay.isEmpty()) {
                const QStringList lines = o.overlay.split(QLatin1Char('|'));
                for (int i = 0; i < 8; ++i) {
                    vm.Lines[i].Text = i < lines.size() ? lines[i] : QString();
                    vm.Lines[i].Enabled = i < lines.size();
                }
                vm.faInsertFont->SetValue(vm.faInsertFont->DefaultValue());
                vm.SetInsertTransparentColor(clFuchsia);
                vm.SetInsertPosition({300, 300});
                vm.caInsertTextOn->SetChecked(true);
            }
            if (o.flipVertical)
                vm.caFlipVertical->SetChecked(true);
            if (o.external)
                vm.caExternalPreview->SetChecked(true);
            if (o.fullScreen)
                vm.caFullscreen->SetChecked(true);
            // Playback starts; with --shot, the timer below stops it again.
            nav.caPlay->SetChecked(true);
            if (!o.shot.isEmpty()) {
                // After atMs the play action is unchecked, and 400 ms later the screenshot is
                // taken. Full screen takes precedence over --external when choosing which surface
                // to capture.
                QTimer::singleShot(o.atMs, &window, [&] {
                    nav.caPlay->SetChecked(false);
                    QTimer::singleShot(400, &window, [&] {
                        QWidget* shown = o.fullScreen ? static_cast<QWidget*>(vm.Plate())
                                         : o.external ? static_cast<QWidget*>(vm.PreviewForm())
                                                      : &window;
                        const QRect r = shown->frameGeometry();
                        // Grabs the screen area under the chosen widget's frame geometry, window
                        // decorations included.
                        const QPixmap shot = shown->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
                        // A failed save sets code 1 but still quits the loop.
                        if (!shot.save(o.shot)) {
                            cliErr(QStringLiteral("cinelune-cli play: cannot write '%1'").arg(o.shot));
                            code = 1;
                        }
                        QCoreApplication::quit();
                    });
                });
            }
            QApplication::exec();
        }
        // Teardown runs whether or not the file opened: the play action is unchecked, playback
        // stops, and the graph is reset with the same chain used to open it.
        nav.caPlay->SetChecked(false);
        nav.Stop();
        nav.ResetPlaybackGraph(chain);
    }
    // Released after the block has destroyed every control that used the shared images.
    TdmOrvPackImages::ReleaseImages();
    return code;
}
