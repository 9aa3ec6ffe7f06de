/*
 * Builds a bar of fixed geometry: a slider across the top, a panel with nine image speed buttons
 * around Play, and below them the position edit and the duration label. It keeps no navigation
 * state beyond the last shown position text and the connections Bind made. An event filter on the
 * edit reports focus changes, restores the shown text on Escape and passes Enter to
 * OnPositionEntered. Unbind undoes what Bind set, and the destructor calls it before releasing the
 * image pack once per button, matching the acquisition stepButton makes for each.
 */
#include "uNavBar.h"

#include "uOrvControls.h"
#include "uOrvImages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>

namespace {

// Each button is 32 pixels high at top 4 in the 40-pixel panel and takes a reference on the shared
// image pack. Lefts step by 40, a 32-pixel button plus an 8-pixel gap; Play is 73 wide at 160, so
// the next button starts at 241.
TOrvImgSpeedButton* stepButton(QWidget* panel, const char* name, int left, int width = 32)
{
    auto* b = new TOrvImgSpeedButton(panel);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, 4, width, 32);
    b->SetHotTrackImageIndex(0);
    b->SetLinkCaption(false);
    b->SetImages(TdmOrvPackImages::AcquireImages()->ilOrvPack);
    return b;
}

} // namespace

TNavBar::TNavBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("NavBar"));
    setFrameShape(QFrame::NoFrame);
    resize(394, 115);

    tb = new QSlider(Qt::Horizontal, this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setGeometry(0, 0, 394, 30);
    // 0 to 1000000 in steps of 50000: twenty steps cross the whole range until a bound navigator
    // sets its own range.
    tb->setRange(0, 1000000);
    tb->setSingleStep(50000);
    tb->setPageStep(50000);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::NoFrame);  // no 3-D
    Panel->setGeometry(0, 32, 394, 40);

    ReculeTrackBtn = stepButton(Panel, "ReculeTrackBtn", 0);
    ReculeHighBtn = stepButton(Panel, "ReculeHighBtn", 40);
    ReculeMediumBtn = stepButton(Panel, "ReculeMediumBtn", 80);
    ReculeLowBtn = stepButton(Panel, "ReculeLowBtn", 120);
    PlayBtn = stepButton(Panel, "PlayBtn", 160, 73);
    // Only Play shows its action's text as a caption next to the glyph.
    PlayBtn->SetLinkCaption(true);
    AvanceLowBtn = stepButton(Panel, "AvanceLowBtn", 241);
    AvanceMediumBtn = stepButton(Panel, "AvanceMediumBtn", 281);
    AvanceHighBtn = stepButton(Panel, "AvanceHighBtn", 321);
    AvanceTrackBtn = stepButton(Panel, "AvanceTrackBtn", 361);

    CurrentEdit = new QLineEdit(QStringLiteral("0:00:00:00"), this);
    CurrentEdit->setObjectName(QStringLiteral("CurrentEdit"));
    CurrentEdit->setFrame(false);
    CurrentEdit->setGeometry(144, 80, 108, 29);
    QFont editFont(QStringLiteral("Arial"));
    editFont.setPixelSize(18);
    editFont.setBold(true);
    CurrentEdit->setFont(editFont);
    QPalette ep = CurrentEdit->palette();
    ep.setColor(QPalette::Text, Qt::black);
    CurrentEdit->setPalette(ep);
    // The filter gives the edit its focus reports and its Escape and Enter handling.
    CurrentEdit->installEventFilter(this);
    // Escape before any ShowPosition brings back this initial time code.
    m_shownPosition = CurrentEdit->text();

    DureeLab = new QLabel(QStringLiteral("durée"), this);
    DureeLab->setObjectName(QStringLiteral("DureeLab"));
    DureeLab->setGeometry(278, 82, 67, 16);
    DureeLab->setToolTip(QStringLiteral("Durée de la vidéo courante"));
    QFont labFont(QStringLiteral("Arial"));
    labFont.setPixelSize(15);
    DureeLab->setFont(labFont);
    QPalette lp = DureeLab->palette();
    lp.setColor(QPalette::WindowText, QColor(0x80, 0, 0));  // maroon
    DureeLab->setPalette(lp);
}

void TNavBar::fitDuration()
{
    // Never narrower than the 67 pixels it was built with, and wider when its text needs it.
    DureeLab->resize(std::max(67, DureeLab->sizeHint().width()), DureeLab->height());
}

bool TNavBar::event(QEvent* event)
{
    // A child whose size hint changes asks its parent (which has no layout) for a
    // layout pass: that is when the label's text has changed.
    if (event->type() == QEvent::LayoutRequest)
        fitDuration();
    return QFrame::event(event);
}

void TNavBar::showEvent(QShowEvent* event)
{
    // Texts set while hidden send no layout request.
    fitDuration();
    QFrame::showEvent(event);
}

QList<QAbstractButton*> TNavBar::Buttons() const
{
    return {ReculeTrackBtn, ReculeHighBtn, ReculeMediumBtn, ReculeLowBtn, PlayBtn,
            AvanceLowBtn,   AvanceMediumBtn, AvanceHighBtn, AvanceTrackBtn};
}

TNavBar::~TNavBar()
{
    // Buttons drop their actions and the connections are cut before the image pack is released.
    Unbind();
    // One release per button, balancing the AcquireImages that stepButton made for each of them.
    for (QAbstractButton* b : Buttons()) {
        (void)b;
        TdmOrvPackImages::ReleaseImages();
    }
}

void TNavBar::Unbind()
{
    // Buttons stop mirroring their actions, every stored connection is cut and the Enter handler
    // is cleared, so nothing reaches the previously bound navigator.
    for (QAbstractButton* b : Buttons())
        if (auto* ob = qobject_cast<TOrvImgSpeedButton*>(b))
            ob->SetAction(nullptr);
    for (const auto& c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    OnPositionEntered = nullptr;
    // The validator Bind parented to the edit is detached before it is deleted, so the edit never
    // holds a deleted pointer; a later Bind installs a new one.
    if (const QValidator* v = CurrentEdit->validator()) {
        CurrentEdit->setValidator(nullptr);
        delete v;
    }
}

void TNavBar::ShowPosition(const QString& text)
{
    m_shownPosition = text;
    CurrentEdit->setText(text);
}

void TNavBar::LeaveEdit()
{
    // Queued so the focus moves after the key event that asked for it has been handled; the guard
    // skips the move if the edit is gone by then. Leaving the edit sends FocusOut, hence
    // PositionEditing(false).
    QPointer<QLineEdit> edit = CurrentEdit;
    QMetaObject::invokeMethod(this, [edit] {
        if (edit) {
            // When the edit is alone in the focus chain it would get itself back, so the focus is
            // cleared instead.
            if (QWidget* next = edit->nextInFocusChain(); next && next != edit)
                next->setFocus(Qt::TabFocusReason);
            else
                edit->clearFocus();
        }
    }, Qt::QueuedConnection);
}

void TNavBar::SetSeeking(bool seeking)
{
    QFont f = CurrentEdit->font();
    f.setItalic(seeking);
    CurrentEdit->setFont(f);
    QPalette pal = CurrentEdit->palette();
    // Light grey while a seek runs, black otherwise; the italic above follows the same flag.
    pal.setColor(QPalette::Text, seeking ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black));
    CurrentEdit->setPalette(pal);
}

bool TNavBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CurrentEdit) {
        switch (event->type()) {
        case QEvent::FocusIn:
            emit PositionEditing(true);
            break;
        case QEvent::FocusOut:
            emit PositionEditing(false);
            break;
        case QEvent::ShortcutOverride:
            // Escape belongs to the edit being typed in, not to a shortcut of the window.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                // Accepting the override makes Escape arrive at the edit as a KeyPress, handled
                // below.
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                // Drops whatever was typed and shows the last position given to ShowPosition.
                CurrentEdit->setText(m_shownPosition);
                LeaveEdit();
                return true;
            }
            // Enter is consumed only when a handler exists and accepts the text; otherwise it goes
            // on to the edit.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnPositionEntered
                && OnPositionEntered(CurrentEdit->text())) {
                LeaveEdit();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
