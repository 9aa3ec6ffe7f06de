/*
 * Extends the windowless manager with the state of the stream. In NoVideo the presenter is hidden,
 * and a status text and a drawn picture are shown over the display. In Video both are hidden and
 * the layout is applied. WM_ORV_VIDEOFORMAT messages bring the latest TVideoData, which is stored,
 * reported through the notify callbacks and, while video is shown, turned into the display aspect.
 * The constructor builds the status controls, the decoder manager and the frames notifier record,
 * which becomes the decoder manager's first extra filter.
 */
#include "uVideoMan.h"

#include "actions/uActionTable.h"
#include "actions/uPreferences.h"
#include "orvpack/uFramesNotifier.h"
#include "orvpack/uOrvElements.h"
#include "platform/uMessageIds.h"
#include "orvpack/uOrvPackLog.h"

#include <QPainter>
#include <QRegularExpression>
#include <cstdlib>

namespace {

const QUuid kFramesNotifierClsid("{5104DD25-61F8-458D-AD1D-FCCF8BA18B60}");
const char* const kNoVideoMarkup = "<color blue>Aucun flux vidéo n'a été connecté</color><br center>";

// Without the markup control: the text of the markup, centred, in a label.
TStatusTextBinding LabelBinding()
{
    TStatusTextBinding b;
    b.Create = [] {
        auto* l = new QLabel;
        l->setAlignment(Qt::AlignCenter);
        l->setFocusPolicy(Qt::NoFocus);
        return l;
    };
    // Removes every <...> tag, so kNoVideoMarkup shows only its sentence. A control that is not a
    // QLabel is left unchanged.
    b.SetMarkup = [](QWidget* control, const QString& markup) {
        if (auto* l = qobject_cast<QLabel*>(control))
            l->setText(QString(markup).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    };
    return b;
}

} // namespace

// The given binding is used only when both Create and SetMarkup are set. If either is missing, the
// label binding replaces both of them.
TVideoMan::TVideoMan(QObject* owner, const TStatusTextBinding& statusText)
    : TWindowLessMan(owner), m_binding(statusText.Create && statusText.SetMarkup ? statusText : LabelBinding())
{
    ActionTable().AttachTo(*this);
    CreateStatusControls();
    InitFilterRecs();
    m_decoders = std::make_unique<TDecoderMan>();
    m_decoders->SetLinks(&DefaultVideoLinks(), &UserVideoLinks(), NoVideoDecoderRec());
    // The record's element is made when a chain first takes it in.
    m_framesRec = FindRecord(kFramesNotifierClsid, QStringLiteral("FramesNotifier de Orvalis"), fkInstance);
    // A record already registered under this class id and name is reused, so a second one is not
    // added.
    if (!m_framesRec)
        m_framesRec = NewFilterRec(kFramesNotifierClsid, QStringLiteral("FramesNotifier de Orvalis"), fkInstance);
    m_decoders->Extra[0] = m_framesRec;
}

TVideoMan::~TVideoMan()
{
    // The decoder manager is released first. The status controls are deleted through their
    // QPointers, so a control already destroyed along with its parent gives null and is not
    // deleted twice.
    m_decoders.reset();
    delete m_statusText.data();
    delete m_statusPicture.data();
}

const TActionTable<TVideoMan>& TVideoMan::ActionTable()
{
    using M = TVideoMan;
    // Built on the first call. The constructor attaches it to each new manager.
    static const TActionTable<M> table = {
        TActionRow{ORV_ACTION(M, naNextDecoderVideo), .ScriptName = "NextDecoderVideo",
                   .Caption = "Décodeur Video Suivant", .Hint = "Cliquez pour passer au Décodeur Video Suivant",
                   .ShortCut = "Ctrl+F8", .HookApply = &M::NextDecoder},
    };
    return table;
}

void TVideoMan::NextDecoder()
{
    m_decoders->NextDecoder();
    // The decoder moves on even when nobody is listening. The notification carries the new current
    // decoder's name, or an empty string when there is none.
    if (!OnNotifyVideoDecoder)
        return;
    const TFilterRec* current = m_decoders->Current();
    OnNotifyVideoDecoder(current ? current->Name : QString());
}

QPixmap TVideoMan::NoVideoPicture()
{
    // A screen with a crossed-out film frame, drawn once.
    static const QPixmap picture = [] {
        QPixmap pm(192, 192);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x40, 0x40, 0x80), 8));
        p.setBrush(QColor(0xD8, 0xDC, 0xF0));
        p.drawRoundedRect(QRectF(20, 40, 152, 104), 10, 10);
        p.setBrush(QColor(0x40, 0x40, 0x80));
        // Six sprocket holes each along the top and bottom edges of the frame, 22 pixels apart.
        for (int i = 0; i < 6; ++i) {
            p.drawRect(QRectF(34 + i * 22, 50, 10, 10));
            p.drawRect(QRectF(34 + i * 22, 124, 10, 10));
        }
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 12, Qt::SolidLine, Qt::RoundCap));
        // A red stroke from the lower left to the upper right crosses out the frame.
        p.drawLine(QPointF(30, 170), QPointF(162, 20));
        return pm;
    }();
    return picture;
}

void TVideoMan::CreateStatusControls()
{
    m_statusText = m_binding.Create();
    if (m_statusText) {
        m_statusText->setFocusPolicy(Qt::NoFocus);
        m_statusText->hide();
    }
    // A fixed size of 192 matches both the drawn pixmap and the centring done in DisplayResize.
    m_statusPicture = new QLabel;
    m_statusPicture->setFixedSize(192, 192);
    m_statusPicture->hide();
}

void TVideoMan::SetWindow(QWidget* control)
{
    // Parentless status controls would show as windows of their own.
    if (!control) {
        if (m_statusText)
            m_statusText->setParent(nullptr);
        if (m_statusPicture)
            m_statusPicture->setParent(nullptr);
    } else {
        if (m_statusText)
            m_statusText->setParent(control);
        if (m_statusPicture)
            m_statusPicture->setParent(control);
    }
    TWindowLessMan::SetWindow(control);
    // Without a current display nothing is shown or laid out. m_state is kept and applied again by
    // a later SetWindow.
    if (!CurrentDisplay())
        return;
    // The current state is applied again, so the status controls show or hide on their new parent.
    if (m_state == NoVideo)
        ShowNoVideo();
    else
        ShowVideo();
    DisplayResize();
    CurrentDisplay()->update();
}

void TVideoMan::ShowVideo()
{
    m_state = Video;
    if (m_statusText)
        m_statusText->hide();
    if (m_statusPicture)
        m_statusPicture->hide();
    UpdateLayout();
}

void TVideoMan::ShowNoVideo()
{
    m_state = NoVideo;
    // The display shows its own colour and the panel until a video is connected.
    if (Presenter())
        Presenter()->hide();
    // When OnNoVideoStream is set, it supplies the markup in place of kNoVideoMarkup.
    const QString text = OnNoVideoStream ? OnNoVideoStream() : QString::fromUtf8(kNoVideoMarkup);
    if (m_statusText) {
        m_binding.SetMarkup(m_statusText, text);
        // show() is called only on a parented control, because a parentless one would open as a
        // window of its own. raise() keeps it above the presenter.
        if (m_statusText->parentWidget())
            m_statusText->show();
        m_statusText->raise();
    }
    if (m_statusPicture) {
        m_statusPicture->setPixmap(NoVideoPicture());
        if (m_statusPicture->parentWidget())
            m_statusPicture->show();
        m_statusPicture->raise();
    }
    DisplayResize();
}

void TVideoMan::DisplayResize()
{
    QWidget* display = CurrentDisplay();
    if (!display)
        return;
    PaintBorders();
    const bool status = m_state != Video;
    const int w = display->width(), h = display->height();
    if (m_statusText) {
        // The text fills a band leHeight high along the bottom, with 8-pixel margins. For example,
        // a 640x480 display with leHeight 32 gives (8, 440, 624, 32). The text is hidden when w <=
        // 16 leaves it no width.
        m_statusText->setGeometry(8, h - leHeight - 8, w - 16, leHeight);
        m_statusText->setVisible(status && w > 16 && m_statusText->parentWidget());
    }
    if (m_statusPicture) {
        const int textTop = h - leHeight - 8;
        // The picture is centred in the space above the text. For example, with w 640, h 480 and
        // leHeight 32, textTop is 440 and the picture goes to (224, 124).
        m_statusPicture->move((w - 192) / 2, (textTop - 192) / 2);
        m_statusPicture->setVisible(status && m_statusPicture->parentWidget());
    }
    if (m_state == Video)
        UpdateLayout();
    if (m_statusText)
        m_statusText->update();
}

void TVideoMan::RepaintAll()
{
    // In NoVideo a full repaint runs ShowNoVideo again, which also asks OnNoVideoStream for its
    // text again.
    if (m_state == NoVideo)
        ShowNoVideo();
    else
        TWindowLessMan::RepaintAll();
}

TPoint TVideoMan::AspectOf(const TVideoData& d)
{
    // The fixed kinds give their own ratio and akOther takes the stored pair. Any other kind falls
    // back to the display size, made positive by abs.
    switch (d.AspectKind) {
    case akFourThree:
        return {4, 3};
    case akSixteenNine:
        return {16, 9};
    case akOther:
        return {d.AspectX, d.AspectY};
    default:
        return {std::abs(d.DisplayWidth), std::abs(d.DisplayHeight)};
    }
}

bool TVideoMan::LoadDecoderPreferences(TOrvalisPreferences* prefs)
{
    if (!prefs)
        return false;
    // Both parts are always attempted. ok is false if either one fails. When the VideoDecoders key
    // does not open, the user links are skipped without counting as a failure.
    bool ok = LoadFromPrefs(prefs);
    if (prefs->OpenKey(QStringLiteral("VideoDecoders"))) {
        ok &= UserVideoLinks().LoadFromPrefs(prefs);
        prefs->CloseKey();
    }
    return ok;
}

bool TVideoMan::SaveDecoderPreferences(TOrvalisPreferences* prefs)
{
    if (!prefs)
        return false;
    bool ok = SaveToPrefs(prefs);
    if (prefs->OpenKey(QStringLiteral("VideoDecoders"))) {
        ok &= UserVideoLinks().SaveToPrefs(prefs);
        prefs->CloseKey();
    }
    return ok;
}

void TVideoMan::WndProc(TMessage& message)
{
    if (message.Msg != WM_ORV_VIDEOFORMAT) {
        TWindowLessMan::WndProc(message);
        return;
    }
    const TVideoData* record = message.RecordAs<TVideoData>();
    if (!record)
        return;
    // The record is copied, so LastVideoData does not depend on the message's storage.
    m_last = *record;
    if (OnNotifyVideoFormat) {
        // A format text of four spaces counts as none, and only the size is reported then.
        if (m_last.FormatText != QLatin1String("    "))
            OnNotifyVideoFormat(m_last.FormatText + QStringLiteral(" - ") + m_last.SizeText);
        else
            OnNotifyVideoFormat(m_last.SizeText);
    }
    // While no video is shown, the aspect is kept in m_last but is not applied to the layout.
    if (m_state == Video)
        SetVideoAspect(AspectOf(m_last));
    if (OnNotifyVideoData)
        OnNotifyVideoData(m_last);
}
