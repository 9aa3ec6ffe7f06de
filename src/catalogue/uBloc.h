#pragma once
// TBloc: one block of the blocks view, a small frame showing one row of the list.
// The view creates its blocks from a block class and hands them the rows to show.
#include <QFrame>
#include <functional>
#include <typeinfo>

class TBlocsSource;
class QMouseEvent;

class TBloc : public QFrame {
    Q_OBJECT
public:
    using TBlocMouseEvent = std::function<void(TBloc* bloc, QMouseEvent* event)>;

    explicit TBloc(QWidget* parent = nullptr);

    static constexpr int DesignWidth = 225;
    static constexpr int DesignHeight = 135;

    // Place of the block in its view (0-based, left to right, top to bottom).
    int Index = 0;
    bool Selected() const { return m_selected; }

    virtual void SetSelected(bool selected) { m_selected = selected; }
    // Record number of the row shown.
    virtual int GetNumero() const = 0;
    // Reads the source's current row; false when it could not be read.
    virtual bool ReadFromSource(TBlocsSource* source) = 0;

    // Presses and moves on the block or any of its children (which leave mouse
    // events to their parent), with the event's position in block coordinates.
    TBlocMouseEvent OnMouseDown;
    TBlocMouseEvent OnMouseMove;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool m_selected = false;
};

// What the view needs to make blocks of one class: the class's identity (to tell
// whether it changed) and a maker. The plain TBloc class makes nothing.
struct TBlocClass {
    const std::type_info* Type = &typeid(TBloc);
    std::function<TBloc*(QWidget* parent)> Create;

    template <class T>
    static TBlocClass Of()
    {
        return {&typeid(T), [](QWidget* parent) -> TBloc* { return new T(parent); }};
    }
    bool IsPlain() const { return !Create; }
    friend bool operator==(const TBlocClass& a, const TBlocClass& b) { return *a.Type == *b.Type; }
};
