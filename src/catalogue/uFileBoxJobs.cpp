// The file box's jobs: started, stopped and waited for on the main thread, run by
// the TThreadOpen worker.
#include "uOrvFileBox.h"

#include "uCleanPath.h"
#include "uExif.h"
#include "uPastedFiles.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

QString Absolute(const QString& path)
{
    return CleanAbsolutePath(path);
}

// A path to scan as it is named: a folder given as "dir/" is scanned as "dir".
QString ScanPath(const QString& path)
{
    QString p = CleanAbsolutePath(path);
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

TListJob TOrvFileBox::MakeJob(TJobKind kind, const QStringList& texts) const
{
    TListJob job;
    job.Kind = kind;
    job.Texts = texts;
    job.Db = m_db;
    job.TableName = m_table;
    job.NewItem = m_itemFactory;
    job.IncludeZip = IncludeZip;
    job.UnzipFolder = UnzipFolder;
    job.ZipExtractor = ZipExtractor;
    job.TestExtension = static_cast<bool>(OnOpenTestExtension);
    job.BeforeLister = static_cast<bool>(BeforeLister);
    job.ExifTool = ExifToolPath();
    job.ExifTimeLimit = ExifTimeLimit();
    return job;
}

void TOrvFileBox::StartJob(TJobKind kind, const QStringList& texts)
{
    m_lastSource.emplace(kind, texts);
    if (m_inWorkerEvent > 0) {
        // Asked from a handler of the running job, which waits for us: the new job is
        // queued and starts once this one has ended.
        m_worker->RequestAbort();
        m_worker->Post(MakeJob(kind, texts));
        return;
    }
    Stop();
    m_worker->Post(MakeJob(kind, texts));
}

void TOrvFileBox::OpenFiles(const QStringList& paths)
{
    QStringList abs;
    for (const QString& p : paths)
        if (!p.isEmpty())
            abs << ScanPath(p);
    StartJob(jkFiles, abs);
}

void TOrvFileBox::OpenFolder(const QString& folder)
{
    // An empty folder would mean the root of the disk.
    if (folder.isEmpty())
        return;
    StartJob(jkFolder, {Absolute(folder)});
}

void TOrvFileBox::OpenPlayList(const QString& file)
{
    if (file.isEmpty())
        return;
    StartJob(jkPlayList, {Absolute(file)});
}

void TOrvFileBox::OpenAll()
{
    StartJob(jkAllDrives, Drives ? Drives() : QStringList());
}

void TOrvFileBox::PasteFiles()
{
    // The clipboard belongs to the main thread: read it here, scan on the worker.
    QStringList paths;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QString& p : PastedFilePaths(QGuiApplication::clipboard()->mimeData()))
            paths << ScanPath(p);
    }
    if (paths.isEmpty()) {
        // Nothing to list: the running job goes on, and the user learns why.
        Status(QStringLiteral("Rien à coller : le presse-papiers ne contient aucun fichier"));
        return;
    }
    StartJob(jkPaste, paths);
}

void TOrvFileBox::OpenPreferredFolder()
{
    if (PreferredFolder.isEmpty())
        Status(QStringLiteral("Aucun dossier préféré : choisissez-le dans les options, onglet Dossiers"));
    else if (!QFileInfo(PreferredFolder).isDir())
        Status(QStringLiteral("Dossier préféré introuvable : ") + PreferredFolder);
    else
        OpenFolder(PreferredFolder);
}

void TOrvFileBox::OpenPreferredPlayList()
{
    if (PreferredPlayList.isEmpty())
        Status(QStringLiteral("Aucune playlist préférée : choisissez-la avec Shift+CTRL+L"));
    else if (!QFileInfo(PreferredPlayList).isFile())
        Status(QStringLiteral("Playlist préférée introuvable : ") + PreferredPlayList);
    else
        OpenPlayList(PreferredPlayList);
}

void TOrvFileBox::Status(const QString& text)
{
    if (OnStatusText)
        OnStatusText(text);
}

void TOrvFileBox::PastePaths(const QStringList& paths)
{
    QStringList abs;
    for (const QString& p : paths)
        if (!p.isEmpty())
            abs << Absolute(p);
    StartJob(jkPaste, abs);
}

bool TOrvFileBox::ListAgain()
{
    if (!m_lastSource)
        return false;
    const auto [kind, texts] = *m_lastSource;
    StartJob(kind, texts);
    return true;
}

void TOrvFileBox::Stop()
{
    m_worker->RequestAbort();
    if (m_inWorkerEvent > 0)
        return;  // the job that called this handler ends once the handler returns
    m_worker->CancelPending();
    WaitForIdle(INT_MAX);
}

bool TOrvFileBox::Busy() const
{
    return m_worker->Busy;
}

bool TOrvFileBox::WaitForIdle(int ms)
{
    // Synchronous by design: the main thread keeps handling its events while it waits
    // (the worker's, which it is waiting on, among them); the end of a job ends the wait.
    QElapsedTimer clock;
    clock.start();
    while (!m_worker->Idle()) {
        const qint64 left = static_cast<qint64>(ms) - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_worker.get(), &TThreadOpen::JobEnded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        timer.start(static_cast<int>(std::min<qint64>(left, 1000)));
        if (!m_worker->Idle())
            loop.exec();
    }
    // What the job posted last is delivered before the wait ends; the rest of the
    // thread's queue keeps its turn.
    DeliverPostedMessages();
    return true;
}

int TOrvFileBox::SeenCount() const
{
    return m_worker->Count;
}

int TOrvFileBox::ListedCount() const
{
    return m_worker->Listed;
}

QString TOrvFileBox::CurrentFolder() const
{
    return m_worker->CurrentFolder();
}

bool TOrvFileBox::AbortRequested() const
{
    return m_worker->Abort;
}
