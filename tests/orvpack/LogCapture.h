/*
 * Installs, for as long as a TLogCapture lives, a Qt message handler that stores the warnings
 * whose category name equals the given one, then passes every message on to the handler it
 * replaced; the destructor restores that handler. One static pointer holds the active capture, so
 * a newer capture takes over, and destroying any capture leaves none active.
 */
#pragma once
// Collects the warnings of one log category while it lives.
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace orvtest {

class TLogCapture {
public:
    explicit TLogCapture(const char* category) : m_category(category)
    {
        Current() = this;
        m_previous = qInstallMessageHandler(&TLogCapture::Handler);
    }
    ~TLogCapture()
    {
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    QStringList Warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }

private:
    static TLogCapture*& Current()
    {
        static TLogCapture* c = nullptr;
        return c;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
    {
        TLogCapture* self = Current();
        if (self && type == QtWarningMsg && ctx.category && qstrcmp(ctx.category, self->m_category) == 0) {
            QMutexLocker lock(&self->m_mutex);
            self->m_warnings << msg;
        }
        if (self && self->m_previous)
            self->m_previous(type, ctx, msg);
    }

    // Kept by pointer, not copied, so the category text must outlive the capture.
    const char* m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

} // namespace orvtest
