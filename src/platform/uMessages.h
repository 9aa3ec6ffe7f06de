#pragma once
// Stand-in for the hidden message window of the action components.
//
// A TMessageWindow is a QObject living on the main thread. Any thread may post a
// message to it through its handle; the record is copied into the event, so the
// sender's storage can be reused at once. Handles stay valid to use after the window
// is gone: posting to a dead handle is simply dropped. Message numbers: uMessageIds.h.
#include "uMessageIds.h"

#include <QObject>
#include <any>
#include <functional>

using HWND = quintptr;

struct TMessage {
    quint32 Msg = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    // A copy of the record the message carries, of the type its number names in
    // uMessageIds.h; empty when it carries none.
    std::any Record;
    qint64 Result = 0;

    // The record when it has type T, else null (a stray or malformed message).
    template <class T>
    const T* RecordAs() const
    {
        return std::any_cast<T>(&Record);
    }
};

class TMessageWindow : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(TMessage&)>;
    explicit TMessageWindow(Handler handler, QObject* parent = nullptr);
    ~TMessageWindow() override;

    HWND Handle() const { return m_handle; }

protected:
    bool event(QEvent* e) override;

private:
    friend qint64 SendMessage(HWND, TMessage);
    Handler m_handler;
    HWND m_handle = 0;
};

// Posts a copy of the message; returns false when the handle names no live window.
bool PostMessage(HWND wnd, const TMessage& msg);
bool PostMessage(HWND wnd, quint32 msg, qint64 wParam = 0, qint64 lParam = 0, std::any record = {});

// Delivers the message and waits for its handler; only for the waits the design asks
// for (a worker that needs the main thread's answer before it goes on). From the main thread the handler
// runs at once; from another thread the call blocks until the main thread ran it.
// Returns the handler's Result, or 0 when the window is gone.
qint64 SendMessage(HWND wnd, TMessage msg);
