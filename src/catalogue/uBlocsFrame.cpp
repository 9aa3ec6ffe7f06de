/*
 * Shows a scrolling grid of blocks over a TBlocsSource and keeps a selection of record numbers.
 * Layout derives rows and columns from the frame and block sizes and remakes the blocks. ShowPage
 * fills them from the source starting at m_firstShown, the scroll bar's row value times m_cols.
 * Clicks and keys, which arrive through the focused scroll bar, move m_current and select the
 * ranges the source's Range reports. OnSelect fires after a click, after Ctrl+A and on a
 * navigation key's release. Dragging past DragDistance starts a file drag.
 */
#include "uBlocsFrame.h"

#include "controls/uDropSourceW.h"
#include "platform/uGraphics.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr TColor cl3DLight = clSystemColor | 22;

} // namespace

// Examples: (0, 12) gives "Aucun fichier sélectionné sur 12", and (3, 12) gives "3 fichiers
// sélectionnés sur 12".
QString BlocsCountsText(int selected, int listed)
{
    if (selected == 0)
        return QStringLiteral("Aucun fichier sélectionné sur ") + QString::number(listed);
    if (selected == 1)
        return QStringLiteral("Un fichier sélectionné sur ") + QString::number(listed);
    return QString::number(selected) + QStringLiteral(" fichiers sélectionnés sur ") + QString::number(listed);
}

TBlocsFrame::TBlocsFrame(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(cl3DLight));
    setPalette(pal);

    // The scroll bar takes the focus, and its event filter turns its key and wheel events into the
    // frame's navigation. Its range and page step are placeholders until Layout sets them.
    sb = new QScrollBar(Qt::Vertical, this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setFocusPolicy(Qt::StrongFocus);
    sb->setRange(0, 1);
    sb->setSingleStep(1);
    sb->setPageStep(0);
    sb->installEventFilter(this);
    connect(sb, &QScrollBar::valueChanged, this, &TBlocsFrame::ScrollChanged);

    labMessage = new QLabel(this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    labMessage->setWordWrap(true);
    labMessage->setAlignment(Qt::AlignCenter);
    labMessage->hide();

    m_drag = new TDropFileSourceW(this);
    m_drag->Dragtypes = TDragTypes{};  // copy only
    // The drop forwards the drag's file list and the continue flag to the handler set by
    // SetOnDropFiles, and does nothing when no handler is set.
    m_drag->OnDrop = [this](TDropSource*, TDragType, bool& continueDrop) {
        if (m_onDropFiles)
            m_onDropFiles(m_drag->Files, continueDrop);
    };
    resize(DesignWidth, DesignHeight);
}

TBlocsFrame::~TBlocsFrame()
{
    sb->removeEventFilter(this);
}

// ---- Block class and layout -------------------------------------------------------

void TBlocsFrame::SetBlockClass(const TBlocClass& blockClass, int width, int height)
{
    // TBlocClass equality compares only the type, so the same class at the same size is a no-op.
    // Sizes are held to at least 1 so Layout never divides by zero.
    if (blockClass == m_blockClass && width == m_blockWidth && height == m_blockHeight)
        return;
    m_blockClass = blockClass;
    m_blockWidth = std::max(1, width);
    m_blockHeight = std::max(1, height);
    Layout();
}

void TBlocsFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Layout();
}

void TBlocsFrame::FreeBlocks()
{
    for (TBloc* bloc : m_blocks)
        delete bloc;
    m_blocks.clear();
    m_visibleCount = 0;
}

int TBlocsFrame::MaximumFor(int total) const
{
    // Index of the last row: 10 items in 4 columns give (10 - 1) / 4 = 2, so rows 0 to 2; an empty
    // list or no columns give 0.
    return total > 0 && m_cols > 0 ? (total - 1) / m_cols : 0;
}

void TBlocsFrame::Layout()
{
    // m_resizing stops re-entry while the blocks are remade and keeps ScrollChanged from paging in
    // the meantime.
    if (m_blockClass.IsPlain() || m_resizing)
        return;
    m_resizing = true;
    // Nothing is painted while the blocks are remade.
    setUpdatesEnabled(false);
    FreeBlocks();
    const int cw = width(), ch = height();
    // Example: with 225 x 135 blocks, a height of 300 gives 2 rows, and 680 pixels left of the
    // scroll bar give 3 columns, so 6 blocks.
    m_rows = std::max(0, ch / m_blockHeight);
    m_cols = std::max(0, (cw - ScrollBarWidth) / m_blockWidth);
    m_capacity = m_cols * m_rows;
    sb->setGeometry(cw - ScrollBarWidth, 0, ScrollBarWidth, ch);

    // When the frame is too small for one block, the message replaces the grid, no block is made
    // and m_sizeMessages counts the occurrence.
    if (m_capacity == 0) {
        labMessage->setText(QStringLiteral("La BlocsFrame est trop petite pour contenir un Bloc de taille ")
                            + QString::number(m_blockWidth) + QStringLiteral(" x ")
                            + QString::number(m_blockHeight));
        labMessage->setGeometry(0, 0, std::max(0, cw - ScrollBarWidth), ch);
        labMessage->show();
        ++m_sizeMessages;
        m_resizing = false;
        setUpdatesEnabled(true);
        return;
    }
    labMessage->hide();
    // Only the block count is capped; m_rows and m_cols keep the values used for placement and
    // scrolling.
    m_capacity = std::min(m_capacity, MaxBlocks);
    sb->setValue(0);
    m_firstShown = 0;

    const int bw = m_blockWidth, bh = m_blockHeight;
    // h and v are the gaps: leftover space split over one more gap than blocks. With 3 columns of
    // 225 in 680 pixels, h = 5 / 4 = 1 and the left margin is (680 - 677) / 2 = 1. With 2 rows of
    // 135 in 300, v = 30 / 3 = 10 and the top margin is (300 - 280) / 2 = 10.
    const int h = (cw - ScrollBarWidth - m_cols * bw) / (m_cols + 1);
    const int v = (ch - m_rows * bh) / (m_rows + 1);
    const int leftMargin = (cw - (ScrollBarWidth + m_cols * bw + h * (m_cols - 1))) / 2;
    const int topMargin = (ch - (m_rows * bh + v * (m_rows - 1))) / 2;
    m_blocks.reserve(size_t(m_capacity));
    for (int k = 0; k < m_capacity; ++k) {
        TBloc* bloc = m_blockClass.Create(this);
        bloc->setObjectName(QStringLiteral("Bloc") + QString::number(k));
        bloc->setGeometry(leftMargin + (k % m_cols) * (h + bw), topMargin + (k / m_cols) * (v + bh), bw, bh);
        bloc->Index = k;
        // Presses go to the selection logic. Moves are mapped into frame coordinates so DragMove
        // measures from the same origin as m_downPoint.
        bloc->OnMouseDown = [this](TBloc* b, QMouseEvent* e) { BlocMouseDown(b, e); };
        bloc->OnMouseMove = [this](TBloc* b, QMouseEvent* e) {
            DragMove(b->mapTo(this, e->position().toPoint()), e->buttons());
        };
        bloc->setContextMenuPolicy(Qt::NoContextMenu);  // the frame's menu shows
        bloc->show();
        m_blocks.push_back(bloc);
    }

    sb->setPageStep(m_rows);
    m_total = m_source ? m_source->Count() : 0;
    {
        // Signals are blocked so setting the bar does not page through ScrollChanged; ShowPage
        // below runs once, after painting is back on.
        const QSignalBlocker block(sb);
        sb->setRange(0, m_total > 0 ? MaximumFor(m_total) : 1);
        sb->setValue(0);
    }
    m_resizing = false;
    setUpdatesEnabled(true);
    ShowPage(m_firstShown);
}

// ---- Source and pages -----------------------------------------------------------

void TBlocsFrame::SetSource(TBlocsSource* source)
{
    m_source = source;
    const QSignalBlocker block(sb);
    if (m_source) {
        m_total = m_source->Count();
        // Example: with 4 columns showing from item 40, a list that shrinks to 20 items has last
        // row 19 / 4 = 4. Since 40 / 4 = 10 is past it, the page starts at item 16.
        sb->setRange(0, MaximumFor(m_total));
        // A shorter list may leave the page beyond its end: the bar's clamped value
        // tells the last page there is.
        if (m_cols > 0 && m_firstShown / m_cols > sb->maximum())
            m_firstShown = sb->maximum() * m_cols;
        sb->setValue(m_cols > 0 ? m_firstShown / m_cols : 0);
    } else {
        m_total = 0;
        sb->setRange(0, 1);
        sb->setValue(0);
        m_firstShown = 0;
    }
    ShowPage(m_firstShown);
}

void TBlocsFrame::Refresh()
{
    SetSource(m_source);
}

void TBlocsFrame::ShowPage(int position)
{
    m_visibleCount = 0;
    m_firstShown = position;
    if (!m_source || m_capacity == 0 || m_blocks.empty())
        return;
    int j = 0;
    // Open positions the source on the page's first item and Next steps it, with each block
    // reading the source's current row. When Open fails, no block is filled and all are hidden
    // below.
    if (m_source->Open(position, m_capacity)) {
        do {
            TBloc* bloc = m_blocks[size_t(j)];
            bloc->ReadFromSource(m_source);
            if (bloc->isHidden())
                bloc->show();
            ++j;
        } while (j < m_capacity && m_source->Next());
        m_source->Close();
    }
    m_visibleCount = j;
    for (size_t k = size_t(j); k < m_blocks.size(); ++k)
        if (!m_blocks[k]->isHidden())
            m_blocks[k]->hide();
    RefreshMarks();
}

void TBlocsFrame::RefreshMarks()
{
    // Marks follow record numbers, not positions, so the selection survives scrolling and
    // relayout.
    for (TBloc* bloc : m_blocks)
        bloc->SetSelected(IsSelected(bloc->GetNumero()));
}

void TBlocsFrame::ScrollChanged(int value)
{
    // The bar counts rows. During Layout only m_firstShown is updated, since Layout shows the page
    // itself.
    const int first = value * m_cols;
    if (first == m_firstShown)
        return;
    m_firstShown = first;
    if (!m_resizing)
        ShowPage(first);
}

// ---- Selection ------------------------------------------------------------------

void TBlocsFrame::ClearSelection()
{
    EmptySelection();
    RefreshMarks();
}

void TBlocsFrame::AddNumero(int numero)
{
    // insert reports whether the number is new, so m_selection gets no duplicates and keeps the
    // order of selection.
    if (m_selected.insert(numero).second)
        m_selection.Add(numero);
}

void TBlocsFrame::RemoveNumero(int numero)
{
    // Both containers change together; a number missing from the set is never searched for in the
    // list.
    if (m_selected.erase(numero) == 0)
        return;
    const int i = m_selection.IndexOf(numero);
    if (i >= 0)
        m_selection.Delete(i);
}

void TBlocsFrame::EmptySelection()
{
    m_selection.Clear();
    m_selected.clear();
}

void TBlocsFrame::SelectNumero(int numero)
{
    AddNumero(numero);
    RefreshMarks();
}

void TBlocsFrame::UnselectNumero(int numero)
{
    RemoveNumero(numero);
    RefreshMarks();
}

void TBlocsFrame::SelectRange(int a, int b)
{
    // Positions a to b inclusive are read through the source, so items off the page are selected
    // too. A reversed or negative range does nothing, and numbers are only added, never removed.
    if (!m_source || b < a || a < 0)
        return;
    if (m_source->Open(a, b - a + 1)) {
        do {
            AddNumero(m_source->CurrentNumero());
        } while (m_source->Next());
        m_source->Close();
    }
    RefreshMarks();
}

void TBlocsFrame::ToggleVisible(int first, int last)
{
    // Only blocks on the current page are considered; positions in first..last outside the page
    // keep their state.
    for (int j = 0; j < m_visibleCount; ++j) {
        const int position = m_firstShown + j;
        if (position < first || position > last)
            continue;
        const int numero = m_blocks[size_t(j)]->GetNumero();
        if (IsSelected(numero))
            RemoveNumero(numero);
        else
            AddNumero(numero);
    }
}

void TBlocsFrame::SelectVisible(int first, int last)
{
    for (int j = 0; j < m_visibleCount; ++j) {
        const int position = m_firstShown + j;
        if (position >= first && position <= last)
            AddNumero(m_blocks[size_t(j)]->GetNumero());
    }
}

void TBlocsFrame::ShowPosition(int position)
{
    if (!m_source || m_capacity <= 0 || m_cols <= 0)
        return;
    int shown = m_firstShown;
    // Steps the page start by whole rows until position falls inside it: with 4 columns and 12
    // blocks, a page at 0 and position 13 give a page at 4, showing items 4 to 15.
    while (position < shown)
        shown -= m_cols;
    while (shown + m_capacity <= position)
        shown += m_cols;
    shown = std::max(shown, 0);
    {
        const QSignalBlocker block(sb);
        sb->setValue(shown / m_cols);
    }
    if (shown != m_firstShown)
        ShowPage(shown);
}

void TBlocsFrame::SelectPosition(int position)
{
    if (!m_source)
        return;
    m_total = m_source->Count();
    // The count is refreshed first so that a position past the end is ignored.
    if (position < 0 || position >= m_total)
        return;
    m_current = position;
    ShowPosition(position);
    int first = 0, last = 0;
    m_source->Range(m_current, first, last);
    // The selection is replaced by the source's range for the position, and that range becomes the
    // anchor for later Shift extensions.
    EmptySelection();
    SelectRange(first, last);
    m_anchorFirst = first;
    m_anchorLast = last;
    RefreshMarks();
    CallOnSelect();
}

void TBlocsFrame::CallOnSelect()
{
    if (OnSelect)
        OnSelect(m_current);
}

// ---- Mouse ------------------------------------------------------------------------

void TBlocsFrame::BlocMouseDown(TBloc* bloc, QMouseEvent* event)
{
    const QPoint framePos = bloc->mapTo(this, event->position().toPoint());
    // A right press arms a drag and notifies, leaving the selection and m_current as they are.
    if (event->button() == Qt::RightButton) {
        m_downPoint = framePos;
        m_dragArmed = true;
        CallOnSelect();
        sb->setFocus();
        return;
    }
    // A block at or past m_visibleCount shows no row, so a press on it selects nothing.
    if (event->button() != Qt::LeftButton || bloc->Index >= m_visibleCount || !m_source)
        return;
    m_downPoint = framePos;
    m_dragArmed = true;
    int first = 0, last = 0;
    m_source->Range(m_firstShown + bloc->Index, first, last);
    m_current = m_firstShown + bloc->Index;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!shift && !ctrl) {
        const bool wasSelected = IsSelected(bloc->GetNumero());
        EmptySelection();
        m_anchorFirst = first;
        m_anchorLast = last;
        // A plain click on an already selected block, or on a block whose range is just itself,
        // selects only its number; otherwise the whole range is selected.
        if (wasSelected || (first == last && first == m_current))
            SelectNumero(bloc->GetNumero());
        else
            SelectRange(first, last);
    } else if (ctrl && !shift) {
        // Ctrl toggles each item of the range that is on the page and makes that range the new
        // anchor.
        m_anchorFirst = first;
        m_anchorLast = last;
        ToggleVisible(first, last);
        RefreshMarks();
    } else {
        // Shift selects from the smaller start to the larger end of the anchor and the clicked
        // range. With Ctrl as well, the existing selection is kept.
        if (!ctrl)
            EmptySelection();
        SelectRange(std::min(m_anchorFirst, first), std::max(m_anchorLast, last));
    }
    CallOnSelect();
    sb->setFocus();
}

void TBlocsFrame::mousePressEvent(QMouseEvent* event)
{
    m_downPoint = event->position().toPoint();
    // A press between blocks arms a drag too, for either button.
    m_dragArmed = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    QFrame::mousePressEvent(event);
}

void TBlocsFrame::mouseMoveEvent(QMouseEvent* event)
{
    DragMove(event->position().toPoint(), event->buttons());
    QFrame::mouseMoveEvent(event);
}

void TBlocsFrame::DragMove(const QPoint& framePos, Qt::MouseButtons buttons)
{
    // The drag starts once the pointer moves DragDistance or more from the press point in either
    // axis, and only once per press.
    if (!m_dragArmed || !(buttons & (Qt::LeftButton | Qt::RightButton)))
        return;
    if (std::abs(framePos.x() - m_downPoint.x()) < DragDistance
        && std::abs(framePos.y() - m_downPoint.y()) < DragDistance)
        return;
    m_dragArmed = false;
    // The file box fills the list when the drop is about to happen.
    m_drag->Files.clear();
    m_drag->Execute();
    sb->setFocus();
}

void TBlocsFrame::wheelEvent(QWheelEvent* event)
{
    Wheel(event);
}

void TBlocsFrame::Wheel(QWheelEvent* event)
{
    // Each wheel event scrolls one row whatever its size. The bar clamps the value, and its
    // valueChanged signal shows the new page.
    const int dy = event->angleDelta().y();
    if (dy < 0)
        sb->setValue(sb->value() + 1);
    else if (dy > 0)
        sb->setValue(sb->value() - 1);
    event->accept();
}

// ---- Keys (the scroll bar keeps the focus) ------------------------------------------

bool TBlocsFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Key and wheel events on the scroll bar are consumed here, so its own stepping never runs.
    if (watched == sb) {
        switch (event->type()) {
        case QEvent::KeyPress:
            KeyDown(static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            KeyUp(static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::Wheel:
            Wheel(static_cast<QWheelEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TBlocsFrame::KeyDown(QKeyEvent* event)
{
    event->accept();
    if (m_total <= 0 || m_capacity <= 0 || !m_source)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    // Ctrl+A selects every position and anchors on the whole list; m_current does not move.
    if (ctrl && key == Qt::Key_A) {
        m_anchorFirst = 0;
        m_anchorLast = m_total - 1;
        SelectRange(0, m_total - 1);
        CallOnSelect();
        return;
    }
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        break;
    default:
        return;  // swallowed
    }
    m_keyPending = true;
    int first = 0, last = 0;
    m_source->Range(m_current, first, last);
    int current = m_current;
    // Left and Right first jump to the edge of the current range, so they step over a whole range:
    // with range 4..6 and current 5, Right moves to 7.
    if (key == Qt::Key_Right)
        current = last;
    else if (key == Qt::Key_Left)
        current = first;
    switch (key) {
    // PageUp and PageDown move by a full page, Up and Down by one row; a result outside the list
    // is brought back below.
    case Qt::Key_PageUp: current -= m_capacity; break;
    case Qt::Key_PageDown: current += m_capacity; break;
    case Qt::Key_End: current = m_total - 1; break;
    case Qt::Key_Home: current = 0; break;
    case Qt::Key_Left:
        if (current > 0)
            current -= 1;
        break;
    case Qt::Key_Up: current -= m_cols; break;
    case Qt::Key_Right:
        if (current + 1 < m_total)
            current += 1;
        break;
    case Qt::Key_Down: current += m_cols; break;
    default: break;
    }

    // shown follows current by whole rows and is kept within the list; current is then pulled back
    // by whole rows, and shown follows again. Example: with 10 items and 4 columns, Down from 8
    // gives 12, which steps back to 8. m_capacity > 0 implies m_cols > 0, so each loop makes
    // progress.
    int shown = m_firstShown;
    auto follow = [&] {
        while (current < shown)
            shown -= m_cols;
        while (shown + m_capacity <= current)
            shown += m_cols;
    };
    follow();
    while (shown < 0)
        shown += m_cols;
    while (shown >= m_total)
        shown -= m_cols;
    while (current < 0)
        current += m_cols;
    while (current >= m_total)
        current -= m_cols;
    follow();
    m_current = current;
    {
        const QSignalBlocker block(sb);
        sb->setValue(shown / m_cols);
    }
    if (shown != m_firstShown)
        ShowPage(shown);

    m_source->Range(m_current, first, last);
    // A plain key selects only the items of the new range that are on the page; Ctrl and Shift act
    // as they do with the mouse.
    if (!shift && !ctrl) {
        EmptySelection();
        SelectVisible(first, last);
        m_anchorFirst = first;
        m_anchorLast = last;
    } else if (ctrl && !shift) {
        m_anchorFirst = first;
        m_anchorLast = last;
        ToggleVisible(first, last);
    } else {
        if (!ctrl)
            EmptySelection();
        SelectRange(std::min(m_anchorFirst, first), std::max(m_anchorLast, last));
    }
    RefreshMarks();
}

void TBlocsFrame::KeyUp(QKeyEvent* event)
{
    event->accept();
    // A held key sends releases with its repeats: only the real one counts.
    if (event->isAutoRepeat() || !m_keyPending)
        return;
    m_keyPending = false;
    // Notifies once per navigation key press, however many repeats moved the current item.
    CallOnSelect();
}

void TBlocsFrame::SetOnDropFiles(TDropFilesEvent event)
{
    m_onDropFiles = std::move(event);
}
