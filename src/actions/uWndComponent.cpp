/*
 * Runs the attached action tables in one of two orders, each step handing its TActionStep to every
 * table in the order they were attached. CreateDesignActions, for a component made in code, runs
 * create, init and wire with m_designing set throughout. Loaded, for a component whose actions are
 * stored, runs fetch then wire. A hidden message window lives as long as the component, and its
 * handler answers 0 here.
 */
#include "uWndComponent.h"

#include <QCoreApplication>

TOrvActionComponent::TOrvActionComponent(QObject* owner) : TCustomOrvActionList(owner)
{
    m_window = std::make_unique<TMessageWindow>([this](TMessage& m) { WndProc(m); });
}

TOrvActionComponent::~TOrvActionComponent()
{
    // The hidden window goes first, so no message reaches a half-destroyed component.
    m_window.reset();
}

void TOrvActionComponent::DeliverPostedMessages()
{
    // After the destructor's reset m_window is null, so there is nothing to deliver; otherwise
    // only events queued for the hidden window are sent.
    if (m_window)
        QCoreApplication::sendPostedEvents(m_window.get());
}

void TOrvActionComponent::CreateDesignActions()
{
    m_designing = true;
    CreateActions();
    InitActions();
    WireActions();
    m_designing = false;
}

void TOrvActionComponent::Loaded()
{
    FetchActions();
    WireActions();
}

void TOrvActionComponent::WndProc(TMessage& message)
{
    message.Result = 0;
}

void TOrvActionComponent::AddActionTable(std::function<void(TActionStep)> table)
{
    m_tables.push_back(std::move(table));
}

void TOrvActionComponent::RunTables(TActionStep step)
{
    for (const auto& table : m_tables)
        table(step);
}

void TOrvActionComponent::CreateActions()
{
    RunTables(TActionStep::Create);
}

void TOrvActionComponent::InitActions()
{
    RunTables(TActionStep::Init);
}

void TOrvActionComponent::FetchActions()
{
    RunTables(TActionStep::Fetch);
}

void TOrvActionComponent::WireActions()
{
    RunTables(TActionStep::Wire);
}
