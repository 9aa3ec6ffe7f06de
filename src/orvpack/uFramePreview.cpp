/*
 * Produces key-frame thumbnails of a media file on a worker thread for the times a caller asks
 * about. The object's own thread keeps the current file and a cache of recent images keyed by time
 * step. Request answers from that cache, or else posts the newest wanted time under a mutex and
 * wakes the worker. The worker keeps one decode chain per file, serves only the latest request,
 * and queues each result back to Deliver, which caches and emits it if the file is still current.
 */
#include "uFramePreview.h"

#include "uDecodeChain.h"
#include "uOrvPackLog.h"

TFramePreview::TFramePreview(QSize box, QObject* parent) : QObject(parent), m_box(box), m_recent(64)
{
    // The worker starts at once and sleeps until a request arrives; the destructor stops it by
    // setting m_quit and joining.
    m_thread = std::thread([this] { Loop(); });
}

TFramePreview::~TFramePreview()
{
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TFramePreview::SetFile(const QString& file)
{
    if (file == m_file)
        return;
    m_file = file;
    m_recent.clear();
    std::lock_guard lock(m_lock);
    m_wantedFile = file;
    // A time of -1 keeps the worker asleep until Request names a time for the new file.
    m_wantedMs = -1;
}

void TFramePreview::Request(qint64 ms)
{
    if (m_file.isEmpty())
        return;
    // Negative times are clamped to 0, and all times within one StepMs step share a cache entry.
    const qint64 step = std::max<qint64>(0, ms) / StepMs;
    if (const QImage* img = m_recent.object(step)) {
        emit PreviewReady(m_file, ms, *img);
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_wantedFile = m_file;
        m_wantedMs = ms;  // replaces a request not yet served
    }
    m_wake.notify_one();
}

void TFramePreview::Loop()
{
    std::unique_ptr<TDecodeChain> chain;
    QString chainFile;
    for (;;) {
        QString file;
        qint64 ms = -1;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || m_wantedMs >= 0; });
            if (m_quit)
                return;
            file = m_wantedFile;
            // Taking the time and resetting it to -1 means requests replaced before the worker
            // woke are never served.
            ms = std::exchange(m_wantedMs, -1);
        }
        if (file != chainFile) {
            chain.reset();
            chainFile = file;
            QString error;
            chain = TDecodeChain::Open(file, m_box, nullptr, nullptr, &error);
            if (!chain)
                qCDebug(lcOrvPack) << "no preview for" << file << error;
        }
        if (!chain)
            continue;
        // Milliseconds times 1000000 give nanoseconds.
        const QImage img = chain->KeyFrameAt(ms * 1000000, nullptr);
        if (!img.isNull())
            QMetaObject::invokeMethod(this, [this, file, ms, img] { Deliver(file, ms, img); }, Qt::QueuedConnection);
    }
}

void TFramePreview::Deliver(const QString& file, qint64 ms, const QImage& image)
{
    // A result for a file replaced in the meantime is discarded.
    if (file != m_file)
        return;
    m_recent.insert(ms / StepMs, new QImage(image));
    emit PreviewReady(file, ms, image);
}
