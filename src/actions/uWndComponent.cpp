#include "uWndComponent.h"

TOrvActionComponent::TOrvActionComponent(QObject* owner) : TCustomOrvActionList(owner)
{
    m_window = std::make_unique<TMessageWindow>([this](TMessage& m) { WndProc(m); });
}

TOrvActionComponent::~TOrvActionComponent()
{
    // The hidden window goes first, so no message reaches a half-destroyed component.
    m_window.reset();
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
