/*
 * Delivers messages by handle to TMessageWindow objects across threads. Each window enters itself
 * in one process-wide table under a fresh handle, and PostMessage and SendMessage look the handle
 * up under the table's mutex before queuing a custom Qt event that carries a copy of the message.
 * A send from another thread also puts a semaphore and a result slot in the event and blocks on
 * the semaphore. TMessageWindow::event runs the handler on the window's thread and writes the
 * handler's Result back through that slot.
 */
#include "uMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

namespace {

// Registered once, during static initialization, so every TMessageEvent uses the same event type
// number, distinct from Qt's own types.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Function-local statics are built on first use, so the lock and the table exist before any
// window's constructor needs them, whatever the order of static initialization.
QMutex& tableLock()
{
    static QMutex m;
    return m;
}

QHash<HWND, TMessageWindow*>& table()
{
    static QHash<HWND, TMessageWindow*> t;
    return t;
}

// Called only with tableLock held. Handles start at 0x1004 and grow by 4, so 0 is never issued and
// a handle is not reused while the process runs.
HWND nextHandle()
{
    static HWND next = 0x1000;
    return next += 4;
}

} // namespace

class TMessageEvent : public QEvent {
public:
    // done and result point into the blocked sender's stack frame; they stay valid because the
    // sender waits in acquire until this event's destructor releases it.
    explicit TMessageEvent(const TMessage& m, QSemaphore* done = nullptr, qint64* result = nullptr)
        : QEvent(kMessageEvent), msg(m), m_done(done), m_result(result) {}
    // Released however the event ends (handled, or dropped with its window), so a
    // blocked sender never waits forever.
    ~TMessageEvent() override
    {
        if (m_done)
            m_done->release();
    }
    TMessage msg;
    void setResult(qint64 r)
    {
        if (m_result)
            *m_result = r;
    }

private:
    QSemaphore* m_done;
    qint64* m_result;
};

TMessageWindow::TMessageWindow(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    QMutexLocker lock(&tableLock());
    m_handle = nextHandle();
    table().insert(m_handle, this);
}

// Once the handle is out of the table, PostMessage returns false and SendMessage returns 0 for it.
TMessageWindow::~TMessageWindow()
{
    QMutexLocker lock(&tableLock());
    table().remove(m_handle);
}

bool TMessageWindow::event(QEvent* e)
{
    if (e->type() == kMessageEvent) {
        auto* me = static_cast<TMessageEvent*>(e);
        if (m_handler)
            m_handler(me->msg);
        // The result is stored before Qt deletes the event; the deletion releases the semaphore,
        // so the sender reads its result only after the handler has finished.
        me->setResult(me->msg.Result);
        return true;
    }
    return QObject::event(e);
}

bool PostMessage(HWND wnd, const TMessage& msg)
{
    // The lock keeps the window alive until the event is queued; Qt drops queued
    // events of a window destroyed afterwards.
    QMutexLocker lock(&tableLock());
    TMessageWindow* w = table().value(wnd, nullptr);
    if (!w)
        return false;
    QCoreApplication::postEvent(w, new TMessageEvent(msg));
    return true;
}

bool PostMessage(HWND wnd, quint32 msg, qint64 wParam, qint64 lParam, std::any record)
{
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    m.Record = std::move(record);
    return PostMessage(wnd, m);
}

// msg is taken by value, so the handler edits this copy and its Result is what the call returns.
qint64 SendMessage(HWND wnd, TMessage msg)
{
    TMessageWindow* w = nullptr;
    {
        QMutexLocker lock(&tableLock());
        w = table().value(wnd, nullptr);
        if (!w)
            return 0;
        if (QThread::currentThread() != w->thread()) {
            QSemaphore done;
            qint64 result = 0;
            QCoreApplication::postEvent(w, new TMessageEvent(msg, &done, &result));
            // The lock is released before waiting, so other threads can post to, send to or
            // destroy windows while this sender blocks.
            lock.unlock();
            done.acquire();
            return result;
        }
    }
    // Same thread: the window cannot vanish under us, call the handler directly.
    if (w->m_handler)
        w->m_handler(msg);
    return msg.Result;
}
