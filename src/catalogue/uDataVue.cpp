/*
 * Lays two rich-text edits over the same area: a summary without a scroll bar and a full listing
 * with one. Only one is shown at a time, under a small Exif label in the bottom-right corner.
 * ShowRecord writes both from the record's Exif lines, so switching views needs no re-read. A left
 * release on the label goes to OnExifPanelClick, and the owner decides whether to call
 * SetFullExif.
 */
#include "uDataVue.h"

#include "controls/uLinkEdit.h"
#include "platform/uGraphics.h"
#include "uBaseVideoFichiers.h"
#include "uExif.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

constexpr TColor clLightBlue = 0xFFFAF0;  // RGB F0FAFF
constexpr TColor clSkyBlue = 0xF0CAA6;    // RGB A6CAF0
constexpr int kPanelWidth = 40, kPanelHeight = 22;

void SetBase(QWidget* w, QPalette::ColorRole role, TColor color)
{
    QPalette pal = w->palette();
    pal.setColor(role, ToQColor(color));
    w->setPalette(pal);
}

} // namespace

TDataVue::TDataVue(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);

    TFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 10;  // 13 pixels
    font.Color = clBlack;

    leLimitedExif = new TLinkEdit(this);
    leLimitedExif->setObjectName(QStringLiteral("leLimitedExif"));
    leLimitedExif->setFrameShape(QFrame::NoFrame);
    leLimitedExif->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetBase(leLimitedExif, QPalette::Base, clBtnFace);
    leLimitedExif->SetFont(font);

    leFullExif = new TLinkEdit(this);
    leFullExif->setObjectName(QStringLiteral("leFullExif"));
    leFullExif->setFrameShape(QFrame::NoFrame);
    leFullExif->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBase(leFullExif, QPalette::Base, clLightBlue);
    leFullExif->SetFont(font);
    leFullExif->hide();

    ExifPanel = new QLabel(QStringLiteral("Exif"), this);
    ExifPanel->setObjectName(QStringLiteral("ExifPanel"));
    ExifPanel->setAlignment(Qt::AlignCenter);
    ExifPanel->setAutoFillBackground(true);
    ExifPanel->setFrameShape(QFrame::Panel);
    ExifPanel->setFrameShadow(QFrame::Raised);
    QFont panelFont(QStringLiteral("Arial"));
    panelFont.setPixelSize(15);
    ExifPanel->setFont(panelFont);
    ExifPanel->setCursor(Qt::PointingHandCursor);
    ExifPanel->installEventFilter(this);

    resize(DesignWidth, DesignHeight);
    // Sets the visibility, the label colour and the tooltip together, so the constructor and every
    // later switch end in the same state.
    SetFullExif(false);
}

void TDataVue::ShowRecord(const TBaseVideoFichier& record)
{
    // The record's channel count is the one the program goes by (the playing stream
    // corrects what the container said); both views show it.
    const QStringList lines = record.AudioChannels > 0
                                  ? ExifWithValue(record.Exif, QStringLiteral("Audio Channels"),
                                                  QString::number(record.AudioChannels))
                                  : record.Exif;
    // With no channel count in the record, the Exif lines pass through unchanged; otherwise
    // ExifWithValue rewrites or appends the Audio Channels line, e.g. a line ending in ': 2'
    // becomes ': 6' when the record says 6.
    leLimitedExif->SetRichText(DataVueMarkup(record.ListName, SummaryMarkup(lines), record.HasScn, record.HasSrt));
    leFullExif->SetRichText(DataVueMarkup(record.ListName, FullMarkup(lines), record.HasScn, record.HasSrt));
}

void TDataVue::ClearView()
{
    leLimitedExif->SetRichText(QString());
    leFullExif->SetRichText(QString());
    leFullExif->clear();
}

void TDataVue::SetFullExif(bool full)
{
    m_full = full;
    leLimitedExif->setVisible(!full);
    leFullExif->setVisible(full);
    SetBase(ExifPanel, QPalette::Window, full ? clBtnFace : clSkyBlue);
    ExifPanel->setToolTip(full ? QStringLiteral("Cliquez pour afficher l'Exif résumé")
                               : QStringLiteral("Cliquez pour afficher l'Exif complet"));
    // Keeps the label stacked above both edits, which cover the whole frame.
    ExifPanel->raise();
}

void TDataVue::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Both edits take the whole frame; only the visible one is seen.
    leLimitedExif->setGeometry(rect());
    leFullExif->setGeometry(rect());
    // Clear of the full view's scroll bar.
    const int right = width() - leFullExif->verticalScrollBar()->sizeHint().width() - 2;
    // For example, on the 320×260 design size with a 16-pixel scroll bar hint, right = 320 − 16 −
    // 2 = 302, so the 40×22 label sits at x 262, y 236.
    ExifPanel->setGeometry(right - kPanelWidth, height() - kPanelHeight - 2, kPanelWidth, kPanelHeight);
}

bool TDataVue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ExifPanel && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // A release counts as a click only for the left button and only while still inside the
        // label, so dragging off it cancels the click.
        if (e->button() == Qt::LeftButton && ExifPanel->rect().contains(e->position().toPoint()) && OnExifPanelClick)
            OnExifPanelClick();
        // Every release on the label stops here, whether or not it counted as a click; other
        // events on the label pass through.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
