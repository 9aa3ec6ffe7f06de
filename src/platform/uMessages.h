#pragma once
// Stand-in for the hidden message window of the action components.
//
// A TMessageWindow is a QObject living on the main thread. Any thread may post a
// message to it through its handle; the record is copied into the event, so the
// sender's storage can be reused at once. Handles stay valid to use after the window
// is gone: posting to a dead handle is simply dropped.
#include <QByteArray>
#include <QObject>
#include <functional>

using HWND = quintptr;

struct TMessage {
    quint32 Msg = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QByteArray Data;  // copy of the record the parameters pointed to
    qint64 Result = 0;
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
bool PostMessage(HWND wnd, quint32 msg, qint64 wParam = 0, qint64 lParam = 0,
                 const QByteArray& data = {});

// Delivers the message and waits for its handler. From the main thread the handler
// runs at once; from another thread the call blocks until the main thread ran it.
// Returns the handler's Result, or 0 when the window is gone.
qint64 SendMessage(HWND wnd, TMessage msg);
