#pragma once
// TThumbnailMaker: gets the thumbnails the blocks view asks for, on worker threads of
// its own (one per core at most, lowest priority) so the window never waits. Each job
// reads the shared cache first and decodes only when the cache has nothing valid; a
// file that failed is not decoded again until it changes. The newest request runs
// first, and requests for files no longer shown are dropped or cancelled. Pictures
// reach the main thread through ThumbnailReady (a queued call).
#include "uThumbnailCache.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a decoder gives back for one file.
struct TThumbnailResult {
    enum class TOutcome { Made, Undecodable, Cancelled, TimedOut };
    TOutcome Outcome = TOutcome::Undecodable;
    QImage Image;  // fits size × size, display aspect
    TThumbFacts Facts;
};
// Makes the picture of a file; runs on a worker thread and polls cancel.
using TThumbnailDecode = std::function<TThumbnailResult(const QString& file, int size, const std::atomic_bool* cancel)>;

class TThumbnailMaker : public QObject {
    Q_OBJECT
public:
    TThumbnailMaker(const TThumbnailCache& cache, TThumbnailDecode decode, QObject* parent = nullptr);
    ~TThumbnailMaker() override;

    const TThumbnailCache& Cache() const { return m_cache; }

    // The picture when it is at hand already; otherwise a null image, and a job is
    // queued (ThumbnailReady or ThumbnailFailed follows).
    QImage Request(const QString& file, int size);
    // Forgets queued jobs for other files and cancels the running ones.
    void KeepOnly(const QSet<QString>& files);
    // Drops or cancels the job of one file (its block shows another file now).
    void Forget(const QString& file);

    // Decodes started since creation (cache reads excluded).
    int Decodes() const { return m_decodes.load(); }
    // Jobs queued or running.
    int Busy() const;

signals:
    void ThumbnailReady(const QString& file, int size, const QImage& image);
    void ThumbnailFailed(const QString& file);

private:
    struct TJob {
        QString File;
        int Size = 0;
        std::shared_ptr<std::atomic_bool> Cancel;
    };
    static QString Key(const QString& file, int size) { return QString::number(size) + QLatin1Char('|') + file; }
    void RunNewest();
    void Deliver(const TJob& job, const QImage& image, bool failed);

    const TThumbnailCache m_cache;
    const TThumbnailDecode m_decode;
    mutable std::mutex m_lock;          // guards m_pending and m_running
    std::vector<TJob> m_pending;        // oldest first
    QHash<QString, TJob> m_running;     // by key
    QCache<QString, QImage> m_memory;   // main thread only
    std::atomic_int m_decodes{0};
    QThreadPool m_pool;                 // last: its threads end before the rest goes
};
