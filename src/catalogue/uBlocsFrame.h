#pragma once
// TBlocsFrame: the list as a grid of equal blocks with a vertical scroll bar. It pages
// through a TBlocsSource, reading one screenful of rows at a time, keeps a selection
// of record numbers, moves it by mouse and keys, starts file drags and tells its
// owner which position is current.
#include "uBloc.h"
#include "uBlocsView.h"

#include <QFrame>
#include <QPoint>
#include <functional>
#include <unordered_set>
#include <vector>

class QLabel;
class QScrollBar;
class TDropFileSourceW;

// The counts line of the main window: s selected records among n listed.
QString BlocsCountsText(int selected, int listed);

class TBlocsFrame : public QFrame, public TBlocsView {
    Q_OBJECT
public:
    explicit TBlocsFrame(QWidget* parent = nullptr);
    ~TBlocsFrame() override;

    static constexpr int DesignWidth = 300;
    static constexpr int DesignHeight = 240;
    static constexpr int ScrollBarWidth = 20;
    static constexpr int MaxBlocks = 300;
    static constexpr int DragDistance = 10;

    QScrollBar* sb = nullptr;
    // Shows why no block fits; hidden otherwise.
    QLabel* labMessage = nullptr;

    // Changes the class and size of the blocks and lays them out again when any of
    // the three differs from the current ones.
    void SetBlockClass(const TBlocClass& blockClass, int width, int height);
    template <class T>
    void SetBlockClass(int width, int height)
    {
        SetBlockClass(TBlocClass::Of<T>(), width, height);
    }

    // ---- TBlocsView
    const TintegerList& Selection() const override { return m_selection; }
    void ClearSelection() override;
    void SetSource(TBlocsSource* source) override;
    void Refresh() override;
    void SetOnDropFiles(TDropFilesEvent event) override;

    // ---- Selection primitives (record numbers, positions of the source)
    bool IsSelected(int numero) const { return m_selected.count(numero) != 0; }
    void SelectNumero(int numero);
    void UnselectNumero(int numero);
    // Adds the records at positions a..b, read from the source.
    void SelectRange(int a, int b);
    // Selects the record at position alone, brings it into view and calls OnSelect,
    // as a plain click on its block does (files opened from outside, next/previous).
    void SelectPosition(int position);
    // Scrolls so that the block at position is on the page; the selection stays.
    void ShowPosition(int position);

    // ---- State
    TBlocsSource* Source() const { return m_source; }
    int Current() const { return m_current; }
    int FirstShown() const { return m_firstShown; }
    int Total() const { return m_total; }
    int Cols() const { return m_cols; }
    int Rows() const { return m_rows; }
    int Capacity() const { return m_capacity; }
    int VisibleCount() const { return m_visibleCount; }
    int AnchorFirst() const { return m_anchorFirst; }
    int AnchorLast() const { return m_anchorLast; }
    bool KeyPending() const { return m_keyPending; }
    int BlockWidth() const { return m_blockWidth; }
    int BlockHeight() const { return m_blockHeight; }
    const std::vector<TBloc*>& Blocks() const { return m_blocks; }
    TDropFileSourceW* DragSource() const { return m_drag; }
    // How many times the frame found itself too small for one block.
    int SizeMessages() const { return m_sizeMessages; }

    // Called with the current position after a press on a block, after Ctrl+A, and
    // once when a navigation key is released.
    std::function<void(int position)> OnSelect;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void FreeBlocks();
    void ShowPage(int position);
    void RefreshMarks();
    void ScrollChanged(int value);
    void Wheel(QWheelEvent* event);
    void BlocMouseDown(TBloc* bloc, QMouseEvent* event);
    void DragMove(const QPoint& framePos, Qt::MouseButtons buttons);
    void KeyDown(QKeyEvent* event);
    void KeyUp(QKeyEvent* event);
    // Selection changes without refreshing the marks.
    void AddNumero(int numero);
    void RemoveNumero(int numero);
    void EmptySelection();
    void ToggleVisible(int first, int last);
    void SelectVisible(int first, int last);
    void CallOnSelect();
    int MaximumFor(int total) const;

    TBlocsSource* m_source = nullptr;
    TintegerList m_selection;
    std::unordered_set<int> m_selected;  // the same numbers, for lookups
    TBlocClass m_blockClass;
    int m_blockWidth = DesignWidth;
    int m_blockHeight = DesignHeight;
    int m_cols = 0, m_rows = 0, m_capacity = 0;
    std::vector<TBloc*> m_blocks;
    int m_visibleCount = 0;
    int m_firstShown = 0;
    int m_current = 0;
    int m_total = 0;
    int m_anchorFirst = 0, m_anchorLast = 0;
    QPoint m_downPoint;
    bool m_dragArmed = false;
    bool m_keyPending = false;
    bool m_resizing = false;
    int m_sizeMessages = 0;
    TDropFileSourceW* m_drag = nullptr;
    TDropFilesEvent m_onDropFiles;
};
