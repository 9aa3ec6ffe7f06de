/*
 * Provides a separator, a bar that lays its child widgets out in one row, and two buttons that
 * mirror a QAction. The bar tracks each child widget, keeps them ordered by x and places them left
 * to right with margins, spacing and a minimum width, letting separators share the free width.
 * Showing, hiding or resizing a child starts a new pass, and flags stop the moves a pass makes
 * from starting another. Both buttons copy hint, enabled, checked, visible state and image from
 * their action on each ActionChanged, and on click call OnClick or run the action, then copy its
 * state back.
 */
#include "uOrvControls.h"

#include "actions/uImageList.h"
#include "actions/uScriptAction.h"

#include <QAction>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

namespace {

// Icon size of both button kinds.
constexpr QSize kGlyphSize(22, 22);

// -1 for actions outside TCustomAbstractAction, so imageOf falls back to the action's own icon.
int actionImageIndex(QAction* a)
{
    if (auto* fa = qobject_cast<TCustomAbstractAction*>(a))
        return fa->ImageIndex();
    return -1;
}

QString actionHint(QAction* a)
{
    QString hint = a->toolTip();
    if (auto* fa = qobject_cast<TCustomAbstractAction*>(a))
        hint = fa->Hint();
    // A hint may carry a long part after '|' for a status line; the tooltip shows the
    // short one. Line breaks are kept in the plain-text tooltip.
    hint = hint.section('|', 0, 0);
    // Example: "Open|Opens a file" shows as "Open", and "one\r\ntwo" keeps two lines.
    hint.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return hint;
}

QIcon imageOf(TCustomImageList* images, int index, QAction* a)
{
    // An image list entry wins over the action's icon; with neither the button has no icon.
    if (images && index >= 0)
        return images->Icon(index);
    return a ? a->icon() : QIcon();
}

void executeAction(QAction* a)
{
    // Our actions decide their own checked state, so they are executed rather than
    // triggered (which would flip the QAction first).
    if (auto* fa = qobject_cast<TCustomAbstractAction*>(a))
        fa->Execute();
    else
        a->trigger();
}

} // namespace

// ---------------------------------------------------------------- TOrvSeparator

TOrvSeparator::TOrvSeparator(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(false);
    SetDesigning(false);
}

// Outside designing the separator draws nothing and only takes room in the bar; designing shows a
// 1-pixel box so it can be seen and placed.
void TOrvSeparator::SetDesigning(bool designing)
{
    m_designing = designing;
    if (designing) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
}

// ---------------------------------------------------------------- TOrvBar

TOrvBar::TOrvBar(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
}

TOrvBar::~TOrvBar()
{
    // The owner is going away: stop tracking before the children are destroyed.
    for (const QPointer<QWidget>& w : m_controls)
        if (w)
            w->removeEventFilter(this);
    m_controls.clear();
}

// Every layout setter stores its value and lays the row out at once.
void TOrvBar::setAndLayout(int& field, int v)
{
    field = v;
    LayoutButtons();
}

void TOrvBar::SetButtonHeight(int v) { setAndLayout(m_buttonHeight, v); }
void TOrvBar::SetButtonWidth(int v) { setAndLayout(m_buttonWidth, v); }
void TOrvBar::SetButtonMargin(int v) { setAndLayout(m_buttonMargin, v); }
void TOrvBar::SetButtonTop(int v) { setAndLayout(m_buttonTop, v); }
void TOrvBar::SetButtonSpacing(int v) { setAndLayout(m_buttonSpacing, v); }
void TOrvBar::SetButtonMinWidth(int v) { setAndLayout(m_buttonMinWidth, v); }

void TOrvBar::SetAlignment(TAlignment v)
{
    m_alignment = v;
    LayoutButtons();
}

void TOrvBar::SetAutosize(bool v)
{
    m_autosize = v;
    LayoutButtons();
    // sizeHint depends on m_autosize, so layouts holding the bar are told to ask again.
    updateGeometry();
}

void TOrvBar::SetAutoSeparation(bool v)
{
    m_autoSeparation = v;
    LayoutButtons();
}

// Only controls still alive, in m_controls order, which AlignControls keeps sorted by x.
QList<QWidget*> TOrvBar::Controls() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : m_controls)
        if (w)
            out.append(w);
    return out;
}

// ChildAdded can arrive while the child is still being constructed, so it is identified only
// through isWidgetType and the alignment is deferred to a queued call rather than run now.
void TOrvBar::childEvent(QChildEvent* event)
{
    QFrame::childEvent(event);
    QObject* child = event->child();
    if (event->added() && child->isWidgetType()) {
        auto* w = static_cast<QWidget*>(child);
        // A widget added again is tracked and filtered only once.
        if (!Controls().contains(w)) {
            m_controls.append(w);
            w->installEventFilter(this);
        }
        m_lastInserted = w;
        scheduleAlign();
    } else if (event->removed()) {
        // A child being destroyed has already cleared its guards, so null entries go too.
        m_controls.removeIf([child](const QPointer<QWidget>& p) { return !p || p.data() == child; });
        scheduleAlign();
    }
}

// A child shown, hidden or resized moves its neighbours; the flags keep the bar's own moves and
// resizes during a pass from starting another, and the parent check ignores a control that now
// belongs elsewhere.
bool TOrvBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
        if (!m_inLayout && !m_inAlign && watched->parent() == this)
            AlignControls();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// A resize made by the autosize step of LayoutButtons arrives with m_inLayout set and is not laid
// out again.
void TOrvBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (!m_inLayout)
        AlignControls();
}

// Coalesces: many children added in one pass lead to one queued AlignControls.
void TOrvBar::scheduleAlign()
{
    if (m_alignPending)
        return;
    m_alignPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_alignPending = false;
            AlignControls();
        },
        Qt::QueuedConnection);
}

// Drops dead entries, orders the controls by left edge and lays them out, so moving a control to a
// new x changes its place in the row.
void TOrvBar::AlignControls()
{
    if (m_inAlign)
        return;
    m_inAlign = true;
    m_controls.removeIf([](const QPointer<QWidget>& p) { return !p; });
    // Each control's current index goes into its "Tag" property, overwriting any earlier value.
    for (int i = 0; i < m_controls.size(); ++i)
        m_controls[i]->setProperty("Tag", i);
    // The index just written breaks ties, so controls at the same left keep their order.
    std::stable_sort(m_controls.begin(), m_controls.end(), [](const QPointer<QWidget>& a, const QPointer<QWidget>& b) {
        if (a->x() != b->x())
            return a->x() < b->x();
        return a->property("Tag").toInt() < b->property("Tag").toInt();
    });
    LayoutButtons();
    m_inAlign = false;
}

// Example of total, the row width (both margins plus each visible control's width and one spacing,
// minus one spacing): margin 2, spacing 1 and three visible 20-pixel buttons give 4 - 1 + 3 × 21 =
// 66.
void TOrvBar::LayoutButtons()
{
    if (m_inLayout || m_controls.isEmpty())
        return;
    m_inLayout = true;
    const QList<QWidget*> controls = Controls();
    auto visibleChild = [this](QWidget* w) { return w->parentWidget() == this && w->isVisibleTo(this); };

    int total = 2 * m_buttonMargin - m_buttonSpacing;
    // fixed leaves separators out: it is the width the row needs when separators get none.
    int fixed = total;
    int separators = 0;
    for (QWidget* w : controls) {
        if (!visibleChild(w))
            continue;
        total += w->width() + m_buttonSpacing;
        if (qobject_cast<TOrvSeparator*>(w))
            ++separators;
        else
            fixed += w->width() + m_buttonSpacing;
    }

    // Example: a 100-pixel bar with fixed 66 and two separators gives each separator (100 - 66) /
    // 2 = 17 pixels; hidden separators are resized too, but only visible ones change total.
    if (m_autoSeparation && separators > 0) {
        // Integer division: the remainder is left at the far end.
        const int sepWidth = (width() - fixed) / separators;
        for (QWidget* w : controls) {
            if (!qobject_cast<TOrvSeparator*>(w))
                continue;
            if (visibleChild(w))
                total += sepWidth - w->width();
            // A negative share, when the fixed part is wider than the bar, leaves the separator at
            // width 0.
            w->resize(std::max(sepWidth, 0), w->height());
        }
    }

    // Left alignment starts at the margin; right and centred alignment start from the slack,
    // width() - total.
    int x = m_buttonMargin;
    if (m_alignment == taRightJustify)
        x = width() - total;
    else if (m_alignment == taCenter)
        x = (width() - total) / 2;

    for (QWidget* w : controls) {
        // A control that now has another parent is neither placed nor moved.
        if (w->parentWidget() != this)
            continue;
        if (w->isVisibleTo(this)) {
            // Visible controls get at least m_buttonMinWidth and the bar's button height and top;
            // x then advances by the width actually set.
            w->setGeometry(x, m_buttonTop, std::max(w->width(), m_buttonMinWidth), m_buttonHeight);
            x += w->width() + m_buttonSpacing;
        } else {
            // Hidden controls go to the current x without taking room, so they keep their place in
            // the x order the next AlignControls sorts by.
            w->move(x, w->y());
        }
    }

    if (m_autosize) {
        // x already ends with one spacing after the last control, so the width is that plus the
        // right margin.
        resize(x + m_buttonMargin, 2 * m_buttonTop + m_buttonHeight);
        updateGeometry();
    }
    m_inLayout = false;
}

QSize TOrvBar::sizeHint() const
{
    // With autosize the hint is the size LayoutButtons last gave the bar.
    if (m_autosize)
        return size();
    return QSize(QFrame::sizeHint().width(), 2 * m_buttonTop + m_buttonHeight);
}

// ---------------------------------------------------------------- TOrvImgSpeedButton

TOrvImgSpeedButton::TOrvImgSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);  // the flat speed-button look
    setIconSize(kGlyphSize);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // NoFocus: clicking a speed button leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &TOrvImgSpeedButton::clickedByUser);
}

void TOrvImgSpeedButton::SetAction(QAction* action)
{
    // While unlinked the button's own text is remembered, so turning link-caption off later can
    // show it again.
    if (!m_linked)
        m_ownCaption = text();
    if (m_action != action) {
        if (m_action) {
            m_action->removeEventFilter(this);
            disconnect(m_action, nullptr, this, nullptr);
        }
        m_action = action;
        if (action) {
            action->installEventFilter(this);
            // If the action is destroyed the button no longer counts as linked.
            connect(action, &QObject::destroyed, this, [this] { m_linked = false; });
        }
    }
    m_linked = action != nullptr;
    if (action)
        ActionChange();
}

void TOrvImgSpeedButton::SetLinkCaption(bool link)
{
    m_linkCaption = link;
    // On, it shows the action's text (no change without an action); off while linked, it brings
    // back the remembered caption.
    if (link)
        ActionChange();
    else if (m_linked)
        showCaption(m_ownCaption);
}

void TOrvImgSpeedButton::SetCaption(const QString& caption)
{
    showCaption(caption);
}

void TOrvImgSpeedButton::showCaption(const QString& caption)
{
    setText(caption);
    // An empty caption switches to glyph only, so no room is kept for text.
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TOrvImgSpeedButton::SetImages(TCustomImageList* images)
{
    m_images = images;
    refreshImage();
}

void TOrvImgSpeedButton::SetImageIndex(int index)
{
    m_imageIndex = index;
    refreshImage();
}

void TOrvImgSpeedButton::SetHotTrackImageIndex(int index)
{
    m_hotIndex = index;
    refreshImage();
}

void TOrvImgSpeedButton::SetHotTrack(bool on)
{
    m_hotTrack = on;
    refreshImage();
}

void TOrvImgSpeedButton::refreshImage()
{
    // The hot image needs hot tracking on, the mouse over the button, a hot index and an image
    // list; otherwise the normal index, or the action's icon, is shown.
    const bool hot = m_hotTrack && m_hot && m_hotIndex >= 0 && m_images;
    const int index = hot ? m_hotIndex : m_imageIndex;
    setIcon(imageOf(m_images, index, m_action));
}

void TOrvImgSpeedButton::ActionChange()
{
    QAction* a = m_action;
    if (!a)
        return;
    setToolTip(actionHint(a));
    setEnabled(a->isEnabled());
    setCheckable(a->isCheckable());
    setChecked(a->isChecked());
    // Visibility is set only for a parented button whose state differs, since showing a parentless
    // widget would open it as a window of its own.
    if (parentWidget() && isHidden() == a->isVisible())
        setVisible(a->isVisible());
    // Only these actions supply an image index; with others the index set on the button stays.
    if (qobject_cast<TCustomAbstractAction*>(a))
        m_imageIndex = actionImageIndex(a);
    refreshImage();
    showCaption(m_linkCaption ? a->text() : m_ownCaption);
}

bool TOrvImgSpeedButton::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to ActionChanged reaching the watched action; other events pass on untouched.
    if (watched == m_action && event->type() == QEvent::ActionChanged)
        ActionChange();
    return QToolButton::eventFilter(watched, event);
}

void TOrvImgSpeedButton::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    if (m_hotTrack)
        refreshImage();
    QToolButton::enterEvent(event);
}

void TOrvImgSpeedButton::leaveEvent(QEvent* event)
{
    m_hot = false;
    if (m_hotTrack)
        refreshImage();
    QToolButton::leaveEvent(event);
}

void TOrvImgSpeedButton::clickedByUser()
{
    // The handler or the action may destroy the button, so the guard decides whether the resync
    // below may run.
    QPointer<TOrvImgSpeedButton> self(this);
    // OnClick comes first; otherwise the action runs unless the click belongs to someone else, as
    // after SetOwnClick(true) in TNavBar::Bind.
    if (OnClick)
        OnClick(this);
    else if (!m_ownClick && m_action)
        executeAction(m_action);
    // The button toggled itself; the action's own state is what it shows.
    if (self)
        ActionChange();
}

// ---------------------------------------------------------------- TOrvButton

TOrvButton::TOrvButton(QWidget* parent) : QPushButton(parent)
{
    setIconSize(kGlyphSize);
    // Posted from the constructor, so the caption settles after whoever created the button has set
    // its text.
    postCaptionMessage();
    connect(this, &QAbstractButton::clicked, this, &TOrvButton::clickedByUser);
}

void TOrvButton::SetAction(QAction* action)
{
    if (m_action != action) {
        if (m_action) {
            m_action->removeEventFilter(this);
            disconnect(m_action, nullptr, this, nullptr);
        }
        m_action = action;
        if (action)
            action->installEventFilter(this);
    }
    if (action)
        ActionChange();
    else
        postCaptionMessage();
}

void TOrvButton::SetShowCaption(bool show)
{
    m_showCaption = show;
    postCaptionMessage();
}

void TOrvButton::SetImages(TCustomImageList* images)
{
    m_images = images;
    refreshImage();
}

void TOrvButton::SetImageIndex(int index)
{
    m_imageIndex = index;
    refreshImage();
}

void TOrvButton::refreshImage()
{
    setIcon(imageOf(m_images, m_imageIndex, m_action));
}

void TOrvButton::ActionChange()
{
    QAction* a = m_action;
    if (!a)
        return;
    setText(a->text());
    setToolTip(actionHint(a));
    setEnabled(a->isEnabled());
    setCheckable(a->isCheckable());
    setChecked(a->isChecked());
    if (parentWidget() && isHidden() == a->isVisible())
        setVisible(a->isVisible());
    if (qobject_cast<TCustomAbstractAction*>(a))
        m_imageIndex = actionImageIndex(a);
    refreshImage();
    // Every caption the action writes is settled by the posted message, so a button
    // without ShowCaption stays bare when the action changes its caption later on.
    postCaptionMessage();
}

void TOrvButton::postCaptionMessage()
{
    // Handled later in event(), once the current call chain has returned.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kCaptionMessage)));
}

bool TOrvButton::event(QEvent* event)
{
    // The last non-empty text becomes the stored caption, which is shown only with ShowCaption.
    // Example: text "OK" with ShowCaption off keeps "OK" in m_caption and leaves the button bare.
    if (event->type() == static_cast<QEvent::Type>(kCaptionMessage)) {
        if (!text().isEmpty())
            m_caption = text();
        setText(m_showCaption ? m_caption : QString());
        return true;
    }
    return QPushButton::event(event);
}

bool TOrvButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_action && event->type() == QEvent::ActionChanged)
        ActionChange();
    return QPushButton::eventFilter(watched, event);
}

void TOrvButton::clickedByUser()
{
    QPointer<TOrvButton> self(this);
    // Without OnClick any action is run: this button has no own-click switch.
    if (OnClick)
        OnClick(this);
    else if (m_action)
        executeAction(m_action);
    // The push button toggled itself on click; the resync shows the action's checked state
    // instead.
    if (self)
        ActionChange();
}
