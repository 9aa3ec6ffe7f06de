#pragma once
// The action component: an action list that is also the manager of one domain of
// the program, with a hidden message window for notifications from other threads.
#include "platform/uMessages.h"
#include "uOrvActionList.h"

#include <functional>
#include <memory>
#include <vector>

// The steps of the component protocol that a declared action table runs (uActionTable.h).
enum class TActionStep { Create, Init, Fetch, Wire };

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

    // The base versions run the attached action tables; a component that overrides one
    // to do more calls the inherited version.
    virtual void WndProc(TMessage& message);
    virtual void WireActions();
    virtual void CreateActions();
    virtual void FetchActions();
    virtual void InitActions();

    // Attaches a declared action table (TActionTable::AttachTo); tables run in the
    // order they were attached.
    void AddActionTable(std::function<void(TActionStep)> table);

    // Whether the owner form is being designed (only then are placeholder hints kept).
    bool Designing() const { return m_designing; }

protected:
    // Delivers at once the messages other threads posted to this component's window,
    // and nothing else of the thread's queue.
    void DeliverPostedMessages();

    // Finds an action of this list by identifier, typed; null when missing or of another class.
    template <class A>
    A* Fetch(const QString& id) const
    {
        return dynamic_cast<A*>(FindAction(id));
    }

private:
    void RunTables(TActionStep step);

    std::unique_ptr<TMessageWindow> m_window;
    std::vector<std::function<void(TActionStep)>> m_tables;
    bool m_designing = false;
};
