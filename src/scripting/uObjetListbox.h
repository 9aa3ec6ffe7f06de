#pragma once
// A list box of objects kept in the order of a sort key: each entry shows its object's
// display text, and the objects (owned by the list) give the key for the current sort.
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A sort order: its key name, the phrase and the title that describe it.
struct TSortIndex {
    QString KeyName;
    QString Phrase;
    QString Title;

    static TSortIndex Alpha();      // "alpha"
    static TSortIndex Raccourci();  // "raccourci": by shortcut
    static TSortIndex Switch();     // "switch"
};

// An entry of the list.
class TAbstractListObjet {
public:
    virtual ~TAbstractListObjet() = default;
    QString DisplayText;
    QString SortName;
    // The sort name for "alpha", nothing for other keys.
    virtual QString SortKey(const TSortIndex& index) const;
};

using TonCountsChangeEvent = std::function<void(int selectedCount, int count)>;
using TonActiveChangeEvent = std::function<void(TAbstractListObjet* objet)>;

class TObjetListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TObjetListBox(QWidget* parent = nullptr);
    ~TObjetListBox() override;

    TSortIndex SortIndex = TSortIndex::Alpha();
    bool KeyDelete = false;
    TonCountsChangeEvent OnCountsChange;
    TonActiveChangeEvent OnActiveChange;

    // Inserts the object at the place of its key, or replaces the object of an entry
    // with the same key (the entry keeps its text). Returns the entry's index.
    int AddObjet(std::unique_ptr<TAbstractListObjet> objet, bool select = false);
    // The list in the order of another sort index.
    void SetSortIndex(const TSortIndex& index);
    void Resort();
    // -1 clears the item cursor; a valid index becomes current and selected; others
    // are ignored.
    void SelectIndex(int index);
    void ClearObjets();

    int Count() const { return count(); }
    TAbstractListObjet* Objet(int index) const;
    TAbstractListObjet* CurrentObjet() const { return Objet(currentRow()); }
    int IndexOfObjet(const TAbstractListObjet* objet) const;
    QStringList SortKeys() const { return m_keys; }

    // Compares the counts with the last ones, sets the count hint when they changed,
    // then tells OnCountsChange.
    void RefreshCounts();

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int Insert(std::unique_ptr<TAbstractListObjet> objet, bool select);
    void DeleteSelected();
    void ActiveMaybeChanged();

    QStringList m_keys;  // one per entry, in display order
    std::vector<std::unique_ptr<TAbstractListObjet>> m_objets;
    int m_lastCount = -1;
    int m_lastSelected = -1;
    const TAbstractListObjet* m_active = nullptr;
};
