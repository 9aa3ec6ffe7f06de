#pragma once
// The action component: an action list that is also the manager of one domain of
// the program, with a hidden message window for notifications from other threads.
#include "platform/uMessages.h"
#include "uOrvActionList.h"

#include <memory>

class TOrvActionComponent : public TCustomOrvActionList {
    Q_OBJECT
public:
    explicit TOrvActionComponent(QObject* owner = nullptr);
    ~TOrvActionComponent() override;

    HWND Handle() const { return m_window ? m_window->Handle() : 0; }

    // The path of a component made in code (what the form designer does): create the
    // actions, give them their design values, wire them. Call once, after construction.
    void CreateDesignActions();
    // The path of a component whose actions come from a stored description: find them
    // by identifier, then wire them.
    virtual void Loaded();

    virtual void WndProc(TMessage& message);
    virtual void WireActions() {}
    virtual void CreateActions() {}
    virtual void FetchActions() {}
    virtual void InitActions() {}

    // Whether the owner form is being designed (only then are placeholder hints kept).
    bool Designing() const { return m_designing; }

protected:
    // Finds an action of this list by identifier, typed; null when missing or of another class.
    template <class A>
    A* Fetch(const QString& id) const
    {
        return dynamic_cast<A*>(FindAction(id));
    }

private:
    std::unique_ptr<TMessageWindow> m_window;
    bool m_designing = false;
};
