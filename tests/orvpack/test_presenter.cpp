// The video presenter and the video manager on real widgets (offscreen): geometry,
// borders, flips, full screen, the separate window, snapshots, the overlay and the
// format reports.
#include "OrvTestUtil.h"
#include "platform/uMessageIds.h"
#include "orvview/uVideoMan.h"
#include "common/TestEvents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QtEndian>

namespace {

using testutil::WaitFor;

// Each row gives an aspect, a container rect, a border width and the expected video rect as left,
// top, right, bottom relative to the container. For example, 16:9 in 640x480 keeps the full width
// and a height of 640*9/16 = 360, centred: top (480-360)/2 = 60. For 1920:1080 in a 100000 square,
// the height is 56250 and the top is 21875.
TEST(VideoRect, GeometryRule)
{
    // The border is removed from the container before the aspect is fitted. For example, 656x496
    // minus 8 on each side leaves 640x480 at (8,8), and 16:9 inside that gives top 8+60 = 68.
    const struct {
        int ax, ay;
        TRect container;
        int border;
        TRect expected;
    } cases[] = {
        {16, 9, {0, 0, 640, 480}, 0, {0, 60, 640, 420}},
        {4, 3, {0, 0, 800, 450}, 0, {100, 0, 700, 450}},
        {0, 0, {0, 0, 640, 480}, 8, {8, 8, 632, 472}},       // unknown aspect: filled
        {16, -9, {0, 0, 640, 480}, 8, {8, 8, 632, 472}},
        {4, 3, {10, 20, 410, 320}, 0, {0, 0, 400, 300}},     // relative to the container
        {16, 9, {0, 0, 656, 496}, 8, {8, 68, 648, 428}},     // border then aspect
        {1920, 1080, {0, 0, 100000, 100000}, 0, {0, 21875, 100000, 78125}},  // large products
    };
    // The aspect is streamed into the failure message so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(ComputeVideoRect(c.ax, c.ay, c.container, c.border), c.expected) << c.ax << ":" << c.ay;
}

// A video manager on a shown host panel, with a test picture of 160x120 (colour bars:
// white at the top left, blue at the top right, dark blue at the bottom left).
struct Presenter : ::testing::Test {
    // The panel the manager draws on. Its palette colour is what the tests expect to find outside
    // the video rect.
    QWidget host;
    TVideoMan vm;
    // Stays null unless ShowBars or a test builds a pipeline; TearDown releases it only when set.
    GstElement* pipeline = nullptr;

    void SetUp() override
    {
        // The tests drive the manager through actions such as caFlipVertical and caFullscreen, so
        // these are created first.
        vm.CreateDesignActions();
        host.resize(640, 480);
        QPalette pal = host.palette();
        // This dark green is the reference colour that pixel checks use for areas the presenter
        // leaves to the panel.
        pal.setColor(QPalette::Window, QColor(0x20, 0x80, 0x20));
        host.setPalette(pal);
        // Without automatic fill, the palette colour would not be painted and the panel-colour
        // checks could not match.
        host.setAutoFillBackground(true);
        vm.SetWindow(&host);
        // A zero border makes the embedded rects equal the pure aspect fit, e.g. 16:9 in 640x480
        // giving (0,60,640,420).
        vm.SetWinBorderWidth(0);
        // The host is shown so that geometry and grab() reflect a laid-out widget on the offscreen
        // platform.
        host.show();
    }
    void TearDown() override
    {
        if (pipeline) {
            // Streaming is stopped before the renderer element is taken out of the bin, so no
            // buffer reaches it mid-removal.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            // The renderer element belongs to the manager. It is removed from the bin here so that
            // unreffing the pipeline leaves the manager's element in place.
            gst_bin_remove(GST_BIN(pipeline), vm.Renderer()->Renderer());
            gst_object_unref(pipeline);
        }
    }
    // Prerolls one frame of the bars into the renderer.
    void ShowBars(int w = 160, int h = 120)
    {
        ASSERT_TRUE(EnsureGstInit());
        pipeline = gst_pipeline_new(nullptr);
        GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
        g_object_set(src, "pattern", 0, nullptr);  // SMPTE bars
        GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
        // The caps force I420 at the requested size, so the renderer's native size is exactly w x
        // h, 160x120 by default.
        GstCaps* c = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, w,
                                         "height", G_TYPE_INT, h, nullptr);
        g_object_set(caps, "caps", c, nullptr);
        gst_caps_unref(c);
        GstElement* out = vm.Renderer()->Renderer();
        // The renderer element is added with an extra reference, matching the removal in TearDown.
        gst_bin_add_many(GST_BIN(pipeline), src, caps, GST_ELEMENT(gst_object_ref(out)), nullptr);
        ASSERT_TRUE(gst_element_link_many(src, caps, out, nullptr));
        // PAUSED is enough: the pipeline prerolls a single frame into the renderer without
        // playing.
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        // A non-empty native size shows the first frame has arrived; until then, layout and
        // snapshot checks would see no picture.
        ASSERT_TRUE(WaitFor([&] { return !vm.Renderer()->NativeSize().isEmpty(); }));
        // Lets queued updates from the streaming side reach the widgets before the test grabs
        // pixels.
        QCoreApplication::processEvents();
    }
    // Grabs the presenter widget, not the host, so the coordinates are presenter-relative. The
    // presenter covers the whole host.
    QImage Shot() { return vm.Presenter()->grab().toImage(); }
};

TEST_F(Presenter, EmbeddedLayoutFollowsAspectAndSize)
{
    vm.ShowVideo();
    vm.SetVideoAspect({16, 9});
    EXPECT_EQ(vm.WindowVideoRect(), (TRect{0, 60, 640, 420}));
    host.resize(800, 450);
    vm.SetVideoAspect({4, 3});
    EXPECT_EQ(vm.WindowVideoRect(), (TRect{100, 0, 700, 450}));
    // The presenter keeps the host's full size; only the video rect inside it follows the aspect.
    EXPECT_EQ(vm.Presenter()->size(), QSize(800, 450));
}

TEST_F(Presenter, BordersAndPictureArePainted)
{
    ShowBars();
    vm.ShowVideo();
    vm.SetBorderColor(clRed);
    vm.SetWinBorderWidth(10);
    vm.SetVideoAspect({4, 3});  // 640x480 minus 10: (10,10)-(630,470) is 620x460, 4:3 gives 613x460
    EXPECT_EQ(vm.WindowVideoRect(), (TRect{13, 10, 626, 470}));
    const QImage shot = Shot();
    // At x=1 the panel colour remains, while x=8 and y=5 are red, so the painted border band lies
    // around the video rect rather than filling the panel's edge.
    EXPECT_EQ(shot.pixelColor(1, 240), QColor(0x20, 0x80, 0x20));  // the panel's own colour
    EXPECT_EQ(shot.pixelColor(8, 240), QColor(Qt::red));           // the border band
    EXPECT_EQ(shot.pixelColor(320, 5), QColor(Qt::red));
    // Near the top left of the picture, the first SMPTE bar is light, so both its red and blue
    // channels are high.
    const QColor topLeft = shot.pixelColor(20, 20);                // white-ish bar
    EXPECT_GT(topLeft.red(), 150);
    EXPECT_GT(topLeft.blue(), 150);
    EXPECT_GE(vm.FramesDrawn(), 1);
}

TEST_F(Presenter, FlipsMirrorThePicture)
{
    ShowBars();
    vm.ShowVideo();
    vm.SetVideoAspect({4, 3});
    const QImage plain = Shot();
    vm.caFlipHorizontal->SetChecked(true);
    EXPECT_TRUE(vm.IsFlipHorizontal());
    const QImage h = Shot();
    // Horizontal flip is cleared first, so the next shot shows the vertical flip alone.
    vm.caFlipHorizontal->SetChecked(false);
    vm.caFlipVertical->SetChecked(true);
    const QImage v = Shot();
    // The 4:3 rect fills 640x480 exactly, so a horizontal mirror maps x to 639-x and a vertical
    // mirror maps y to 479-y over the whole shot.
    for (int x : {20, 200, 400, 620})
        for (int y : {20, 200, 400, 460}) {
            EXPECT_EQ(h.pixel(x, y), plain.pixel(639 - x, y)) << x << "," << y;
            EXPECT_EQ(v.pixel(x, y), plain.pixel(x, 479 - y)) << x << "," << y;
        }
    // The bars differ top to bottom, so this guards against the flip checks passing on an
    // unflipped picture.
    EXPECT_NE(v.pixel(20, 20), plain.pixel(20, 20));
}

TEST_F(Presenter, QuarterTurnsStandThePictureUpright)
{
    ShowBars();
    vm.ShowVideo();
    vm.SetVideoAspect({4, 3});
    // A quarter turn swaps the aspect: 3:4 in 640x480 is 360 wide.
    vm.SetRotation(90);
    EXPECT_EQ(vm.Rotation(), 90);
    // 3:4 in 640x480 is 480 high and 480*3/4 = 360 wide, centred at (640-360)/2 = 140, giving
    // (140,0)-(500,480).
    EXPECT_EQ(vm.WindowVideoRect(), (TRect{140, 0, 500, 480}));
    EXPECT_EQ(vm.Presenter()->Look().Rotation, 90);
    const QImage r = Shot();
    // Clockwise: the white bar of the top left goes to the top right, the blue bar of
    // the top right to the bottom right.
    const QColor white = r.pixelColor(490, 10), blue = r.pixelColor(490, 470);
    EXPECT_GT(white.red(), 150);
    EXPECT_GT(white.green(), 150);
    EXPECT_GT(white.blue(), 150);
    EXPECT_GT(blue.blue(), 150);
    EXPECT_LT(blue.red(), 80);
    // x=100 is left of the rotated rect starting at 140, so the panel shows there.
    EXPECT_EQ(r.pixelColor(100, 240), QColor(0x20, 0x80, 0x20));  // outside: the panel
    // 270 turns the other way; anything else is no turn.
    vm.SetRotation(270);
    const QImage l = Shot();
    // At 270 degrees, the white bar from the top left ends at the bottom left of the 140..500
    // rect.
    EXPECT_GT(l.pixelColor(150, 470).red(), 150);
    EXPECT_GT(l.pixelColor(150, 470).green(), 150);
    vm.SetRotation(45);
    // Any angle other than 90 or 270 reads back as 0, and the rect returns to the plain 4:3 fill
    // of 640x480.
    EXPECT_EQ(vm.Rotation(), 0);
    EXPECT_EQ(vm.WindowVideoRect(), (TRect{0, 0, 640, 480}));
}

TEST_F(Presenter, KeepAspectLetterboxesTheNativePicture)
{
    ShowBars();
    vm.ShowVideo();
    vm.SetVideoAspect({16, 9});  // (0,60)-(640,420); the 4:3 picture inside is 480 wide
    vm.caKeepAspectRatio->SetChecked(true);
    // The video rect is 640x360. The 160x120 picture at 4:3 fits as 480x360, centred at x =
    // (640-480)/2 = 80. The result is a QRect (x, y, width, height), not left/top/right/bottom.
    EXPECT_EQ(vm.Presenter()->PictureRect(vm.Renderer()->LatestFrame()), QRect(80, 60, 480, 360));
    // x=40 is in the left band beside the letterboxed picture, which is painted black rather than
    // in the panel colour.
    EXPECT_EQ(Shot().pixelColor(40, 240), QColor(Qt::black));
    vm.caKeepAspectRatio->SetChecked(false);
    // Without keep-aspect, the picture stretches over the whole video rect.
    EXPECT_EQ(vm.Presenter()->PictureRect(vm.Renderer()->LatestFrame()), QRect(0, 60, 640, 360));
}

TEST_F(Presenter, FullScreenOnThePlate)
{
    vm.ShowVideo();
    vm.SetVideoAspect({16, 9});
    vm.caFullscreen->SetChecked(true);
    const QRect screen = host.screen()->geometry();
    EXPECT_TRUE(vm.Plate()->isVisible());
    EXPECT_EQ(vm.Plate()->geometry(), screen);
    EXPECT_TRUE(vm.Plate()->PanelQuit->isVisible());
    EXPECT_EQ(vm.Plate()->PanelQuit->text(), "Alt+Entrée pour quitter le mode Plein Ecran");
    EXPECT_EQ(vm.Presenter()->parentWidget(), vm.Plate());
    // Full screen uses a border of 8 over the screen size, even though the embedded border was set
    // to 0.
    EXPECT_EQ(vm.FullVideoRect(), ComputeVideoRect(16, 9, {0, 0, screen.width(), screen.height()}, 8));
    // A 10 ms interval makes the hint panel hide quickly instead of after the default 3000 ms.
    vm.PlateTimer()->setInterval(10);
    vm.PlateTimer()->start();
    EXPECT_TRUE(WaitFor([&] { return !vm.Plate()->PanelQuit->isVisible(); }));
    vm.caFullscreen->SetChecked(false);
    EXPECT_FALSE(vm.Plate()->isVisible());
    // Leaving full screen hands the presenter back to the embedded host.
    EXPECT_EQ(vm.Presenter()->parentWidget(), &host);
    // With no timer, no hint panel.
    vm.iaTimerInterval->SetValue(0);
    vm.caFullscreen->SetChecked(true);
    EXPECT_FALSE(vm.Plate()->PanelQuit->isVisible());
    vm.caFullscreen->SetChecked(false);
}

TEST_F(Presenter, ShortcutsOnTheWindow)
{
    // The manager's actions are attached to the host so their shortcuts fire while the host window
    // is active.
    for (QAction* a : vm.findChildren<QAction*>())
        host.addAction(a);
    host.activateWindow();
    // Key shortcuts are only delivered to an active window; without this, the key clicks below
    // could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::keyClick(&host, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(vm.IsFlipVertical());
    // Alt+Return toggles full screen, and the action's checked state follows the state change.
    QTest::keyClick(&host, Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(vm.IsFullScreen());
    EXPECT_TRUE(vm.caFullscreen->Checked());
    vm.caFullscreen->SetChecked(false);
    EXPECT_FALSE(vm.Plate()->isVisible());
}

TEST_F(Presenter, SeparateWindowAndItsCloseBox)
{
    vm.ShowVideo();
    vm.caExternalPreview->SetChecked(true);
    EXPECT_TRUE(vm.PreviewForm()->isVisible());
    EXPECT_EQ(vm.CurrentDisplay(), vm.PreviewForm()->PanelVideoExterne);
    EXPECT_EQ(vm.Presenter()->parentWidget(), vm.PreviewForm()->PanelVideoExterne);
    // Closing the separate window by its close box unchecks the action and moves the presenter
    // back to the host.
    vm.PreviewForm()->close();
    EXPECT_FALSE(vm.caExternalPreview->Checked());
    EXPECT_EQ(vm.CurrentDisplay(), &host);
    EXPECT_EQ(vm.Presenter()->parentWidget(), &host);
}

TEST_F(Presenter, SnapshotThroughTheBitmapLayout)
{
    QImage none;
    // With no frame received yet, capture reports failure.
    EXPECT_FALSE(vm.CaptureCurrentImage(none));
    ShowBars();
    // The request shares its picture, so the image filled in while handling the message is visible
    // here afterwards.
    TSnapshotRequest request{std::make_shared<QImage>()};
    TMessage m{WM_ORV_SNAPSHOT, 0, 0, request};
    vm.WndProc(m);
    // A result of 1 tells the sender the snapshot was taken.
    EXPECT_EQ(m.Result, 1);
    const QImage& picture = *request.Picture;
    // The snapshot has the native frame size, 160x120, not the presenter's 640x480.
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_EQ(picture.pixel(5, 5), vm.Renderer()->LatestFrame().pixel(5, 5));

    const QByteArray bmp = TWindowLessMan::BitmapFile(picture);
    const auto* d = reinterpret_cast<const uchar*>(bmp.constData());
    EXPECT_EQ(bmp.left(2), "BM");
    // The BMP file size is a 14-byte file header plus a 40-byte info header plus 160*120 pixels at
    // 4 bytes, which is 76854.
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 2), quint32(14 + 40 + 160 * 120 * 4));
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 6), 0u);
    // The pixel data starts right after the two headers, at offset 14 + 40 = 54.
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 10), 54u);
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 14), 40u);
    // The bits-per-pixel field is 32. Rows of 640 bytes are already multiples of 4, so no row
    // padding is added.
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 28), 32);
    EXPECT_EQ(bmp.size(), 14 + 40 + 160 * 120 * 4);
}

TEST(OutlinedText, DiamondRule)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    // Renders a body onto a white 80x40 image, so two drawings can be compared pixel for pixel.
    const auto draw = [&](const std::function<void(QPainter&)>& body) {
        QImage img(80, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(f);
        p.setPen(Qt::blue);
        body(p);
        return img;
    };
    // The reference drawing: red copies of the text at each offset, then the blue text on top, all
    // without antialiasing.
    const auto stamped = [&](const std::vector<QPoint>& offsets) {
        return draw([&](QPainter& p) {
            QFont sharp = f;
            sharp.setStyleStrategy(QFont::NoAntialias);
            p.setFont(sharp);
            // drawText takes a baseline, so adding the ascent puts the text's top at (10,10). That
            // is where the outlined text is anchored, as the equality checks require.
            const int base = QFontMetrics(sharp).ascent();
            p.setPen(Qt::red);
            for (QPoint o : offsets)
                p.drawText(10 + o.x(), 10 + o.y() + base, "Ag");
            p.setPen(Qt::blue);
            p.drawText(10, 10 + base, "Ag");
        });
    };
    // Border 1: only the four diagonal neighbours.
    EXPECT_EQ(draw([](QPainter& p) { TWindowLessMan::DrawOutlinedText(p, 10, 10, false, 1, clRed, "Ag"); }),
              stamped({{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}));
    // Border 0: no outline and no smoothing.
    EXPECT_EQ(draw([](QPainter& p) { TWindowLessMan::DrawOutlinedText(p, 10, 10, true, 0, clRed, "Ag"); }),
              stamped({}));
    // Border 2: the twelve offsets outside the diamond of radius 2.
    std::vector<QPoint> ring;
    // From a 5x5 square of offsets (25), those with |dx|+|dy| <= 2 form a diamond of 13. The
    // remaining 12 are the outline, e.g. (-2,-1) is kept with 3 and (-2,0) is dropped with 2. At
    // radius 1 the same rule leaves the four diagonals.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) + std::abs(dy) > 2)
                ring.push_back({dx, dy});
    EXPECT_EQ(ring.size(), 12u);
    EXPECT_EQ(draw([](QPainter& p) { TWindowLessMan::DrawOutlinedText(p, 10, 10, false, 2, clRed, "Ag"); }),
              stamped(ring));
}

TEST_F(Presenter, OverlayInThePicturesPixelSpace)
{
    vm.caInsertTextOn->SetChecked(true);  // before any picture: waits for its size
    // The overlay bitmap stays null until a picture size is known.
    EXPECT_TRUE(vm.OverlayBitmap().isNull());
    ShowBars();
    // Once the first frame arrives, the overlay bitmap is created at the native frame size.
    ASSERT_TRUE(WaitFor([&] { return vm.OverlayBitmap().size() == QSize(160, 120); }));
    vm.ShowVideo();
    TFont font;
    font.Name = "DejaVu Sans";
    font.Size = 12;
    font.Color = clYellow;
    // Fuchsia is the colour key: every overlay pixel that is neither text nor outline must carry
    // it.
    vm.SetInsertTransparentColor(clFuchsia);
    vm.faInsertFont->SetValue(font);
    vm.Lines[1].Text = "Second";
    vm.Lines[1].Enabled = true;
    vm.RefreshOverlay();
    const QImage bitmap = vm.OverlayBitmap();
    // The outline and the text are there; the rest is the colour key.
    int yellow = 0, black = 0, key = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            // Alpha is masked off so only the RGB value is compared.
            const QRgb c = bitmap.pixel(x, y) & 0xFFFFFF;
            yellow += c == 0xFFFF00;
            black += c == 0;
            key += c == 0xFF00FF;
        }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(black, 20);
    // Over half of the 19200 pixels must be key, so text and outline cover only a small part.
    EXPECT_GT(key, 160 * 120 / 2);
    // Two lines: text below the first line's height.
    const int lineHeight = QFontMetrics([&] { QFont q("DejaVu Sans"); q.setPixelSize(16); return q; }()).height();
    bool secondLine = false;
    // Searches the band one line height down, offset by 2 pixels, for yellow text from the enabled
    // second line.
    for (int x = 0; x < 160; ++x)
        for (int y = lineHeight + 2; y < 2 * lineHeight + 2; ++y)
            secondLine |= (bitmap.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_TRUE(secondLine);
    // In the snapshot too, at the same pixels.
    QImage snap;
    ASSERT_TRUE(vm.CaptureCurrentImage(snap));
    // Each yellow overlay pixel must also be yellow in the snapshot at the same coordinates, so
    // the overlay is applied unscaled in native pixels.
    int same = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if ((bitmap.pixel(x, y) & 0xFFFFFF) == 0xFFFF00)
                same += (snap.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_EQ(same, yellow);
    // Right-aligned lines end at the anchor: at (0, 0) they fall outside the picture.
    vm.iaInsertAlignLines->SetValue(1);
    key = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            key += (vm.OverlayBitmap().pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
    // Allows up to two rows' worth of non-key pixels (320) for outline spill at the left edge.
    EXPECT_GE(key, 160 * 120 - 2 * 160);  // at most the outline's spill at the left edge
    vm.caInsertTextOn->SetChecked(false);
    // Turning the text off also clears the overlay held by the presenter.
    EXPECT_TRUE(vm.Presenter()->Overlay().isNull());
}

// Checks that shortcuts, captions and default values come from the action table.
TEST_F(Presenter, ActionsOfTheTable)
{
    EXPECT_EQ(vm.caFullscreen->shortcut(), QKeySequence("Alt+Return"));
    EXPECT_EQ(vm.caFullscreen->FalseCaption(), "Plein écran");
    EXPECT_EQ(vm.caFlipVertical->shortcut(), QKeySequence("Ctrl+Alt+V"));
    EXPECT_EQ(vm.caExternalPreview->shortcut(), QKeySequence("Alt+Backspace"));
    EXPECT_TRUE(vm.caKeepAspectRatio->DefaultValue());
    EXPECT_EQ(vm.iaBorderColor->DefaultValue(), clRed);
    EXPECT_EQ(vm.raPreviewSave->DefaultValue(), (TRect{0, 0, 640, 480}));
    EXPECT_EQ(vm.iaTimerInterval->DefaultValue(), 3000);
    EXPECT_EQ(vm.naNextDecoderVideo->shortcut(), QKeySequence("Ctrl+F8"));
    EXPECT_EQ(vm.paInsertPosition->ScriptName, "InsertPosition");
}

// ---------------------------------------------------------------------------
// The video manager

TVideoData Described(const QString& format, const QString& size, int kind, int ax = 0, int ay = 0, int dw = 0,
                     int dh = 0)
{
    // Builds a valid report. Aspect and display fields default to 0, so each case sets only the
    // fields its aspect kind reads.
    TVideoData d;
    d.Valid = true;
    d.FormatText = format;
    d.SizeText = size;
    d.AspectKind = kind;
    d.AspectX = ax;
    d.AspectY = ay;
    d.DisplayWidth = dw;
    d.DisplayHeight = dh;
    return d;
}

TEST_F(Presenter, FormatMessageReportsAndSetsTheAspect)
{
    QStringList texts;
    // Collects each format text the manager reports.
    vm.OnNotifyVideoFormat = [&](const QString& s) { texts << s; };
    const auto post = [&](const TVideoData& d) {
        TMessage m{WM_ORV_VIDEOFORMAT, 0, 0, d};
        vm.WndProc(m);
    };
    // While no video is connected the aspect stays.
    post(Described("avc1 16:9", "1920x1080", akSixteenNine));
    EXPECT_EQ(vm.VideoAspect(), (TPoint{0, 0}));
    EXPECT_EQ(vm.LastVideoData().SizeText, "1920x1080");
    vm.ShowVideo();
    // A blank format text is reported as the size alone. The akOther kind takes its aspect from
    // AspectX/AspectY, here 5:4.
    post(Described("    ", "720x576", akOther, 5, 4));
    EXPECT_EQ(vm.VideoAspect(), (TPoint{5, 4}));
    // With akNone, the aspect comes from the display size, and the negative height is taken by its
    // magnitude, giving 720:576.
    post(Described("dvsd", "720x576", akNone, 0, 0, 720, -576));
    EXPECT_EQ(vm.VideoAspect(), (TPoint{720, 576}));
    post(Described("mp2v 4:3", "720x576", akFourThree));
    EXPECT_EQ(vm.VideoAspect(), (TPoint{4, 3}));
    // Texts are "format - size", and the format part is dropped when it is blank.
    EXPECT_EQ(texts, (QStringList{"avc1 16:9 - 1920x1080", "720x576", "dvsd - 720x576", "mp2v 4:3 - 720x576"}));
}

TEST_F(Presenter, NoVideoPanelUntilShowVideo)
{
    ASSERT_TRUE(vm.StatusText() && vm.StatusPicture());
    EXPECT_EQ(vm.VideoState(), NoVideo);
    EXPECT_TRUE(vm.StatusText()->isVisible());
    EXPECT_TRUE(vm.StatusPicture()->isVisible());
    // The status text sits 8 pixels from the edges and is 32 high: top 480-32-8 = 440, width
    // 640-16 = 624.
    EXPECT_EQ(vm.StatusText()->geometry(), QRect(8, 480 - 32 - 8, 624, 32));
    // The 192-pixel status picture is centred across the 640 width and within the 440 pixels above
    // the text.
    EXPECT_EQ(vm.StatusPicture()->pos(), QPoint((640 - 192) / 2, (440 - 192) / 2));
    EXPECT_EQ(qobject_cast<QLabel*>(vm.StatusText())->text(), "Aucun flux vidéo n'a été connecté");
    host.resize(16, 300);
    QCoreApplication::processEvents();
    // At only 16 pixels wide, the status text is hidden.
    EXPECT_FALSE(vm.StatusText()->isVisible());
    host.resize(640, 480);
    vm.ShowVideo();
    host.resize(600, 400);
    EXPECT_FALSE(vm.StatusText()->isVisible());
    EXPECT_FALSE(vm.StatusPicture()->isVisible());
    EXPECT_EQ(vm.Presenter()->size(), QSize(600, 400));
}

// Frames coming much faster than the screen refreshes (unclocked playback) are painted
// at most once per refresh; the newest one is painted in the end.
TEST_F(Presenter, FramesArePaintedAtMostOncePerRefresh)
{
    ASSERT_TRUE(EnsureGstInit());
    vm.ShowVideo();
    vm.SetVideoAspect({4, 3});
    pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
    // num-buffers makes the source end with EOS after 300 frames.
    g_object_set(src, "pattern", 18, "num-buffers", 300, nullptr);  // a moving ball
    GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* c = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, 160,
                                     "height", G_TYPE_INT, 120, nullptr);
    g_object_set(caps, "caps", c, nullptr);
    gst_caps_unref(c);
    GstElement* out = vm.Renderer()->Renderer();
    gst_bin_add_many(GST_BIN(pipeline), src, caps, GST_ELEMENT(gst_object_ref(out)), nullptr);
    ASSERT_TRUE(gst_element_link_many(src, caps, out, nullptr));
    // Without a clock, the sink is not synchronised, so frames arrive as fast as they are
    // produced.
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), nullptr);  // unclocked
    QElapsedTimer t;
    t.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    bool ended = false;
    // Polls the bus for up to 30 s. ended is true only for EOS, so an error fails the next
    // assertion.
    ASSERT_TRUE(WaitFor([&] {
        if (GstMessage* m = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
            ended = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
            gst_message_unref(m);
            return true;
        }
        return false;
    }, 30000));
    gst_object_unref(bus);
    ASSERT_TRUE(ended);
    // Falls back to 60 Hz when the screen reports a rate below 1.
    const qreal hz = vm.Presenter()->screen()->refreshRate() >= 1 ? vm.Presenter()->screen()->refreshRate() : 60;
    // For example, 60 Hz gives 1000/60, truncated to 16 ms, which loosens the bound slightly.
    const qint64 interval = qint64(1000 / hz);
    // The newest frame is the one on screen in the end.
    ASSERT_TRUE(WaitFor([&] { return vm.Presenter()->PaintedSerial() == vm.Renderer()->FramesReceived(); }));
    const qint64 elapsed = t.elapsed();
    EXPECT_GE(vm.Renderer()->FramesReceived(), 300u);
    EXPECT_EQ(vm.Renderer()->FrameSerial(), vm.Renderer()->FramesReceived());
    EXPECT_GE(vm.FramesDrawn(), 1);
    // One paint at once, then at most one per refresh interval.
    EXPECT_LE(vm.FramesDrawn(), 1 + elapsed / interval) << elapsed << " ms";
    // Every painted frame was converted; most of those nobody saw were not.
    EXPECT_GE(vm.Renderer()->FramesConverted(), quint64(vm.FramesDrawn()));
    // Conversion happens for fewer frames than were received, so frames that were never painted
    // were mostly not converted.
    EXPECT_LT(vm.Renderer()->FramesConverted(), vm.Renderer()->FramesReceived());
}

TEST_F(Presenter, DecoderManagerAndFramesNotifier)
{
    ASSERT_TRUE(vm.FramesNotifierRec());
    // The frames notifier record is the first extra entry of the decoder manager.
    EXPECT_EQ(vm.DecoderMan()->Extra[0], vm.FramesNotifierRec());
    EXPECT_EQ(vm.FramesNotifierRec()->Name, "FramesNotifier de Orvalis");
    EXPECT_EQ(vm.FramesNotifierRec()->Kind, fkInstance);
    QStringList names;
    vm.OnNotifyVideoDecoder = [&](const QString& s) { names << s; };
    // With no video decoder, stepping to the next one reports a single empty name.
    vm.naNextDecoderVideo->Execute();
    EXPECT_EQ(names, QStringList{QString()});
}

} // namespace
