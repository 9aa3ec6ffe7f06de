/*
 * Runs thumbnail jobs on its own thread pool. Request answers from the in-memory cache, or queues
 * a job and starts one pool task. RunNewest takes the newest queued job, consults the disk cache,
 * decodes when needed and posts the result back to the maker's thread, where Deliver fills the
 * memory cache and emits ThumbnailReady or ThumbnailFailed. m_lock guards the pending list and
 * running table shared by callers and workers. Each job's shared cancel flag lets KeepOnly and
 * Forget stop a decode and suppress its delivery.
 */
#include "uThumbnailMaker.h"

#include "uCatalogueLog.h"

#include <QMimeDatabase>
#include <QThread>

// The memory cache holds at most 600 images, each inserted at the default cost of one.
TThumbnailMaker::TThumbnailMaker(const TThumbnailCache& cache, TThumbnailDecode decode, QObject* parent)
    : QObject(parent), m_cache(cache), m_decode(std::move(decode)), m_memory(600)
{
    // At least one worker, even if the core count comes back below one.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    m_pool.setThreadPriority(QThread::LowestPriority);
}

TThumbnailMaker::~TThumbnailMaker()
{
    // Drops every queued job and cancels running ones, then waits, so no worker touches the maker
    // after it is gone. Pool tasks still to start find the list empty and return.
    KeepOnly({});
    m_pool.waitForDone();
}

int TThumbnailMaker::Busy() const
{
    std::lock_guard lock(m_lock);
    return int(m_pending.size()) + int(m_running.size());
}

QImage TThumbnailMaker::Request(const QString& file, int size)
{
    const QString key = Key(file, size);
    // A memory hit needs no lock: m_memory is only touched on the main thread.
    if (const QImage* img = m_memory.object(key))
        return *img;
    {
        std::lock_guard lock(m_lock);
        // A running job already covers this key; its result arrives by signal.
        if (m_running.contains(key))
            return QImage();
        // A request made again moves to the front of the line.
        auto same = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const TJob& j) { return j.File == file && j.Size == size; });
        // A repeated request moves to the back, which RunNewest takes first. No new pool task is
        // started, since one was started when the job was first queued.
        if (same != m_pending.end()) {
            TJob job = *same;
            m_pending.erase(same);
            m_pending.push_back(job);
            return QImage();
        }
        m_pending.push_back({file, size, std::make_shared<std::atomic_bool>(false)});
    }
    // One task per queued job, but a task is not tied to its job: each takes the newest job left,
    // and one that finds the list empty returns.
    m_pool.start([this] { RunNewest(); });
    return QImage();
}

void TThumbnailMaker::KeepOnly(const QSet<QString>& files)
{
    std::lock_guard lock(m_lock);
    // An empty set drops and cancels everything.
    std::erase_if(m_pending, [&](const TJob& j) { return !files.contains(j.File); });
    for (const TJob& j : std::as_const(m_running))
        if (!files.contains(j.File))
            j.Cancel->store(true);
}

void TThumbnailMaker::Forget(const QString& file)
{
    std::lock_guard lock(m_lock);
    // Matches on the file only, so jobs of every size for it go.
    std::erase_if(m_pending, [&](const TJob& j) { return j.File == file; });
    for (const TJob& j : std::as_const(m_running))
        if (j.File == file)
            j.Cancel->store(true);
}

// One pool task per request, each taking the newest job left when it starts.
void TThumbnailMaker::RunNewest()
{
    TJob job;
    {
        std::lock_guard lock(m_lock);
        if (m_pending.empty())
            return;
        job = m_pending.back();
        m_pending.pop_back();
        // Registered as running under its key so Request will not queue it again.
        m_running.insert(Key(job.File, job.Size), job);
    }
    QImage image;
    bool failed = false;
    try {
        switch (m_cache.Find(job.File, job.Size, &image)) {
        case TThumbnailCache::TLookup::Found:
            break;
        case TThumbnailCache::TLookup::Failed:
        case TThumbnailCache::TLookup::Refused:
            failed = true;
            break;
        case TThumbnailCache::TLookup::Missing: {
            // Counted when the decode starts, whatever its outcome.
            ++m_decodes;
            TThumbnailResult r = m_decode(job.File, job.Size, job.Cancel.get());
            // Cancelled or TimedOut results are neither stored nor failed. Nothing is delivered,
            // and a later request tries again.
            if (r.Outcome == TThumbnailResult::TOutcome::Made && !r.Image.isNull()) {
                // The MIME type comes from QMimeDatabase and replaces whatever the decoder set.
                r.Facts.MimeType = QMimeDatabase().mimeTypeForFile(job.File).name();
                m_cache.Store(job.File, job.Size, r.Image, r.Facts);
                image = r.Image;
            } else if (r.Outcome == TThumbnailResult::TOutcome::Undecodable) {
                // From now on, Find answers Failed for this file until it changes.
                m_cache.StoreFailure(job.File);
                failed = true;
            }
            break;
        }
        }
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << "thumbnail of" << job.File << "failed:" << e.what();
        failed = true;
    }
    {
        std::lock_guard lock(m_lock);
        m_running.remove(Key(job.File, job.Size));
    }
    // A cancelled job delivers nothing, as does a job with neither picture nor failure. The queued
    // call runs Deliver on the maker's thread.
    if (!job.Cancel->load() && (failed || !image.isNull()))
        QMetaObject::invokeMethod(this, [this, job, image, failed] { Deliver(job, image, failed); }, Qt::QueuedConnection);
}

void TThumbnailMaker::Deliver(const TJob& job, const QImage& image, bool failed)
{
    if (failed) {
        // Failures are not kept in memory: a later Request queues a job that the disk fail entry
        // answers.
        emit ThumbnailFailed(job.File);
        return;
    }
    // Stored before the signal, so a block that calls Request while handling it finds the picture;
    // QCache owns the copy.
    m_memory.insert(Key(job.File, job.Size), new QImage(image));
    emit ThumbnailReady(job.File, job.Size, image);
}
