/*
 * Builds the video area of the main window: a file name strip at the top, a panel sized to the
 * picture's aspect ratio, a message box with a turning reel while a video loads, a notice for a
 * video shown in an external window, and a three-panel status bar at the bottom. LayoutFrame
 * places every child from the frame's size and m_picture, and runs on each resize and on each
 * change of message or picture size. FitRect, MessageMarkup and ExternalNoticeMarkup depend only
 * on their arguments.
 */
#include "uVideoFrame.h"

#include "controls/uLinkEdit.h"
#include "controls/uLinkMarkup.h"
#include "appman/uAppColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>

namespace {

// The message panel's own colour while it shows a message.
constexpr TColor clCream = 0xF0FBFF;

const QString kNoVideo = QStringLiteral("<br><br><b><i><SIZE 14>Pas de Vidéo</size></i></b><br><br>");

void Colour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    // Copies the palette and changes one role, so the widget's other colours stay as they were.
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

// A reel with its holes; the second picture has them turned by half a step.
QPixmap ReelPicture(int frame)
{
    // Drawn at 48 by 48: a 42-pixel rim, an 8-pixel hub at the centre and five holes 72 degrees
    // apart; frame 1 turns the holes by 36 degrees, half that spacing, so alternating the two
    // pictures makes the reel look as if it turned.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ToQColor(clNavy), 2));
    p.setBrush(ToQColor(clSilver));
    p.drawEllipse(QRectF(3, 3, 42, 42));
    p.setBrush(ToQColor(clNavy));
    p.drawEllipse(QRectF(20, 20, 8, 8));
    p.setBrush(Qt::white);
    p.translate(24, 24);
    p.rotate(frame ? 36 : 0);
    for (int i = 0; i < 5; ++i) {
        p.drawEllipse(QRectF(-5, -18, 10, 10));
        p.rotate(72);
    }
    return pm;
}

} // namespace

// ---------------------------------------------------------------------------

TVideoStatusBar::TVideoStatusBar(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    Colour(this, QPalette::Window, ToQColor(clInfoBk));
    for (QLabel*& l : m_panels) {
        l = new QLabel(this);
        l->setAlignment(Qt::AlignCenter);
        // Plain text, so a name holding markup characters shows as typed.
        l->setTextFormat(Qt::PlainText);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        Colour(l, QPalette::WindowText, ToQColor(clInfoText));
    }
    setFixedHeight(22);
}

QString TVideoStatusBar::PanelText(int index) const
{
    // An index outside 0 to 2 reads as empty; SetPanelText ignores it.
    return index >= 0 && index < 3 ? m_panels[index]->text() : QString();
}

void TVideoStatusBar::SetPanelText(int index, const QString& text)
{
    if (index >= 0 && index < 3)
        m_panels[index]->setText(text);
}

int TVideoStatusBar::PanelWidth(int index) const
{
    return index >= 0 && index < 3 ? m_panels[index]->width() : 0;
}

void TVideoStatusBar::SetPanelWidth(int index, int width)
{
    if (index < 0 || index > 1)
        return;  // the last panel reaches the right edge
    // A negative width becomes 0.
    m_widths[index] = std::max(0, width);
    Arrange();
}

void TVideoStatusBar::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    Arrange();
}

void TVideoStatusBar::Arrange()
{
    // The first two panels take their stored widths and the third gets the rest: in a 900-pixel
    // bar with 300 for each of the first two, the third starts at 600 and is 300 wide; when the
    // first two fill the bar, the third shrinks to nothing.
    const int h = height();
    m_panels[0]->setGeometry(0, 0, m_widths[0], h);
    m_panels[1]->setGeometry(m_widths[0], 0, m_widths[1], h);
    const int x = m_widths[0] + m_widths[1];
    m_panels[2]->setGeometry(x, 0, std::max(0, width() - x), h);
}

// ---------------------------------------------------------------------------

TFrameAnimation::TFrameAnimation(QWidget* parent) : QLabel(parent)
{
    m_frames[0] = ReelPicture(0);
    m_frames[1] = ReelPicture(1);
    setPixmap(m_frames[0]);
    setFixedSize(m_frames[0].size());
    // The timer runs only while the reel is shown, started by showEvent and stopped by hideEvent.
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &TFrameAnimation::Turn);
}

void TFrameAnimation::showEvent(QShowEvent* e)
{
    QLabel::showEvent(e);
    m_timer.start();
}

void TFrameAnimation::hideEvent(QHideEvent* e)
{
    m_timer.stop();
    QLabel::hideEvent(e);
}

void TFrameAnimation::Turn()
{
    // Alternates between 0 and 1 on each tick.
    m_frame = 1 - m_frame;
    setPixmap(m_frames[m_frame]);
}

// ---------------------------------------------------------------------------

TVideoFrame::TVideoFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("VideoFrame"));
    setAutoFillBackground(true);
    Colour(this, QPalette::Window, ToQColor(clAppWorkSpace));

    labFileName = new QLabel(this);
    labFileName->setObjectName(QStringLiteral("labFileName"));
    labFileName->setAlignment(Qt::AlignCenter);
    labFileName->setTextFormat(Qt::PlainText);
    labFileName->setAutoFillBackground(true);
    Colour(labFileName, QPalette::Window, ToQColor(clInfoBk));
    Colour(labFileName, QPalette::WindowText, ToQColor(clInfoText));

    PanelVideo = new QWidget(this);
    PanelVideo->setObjectName(QStringLiteral("PanelVideo"));
    PanelVideo->setWindowTitle(QStringLiteral("Cinelune"));
    PanelVideo->setAutoFillBackground(true);
    Colour(PanelVideo, QPalette::Window, ToQColor(clAppWorkSpace));
    // Hidden at first; LayoutFrame still keeps its geometry fitted, and the external notice
    // centres on it.
    PanelVideo->hide();

    rxVue = new TLinkEdit(this);
    rxVue->setObjectName(QStringLiteral("rxVue"));
    rxVue->resize(480, 180);
    rxVue->setFrameShape(QFrame::Box);
    rxVue->setFrameShadow(QFrame::Plain);
    rxVue->setLineWidth(2);
    rxVue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rxVue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rxVue->SetAlignment(Qt::AlignHCenter);
    TFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 11;
    font.Color = clMaroon;
    rxVue->SetFont(font);
    Colour(rxVue, QPalette::WindowText, ToQColor(clMaroon));
    rxVue->hide();

    an = new TFrameAnimation(this);
    an->setObjectName(QStringLiteral("an"));
    an->hide();

    sbVideo = new TVideoStatusBar(this);
    sbVideo->setObjectName(QStringLiteral("sbVideo"));
    // Needs sbVideo, so it comes after its creation; the bar starts with the idle captions.
    SetIdlePanels();

    leExternalPreview = new TLinkEdit(this);
    leExternalPreview->setObjectName(QStringLiteral("leExternalPreview"));
    leExternalPreview->resize(480, 180);
    leExternalPreview->setFrameShape(QFrame::NoFrame);
    leExternalPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leExternalPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leExternalPreview->SetAlignment(Qt::AlignHCenter);
    Colour(leExternalPreview, QPalette::Base, ToQColor(clBtnFace));
    TFont notice;
    notice.Name = QStringLiteral("Arial");
    notice.Size = 13;  // 17 pixels
    notice.Color = clBlack;
    leExternalPreview->SetFont(notice);
    leExternalPreview->OnCustomLinkClick = [this](const QString& link) {
        if (OnExternalLink)
            OnExternalLink(link);
    };
    leExternalPreview->hide();
    // Comes last, because it places every child created above.
    LayoutFrame();
}

QString TVideoFrame::MessageMarkup(TVideoMessage message, const QString& listName, const QString& drive)
{
    // Names and paths show as they stand, whatever '<' they hold.
    const QString n = LinkMarkup::Escape(listName.toLower());
    // The drive is escaped only where vmNotFound uses it; the name is lowercased before escaping.
    switch (message) {
    case vmWelcome:
        return QStringLiteral("<br><br><br><b><i><SIZE 14>Bienvenue dans Cinelune</size></i></b><br><br>")
               + QStringLiteral("Commencez par lister des vidéos mp4 <br> puis sélectionnez-en une pour l'afficher");
    case vmNoSelection:
        return QStringLiteral("<br><br><br><b><i><SIZE 14>Aucune Vidéo Sélectionnée</size></i></b><br><br>")
               + QStringLiteral("Sélectionnez une vidéo en cliquant dans la liste ci-contre.");
    case vmCannotRead:
        return kNoVideo + QStringLiteral("<b><color blue>") + n
               + QStringLiteral("</color></b><br><br>ne peut pas être lu par ") + QStringLiteral("Cinelune")
               + QStringLiteral("<br>Vérifiez si tous les codecs utiles sont installés ou si la vidéo est corrompue");
    case vmAudioOnly:
        return kNoVideo + QStringLiteral("<b><color navy>") + n
               + QStringLiteral("</color></b><br><br>ne comprend que de l'audio");
    case vmLoading:
        return QStringLiteral("<br><br><b><i><SIZE 14><color Gray>Patience</color></size></i></b><br><br><color navy>")
               + n + QStringLiteral("</size></color></b><br><br><color Gray>est en train d'être chargé</color>");
    case vmNotFound:
        return kNoVideo + QStringLiteral("<b><color blue>") + n
               + QStringLiteral("</color></b><br><br>est introuvable sur votre système<br>Vérifiez si le disque ")
               + LinkMarkup::Escape(drive) + QStringLiteral(" est connecté<br>et n'a pas changé de lettre de Lecteur.");
    case vmCannotPlay:
        return QStringLiteral("<br><br><b><i><SIZE 14><color Blue>Désolé</color></size></i></b><br><br><b><color navy>")
               + n + QStringLiteral("</color></b><br><br>ne peut pas être joué par ") + QStringLiteral("Cinelune")
               + QStringLiteral(".<br>  Il semble exotique ou corrompu ou votre système n'est pas assez puissant.");
    // vmNone gives an empty markup.
    case vmNone:
        break;
    }
    return QString();
}

void TVideoFrame::ShowMessage(TVideoMessage message, const QString& listName, const QString& drive)
{
    m_message = message;
    const bool loading = message == vmLoading;
    // The markup paints on the panel's base colour.
    Colour(rxVue, QPalette::Base, ToQColor(loading ? clAppWorkSpace : clCream));
    rxVue->SetRichText(MessageMarkup(message, listName, drive));
    // While loading, the video panel stays as it is and the reel shows above the message; any
    // other message hides the panel.
    if (!loading)
        PanelVideo->hide();
    rxVue->show();
    rxVue->raise();
    an->setVisible(loading);
    if (loading)
        an->raise();
    LayoutFrame();
    update();
}

void TVideoFrame::HideMessage()
{
    // Hides only the message and the reel; PanelVideo is not shown again here.
    m_message = vmNone;
    rxVue->hide();
    an->hide();
}

void TVideoFrame::SetIdlePanels()
{
    SetPanels(QStringLiteral("Tome"), QStringLiteral("Chapitre"), QStringLiteral("Séquence"));
}

void TVideoFrame::SetPanels(const QString& tome, const QString& chapitre, const QString& sequence)
{
    sbVideo->SetPanelText(0, tome);
    sbVideo->SetPanelText(1, chapitre);
    sbVideo->SetPanelText(2, sequence);
}

void TVideoFrame::SetPictureSize(int width, int height)
{
    m_picture = QSize(std::max(0, width), std::max(0, height));
    LayoutFrame();
}

QRect TVideoFrame::VideoArea() const
{
    // 16 pixels in from the left, the right and the top of the status bar, and 66 from the top,
    // below the file name strip.
    return QRect(QPoint(16, 66), QPoint(width() - 16, height() - sbVideo->height() - 16));
}

QRect TVideoFrame::FitRect(const QRect& area, int width, int height)
{
    // The area as a rectangle from (left, top) to (right, bottom), borders excluded.
    const int aw = std::max(0, area.right() - area.left()), ah = std::max(0, area.bottom() - area.top());
    // With no picture size at all, the whole area is returned.
    if (width <= 0 && height <= 0)
        return QRect(area.left(), area.top(), aw, ah);
    int w = 0, h = 0;
    // Fit to the width when the picture is relatively wider than the area, else to the height. For
    // an 800 by 600 area and a 1920 by 1080 picture, 800*1080 = 864 000 is at most 600*1920 = 1
    // 152 000, so w = 800 and h = 800*1080/1920 = 450.
    if (width > 0 && height > 0) {
        // 64-bit products: a large area times a large picture must not wrap.
        if (int64_t(aw) * height <= int64_t(ah) * width) {
            w = aw;
            h = int(int64_t(aw) * height / width);
        } else {
            h = ah;
            w = int(int64_t(ah) * width / height);
        }
    } else if (width > 0) {
        w = aw;  // no height: an empty height
    } else {
        // Only a height: full height, zero width.
        h = ah;
    }
    // Centred in the area: in the case above the top offset is (600 - 450) / 2 = 75.
    return QRect(area.left() + (aw - w) / 2, area.top() + (ah - h) / 2, w, h);
}

QString TVideoFrame::ExternalNoticeMarkup(const QString& fileName)
{
    // The escaped name replaces %s; clicking the ALT+BackSpace link reaches OnExternalLink through
    // leExternalPreview's link handler.
    return QStringLiteral("<i>La vidéo </i><color Blue>%s</color><i><br>est affichée dans une fenêtre externe.<br><br>"
                          "Vous pouvez la réintégrer ici avec <br><Link retour> ALT+BackSpace</Link>")
        .replace(QStringLiteral("%s"), LinkMarkup::Escape(fileName));
}

void TVideoFrame::ShowExternalNotice(const QString& fileName)
{
    NameInExternalNotice(fileName);
    CentreNotice();
    leExternalPreview->show();
    leExternalPreview->raise();
}

void TVideoFrame::NameInExternalNotice(const QString& fileName)
{
    leExternalPreview->SetRichText(ExternalNoticeMarkup(fileName));
}

void TVideoFrame::HideExternalNotice()
{
    leExternalPreview->hide();
}

void TVideoFrame::CentreNotice()
{
    // Centred on PanelVideo's geometry, which LayoutFrame keeps fitted even while the panel is
    // hidden.
    const QPoint c = PanelVideo->geometry().center();
    leExternalPreview->move(c.x() - leExternalPreview->width() / 2, c.y() - leExternalPreview->height() / 2);
}

void TVideoFrame::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    LayoutFrame();
}

void TVideoFrame::LayoutFrame()
{
    const int w = width(), h = height();
    // The file name strip is 24 pixels high across the full width.
    labFileName->setGeometry(0, 0, w, 24);
    sbVideo->setGeometry(0, h - sbVideo->height(), w, sbVideo->height());
    // Set after the bar's setGeometry, because Arrange sizes the last panel from the bar's new
    // width; each of the first two panels gets a third of the frame.
    sbVideo->SetPanelWidth(0, w / 3);
    sbVideo->SetPanelWidth(1, w / 3);
    const QRect area = VideoArea();
    PanelVideo->setGeometry(FitRect(area, m_picture.width(), m_picture.height()));
    // The centre comes from the same right-minus-left size FitRect uses, so the message box
    // centres on the area the picture fits into.
    const QPoint c = QRect(area.left(), area.top(), area.right() - area.left(), area.bottom() - area.top()).center();
    rxVue->move(c.x() - rxVue->width() / 2, c.y() - rxVue->height() / 2);
    // The reel sits 4 pixels above the message box, on the same centre column.
    an->move(c.x() - an->width() / 2, rxVue->y() - an->height() - 4);
    // Last, so the notice follows the panel geometry set just above.
    CentreNotice();
}
