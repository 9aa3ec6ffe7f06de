#pragma once
// The help page: one tab per group of action components, the list of their actions
// on the left and, for the selected one, its name and shortcut, hint, script
// declaration, switch syntax and comments on the right. Double-clicking an entry runs
// its action. It lives here rather than beside the script host because its texts go
// through the markup control.
#include <QWidget>
#include <functional>

class QMenu;
class QTabWidget;
class QsciScintilla;
class TCustomOrvActionList;
class TLinkEdit;
class TObjetListBox;
struct TSortIndex;

class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

    static constexpr int DesignWidth = 859;
    static constexpr int DesignHeight = 609;

    // Adds the component's actions to the tab named `name`, creating tab and list
    // when needed.
    void AddPage(const QString& name, TCustomOrvActionList* component);

    QTabWidget* pc = nullptr;
    TLinkEdit *leName = nullptr, *leHint = nullptr, *leSwitch = nullptr, *leCommentaire = nullptr;
    QsciScintilla* leSyntaxe = nullptr;
    QMenu* pmenu = nullptr;

    // The list of a tab, or of the active tab; null when there is none.
    TObjetListBox* List(const QString& name) const;
    TObjetListBox* ActiveList() const;
    QList<TObjetListBox*> Lists() const;

    // Every list in the chosen order (the pop-up menu's items).
    void SortAll(const TSortIndex& index);
    // Shows the details of the active list's current entry.
    void ShowDetails();

    std::function<void()> OnClose;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void RunEntry(TObjetListBox* list);
};
