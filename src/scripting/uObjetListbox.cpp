/*
 * Keeps three sequences in step: the sort keys in m_keys, the owned objects in m_objets and the
 * rows of the list widget, so that row i belongs to object i and to key i. Insert finds the place
 * by binary search on the case-insensitive key, Resort rebuilds all three under a new sort index,
 * and DeleteSelected removes from all three together. A change of current object reaches
 * OnActiveChange through ActiveMaybeChanged, which reports only when the current object differs
 * from the last one reported. Counts reach OnCountsChange through RefreshCounts.
 */
#include "uObjetListbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

TSortIndex TSortIndex::Alpha()
{
    return {QStringLiteral("alpha"), QStringLiteral("par ordre alphabétique"), QStringLiteral("Tri alphabétique")};
}

TSortIndex TSortIndex::Raccourci()
{
    return {QStringLiteral("raccourci"), QStringLiteral("selon le raccourci"), QStringLiteral("trié selon le raccourci")};
}

TSortIndex TSortIndex::Switch()
{
    return {QStringLiteral("switch"), QStringLiteral("selon le switch"), QStringLiteral("trié selon le switch")};
}

QString TAbstractListObjet::SortKey(const TSortIndex& index) const
{
    return index.KeyName == QLatin1String("alpha") ? SortName : QString();
}

namespace {

// Keys compare as the sorted text lists of the platform: without regard to case.
int CompareKeys(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace

TObjetListBox::TObjetListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    // Any change of current row, from the user or from setCurrentRow, runs ActiveMaybeChanged;
    // Resort and ClearObjets block signals, so they report by hand.
    connect(this, &QListWidget::currentRowChanged, this, [this] { ActiveMaybeChanged(); });
}

TObjetListBox::~TObjetListBox() = default;

TAbstractListObjet* TObjetListBox::Objet(int index) const
{
    // Out-of-range indexes give nullptr, including -1 for no current row, so CurrentObjet is
    // nullptr on an empty list.
    return index >= 0 && index < int(m_objets.size()) ? m_objets[size_t(index)].get() : nullptr;
}

int TObjetListBox::IndexOfObjet(const TAbstractListObjet* objet) const
{
    for (size_t i = 0; i < m_objets.size(); ++i)
        if (m_objets[i].get() == objet)
            return int(i);
    return -1;
}

int TObjetListBox::AddObjet(std::unique_ptr<TAbstractListObjet> objet, bool select)
{
    // A null object is refused with -1, and nothing changes.
    if (!objet)
        return -1;
    const int at = Insert(std::move(objet), select);
    RefreshCounts();
    return at;
}

int TObjetListBox::Insert(std::unique_ptr<TAbstractListObjet> objet, bool select)
{
    const QString key = objet->SortKey(SortIndex);
    // m_keys stays sorted, so lower_bound gives the first key not below the new one: with keys
    // "apple" and "Cherry", "banana" goes to 1, and "APPLE" lands on 0 and matches it.
    const auto it = std::lower_bound(m_keys.cbegin(), m_keys.cend(), key,
                                     [](const QString& a, const QString& b) { return CompareKeys(a, b) < 0; });
    const int at = int(it - m_keys.cbegin());
    if (it != m_keys.cend() && CompareKeys(*it, key) == 0) {
        // Same key: the newer object takes the entry's place.
        if (m_active == m_objets[size_t(at)].get())
            m_active = objet.get();
        m_objets[size_t(at)] = std::move(objet);
        return at;
    }
    const QString text = objet->DisplayText;
    m_keys.insert(at, key);
    m_objets.insert(m_objets.begin() + at, std::move(objet));
    // The model keeps the item cursor on its entry when a row goes in before it.
    insertItem(at, text);
    if (select || currentRow() == at)
        item(at)->setSelected(true);
    // The first entry of an empty list becomes current, which fires currentRowChanged and so
    // reports the new active object.
    if (count() == 1)
        setCurrentRow(0);
    return at;
}

void TObjetListBox::SetSortIndex(const TSortIndex& index)
{
    SortIndex = index;
    Resort();
}

void TObjetListBox::Resort()
{
    const TAbstractListObjet* current = CurrentObjet();
    // The objects are moved out and inserted again under the new key; objects whose new keys are
    // equal merge, the later one replacing the earlier.
    std::vector<std::unique_ptr<TAbstractListObjet>> objets = std::move(m_objets);
    m_objets.clear();
    m_keys.clear();
    // The blocker lasts to the end of the function, so neither the rebuild nor the restored row
    // sends currentRowChanged; one explicit ActiveMaybeChanged reports the outcome.
    const QSignalBlocker quiet(this);
    clear();
    for (auto& o : objets)
        Insert(std::move(o), false);
    // The current entry is found again by object identity, since its row may have moved.
    const int at = IndexOfObjet(current);
    if (at >= 0)
        setCurrentRow(at);
    ActiveMaybeChanged();
}

void TObjetListBox::SelectIndex(int index)
{
    if (index == -1)
        setCurrentRow(-1);
    else if (index >= 0 && index < count())
        setCurrentRow(index);
    // When the row changed, the signal has already reported it and this call finds nothing new; it
    // still reports when the current object changed without a row change.
    ActiveMaybeChanged();
}

void TObjetListBox::ClearObjets()
{
    {
        const QSignalBlocker quiet(this);
        clear();
    }
    m_keys.clear();
    m_objets.clear();
    m_active = nullptr;
    RefreshCounts();
    // OnActiveChange gets nullptr even when nothing was active.
    if (OnActiveChange)
        OnActiveChange(nullptr);
}

void TObjetListBox::RefreshCounts()
{
    const int n = count();
    const int selected = int(selectedItems().size());
    // The tooltip only changes when a count changed, but OnCountsChange is told every time. Zero
    // or one selected both use the singular text.
    if (n != m_lastCount || selected != m_lastSelected) {
        m_lastCount = n;
        m_lastSelected = selected;
        setToolTip(selected < 2 ? QStringLiteral("un item sélectionné sur %1").arg(n)
                                : QStringLiteral("%1 items sélectionnés sur %2").arg(selected).arg(n));
    }
    if (OnCountsChange)
        OnCountsChange(selected, n);
}

void TObjetListBox::ActiveMaybeChanged()
{
    const TAbstractListObjet* now = CurrentObjet();
    if (now == m_active)
        return;
    m_active = now;
    if (OnActiveChange)
        OnActiveChange(CurrentObjet());
}

void TObjetListBox::DeleteSelected()
{
    int last = -1;
    // Going from the end down keeps the indexes of rows not yet visited valid while rows are
    // removed.
    for (int i = count() - 1; i >= 0; --i) {
        if (!item(i)->isSelected())
            continue;
        const QSignalBlocker quiet(this);
        delete takeItem(i);
        m_keys.removeAt(i);
        if (m_active == m_objets[size_t(i)].get())
            m_active = nullptr;
        m_objets.erase(m_objets.begin() + i);
        last = i;  // the lowest removed index once the loop ends
    }
    if (last < 0)
        return;
    clearSelection();
    // The row before the lowest removed one becomes current: removing rows 2 and 4 of 6 leaves 4
    // rows and selects row 1; removing row 0 selects the new row 0.
    SelectIndex(count() == 0 ? -1 : std::max(0, last - 1));
}

void TObjetListBox::keyReleaseEvent(QKeyEvent* e)
{
    QListWidget::keyReleaseEvent(e);
    // The base handler runs first, so the cursor and the selection have already moved; keys with
    // Ctrl or Alt are left alone.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return;
    switch (e->key()) {
    case Qt::Key_Delete:
        if (KeyDelete && !(e->modifiers() & Qt::ShiftModifier))
            DeleteSelected();
        // After a delete, the counts and the active object are refreshed like after a move.
        [[fallthrough]];
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        RefreshCounts();
        ActiveMaybeChanged();
        break;
    default:
        break;
    }
}

void TObjetListBox::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    // Only counts are refreshed here; a click that changes the current row reports through
    // currentRowChanged.
    RefreshCounts();
}
