#pragma once
// TFramePreview: small pictures of a file at chosen times, for the preview over the
// position track. A thread of its own keeps a headless decode-only chain open on the
// file and seeks it to the key frame nearest the time asked; only the newest request
// is served (the mouse has moved on from the others). Recent pictures are kept per
// file, so going back over the track costs nothing. No widget here.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TFramePreview : public QObject {
    Q_OBJECT
public:
    explicit TFramePreview(QSize box = QSize(160, 90), QObject* parent = nullptr);
    ~TFramePreview() override;

    // The file previews come from; an empty name closes the chain.
    void SetFile(const QString& file);
    QString File() const { return m_file; }
    // Asks for the picture at time (ms). A picture at hand is delivered at once.
    void Request(qint64 ms);

    // Requests are grouped by this step: one picture stands for a whole step.
    static constexpr qint64 StepMs = 500;

signals:
    // On the main thread: the picture for the request made at ms.
    void PreviewReady(const QString& file, qint64 ms, const QImage& image);

private:
    void Loop();
    void Deliver(const QString& file, qint64 ms, const QImage& image);

    const QSize m_box;
    QString m_file;                   // main thread
    QCache<qint64, QImage> m_recent;  // main thread, this file's pictures by step

    std::mutex m_lock;  // guards what follows
    std::condition_variable m_wake;
    QString m_wantedFile;
    qint64 m_wantedMs = -1;
    bool m_quit = false;
    std::thread m_thread;  // last: started once the rest is built
};
