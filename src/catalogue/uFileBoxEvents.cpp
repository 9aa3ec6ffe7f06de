// The worker's events, raised on the main thread: questions sent and waited for,
// found folders and records queued and handed over in batches.
#include "uOrvFileBox.h"

#include "platform/uMessageIds.h"
#include "uCatalogueLog.h"

#include <chrono>
#include <iterator>

namespace {

// Records the worker may run ahead of OnOpenFileFound: enough that a main thread
// slow to wake (a busy machine) rarely holds the worker up, few enough to keep the
// waiting records small.
constexpr size_t kFoundAhead = 1024;
// A quick run hands its records over in batches of this size (one wake-up of the
// main thread each, which on a busy machine may cost the worker its turn); a record
// that comes slowly, waits too long, or follows a quiet spell, goes at once.
constexpr size_t kFoundBatch = 256;
constexpr std::chrono::milliseconds kFoundSlow{5};
constexpr std::chrono::milliseconds kFoundWait{20};

} // namespace

qint64 TOrvFileBox::Send(quint32 msg, std::any record)
{
    // Records still waiting for their batch go first: events keep their order.
    FlushFilesFound();
    TMessage m;
    m.Msg = msg;
    m.Record = std::move(record);
    // Synchronous by design: the worker waits for each handler's answer.
    return SendMessage(Handle(), std::move(m));
}

void TOrvFileBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_FILEBOX_FILESFOUND:
        DeliverFilesFound();
        return;
    case WM_FILEBOX_OPENSTART:
    case WM_FILEBOX_OPENEND:
    case WM_FILEBOX_FOLDERFOUND:
    case WM_FILEBOX_TESTEXTENSION:
    case WM_FILEBOX_BEFORELISTER:
        HandleWorkerEvent(message);
        return;
    default:
        TOrvActionComponent::WndProc(message);
    }
}

void TOrvFileBox::HandleWorkerEvent(TMessage& message)
{
    message.Result = 0;
    if (m_destroying)
        return;
    const QString* text = message.RecordAs<QString>();
    const auto* rec = message.RecordAs<std::shared_ptr<TBaseSRFichier>>();
    ++m_inWorkerEvent;
    // The boundary of the worker's events: a failing handler must not take the worker
    // down with it. Its question is answered "no".
    try {
        switch (message.Msg) {
        case WM_FILEBOX_OPENSTART:
            if (OnOpenStart)
                OnOpenStart();
            break;
        case WM_FILEBOX_OPENEND:
            if (OnOpenEnd)
                OnOpenEnd();
            break;
        case WM_FILEBOX_FOLDERFOUND:
            if (OnOpenFolderFound && text)
                OnOpenFolderFound(*text);
            break;
        case WM_FILEBOX_TESTEXTENSION:
            message.Result = !OnOpenTestExtension || (text && OnOpenTestExtension(*text));
            break;
        case WM_FILEBOX_BEFORELISTER:
            message.Result = !BeforeLister || (rec && *rec && BeforeLister(rec->get()));
            break;
        }
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << "file box event handler" << Qt::hex << message.Msg << "failed:" << e.what();
        message.Result = 0;
    } catch (...) {
        qCWarning(lcCatalogue) << "file box event handler" << Qt::hex << message.Msg << "failed";
        message.Result = 0;
    }
    --m_inWorkerEvent;
}

void TOrvFileBox::RaiseOpenStart()
{
    Send(WM_FILEBOX_OPENSTART);
}

void TOrvFileBox::RaiseOpenEnd()
{
    Send(WM_FILEBOX_OPENEND);
    // Every record of the job has been handled by now (they went first): what the
    // handlers left during the job is freed here, and whatever follows on the main
    // thread, the job being over.
    std::vector<std::unique_ptr<TBaseSRFichier>> spent;
    std::lock_guard lock(m_foundLock);
    spent.swap(m_spent);
}

void TOrvFileBox::RaiseFolderFound(const QString& folder)
{
    // Nothing is asked of the handler: a round trip per folder would only hold the
    // worker up.
    TFoundRecord found;
    found.folder = folder;
    QueueFound(std::move(found));
}

void TOrvFileBox::RaiseFileFound(std::unique_ptr<TBaseSRFichier> rec, bool rowPending)
{
    TFoundRecord found;
    found.rec = std::move(rec);
    found.rowPending = rowPending;
    QueueFound(std::move(found));
}

void TOrvFileBox::QueueFound(TFoundRecord found)
{
    std::vector<std::unique_ptr<TBaseSRFichier>> spent;  // freed last, outside the lock
    std::unique_lock lock(m_foundLock);
    m_foundRoom.wait(lock, [this] { return m_found.size() < kFoundAhead || m_destroying; });
    if (m_destroying)
        return;
    spent.swap(m_spent);
    const auto at = std::chrono::steady_clock::now();
    if (m_found.empty())
        m_foundSince = at;
    m_found.push_back(std::move(found));
    const bool slow = at - m_foundLast > kFoundSlow;
    m_foundLast = at;
    if (!m_foundPosted
        && (slow || m_found.size() >= kFoundBatch || at - m_foundSince > kFoundWait
            || at - m_foundPostedAt > kFoundWait)) {
        m_foundPosted = true;
        m_foundPostedAt = at;
        PostMessage(Handle(), WM_FILEBOX_FILESFOUND);
    }
}

void TOrvFileBox::FlushFilesFound()
{
    std::lock_guard lock(m_foundLock);
    if (!m_found.empty() && !m_foundPosted) {
        m_foundPosted = true;
        PostMessage(Handle(), WM_FILEBOX_FILESFOUND);
    }
}

void TOrvFileBox::DeliverFilesFound()
{
    std::deque<TFoundRecord> found;
    {
        std::lock_guard lock(m_foundLock);
        found.swap(m_found);
        m_foundPosted = false;
    }
    m_foundRoom.notify_all();
    if (m_destroying)
        return;
    std::vector<std::unique_ptr<TBaseSRFichier>> spent;
    ++m_inWorkerEvent;
    for (TFoundRecord& f : found) {
        if (!f.rec) {
            try {
                if (OnOpenFolderFound && !m_destroying)
                    OnOpenFolderFound(f.folder);
            } catch (const std::exception& e) {
                qCWarning(lcCatalogue) << "OnOpenFolderFound failed for" << f.folder << ":" << e.what();
            } catch (...) {
                qCWarning(lcCatalogue) << "OnOpenFolderFound failed for" << f.folder;
            }
            continue;
        }
        try {
            if (OnOpenFileFound && !m_destroying) {
                // The handler gets the whole record, as stored by the listing.
                if (f.rowPending)
                    f.rec->LoadByNumero();
                OnOpenFileFound(f.rec.get());
            }
        } catch (const std::exception& e) {
            // A failing handler must not stop the others.
            qCWarning(lcCatalogue) << "OnOpenFileFound failed for" << f.rec->Caption << ":" << e.what();
        } catch (...) {
            qCWarning(lcCatalogue) << "OnOpenFileFound failed for" << f.rec->Caption;
        }
        // During a job the worker frees it; after, it is freed here at once.
        if (m_worker && m_worker->Busy)
            spent.push_back(std::move(f.rec));
        else
            f.rec.reset();
    }
    --m_inWorkerEvent;
    if (!spent.empty()) {
        std::lock_guard lock(m_foundLock);
        std::move(spent.begin(), spent.end(), std::back_inserter(m_spent));
    }
}

bool TOrvFileBox::RaiseTestExtension(const QString& lowerExt)
{
    return Send(WM_FILEBOX_TESTEXTENSION, lowerExt) != 0;
}

bool TOrvFileBox::RaiseBeforeLister(const TBaseSRFichier* rec)
{
    // The handler sees a copy of what is known before listing (path, date, table),
    // never the worker's own record.
    return Send(WM_FILEBOX_BEFORELISTER, std::make_shared<TBaseSRFichier>(*rec)) != 0;
}

void TOrvFileBox::RaiseListCountChange()
{
    if (OnListCountChange)
        OnListCountChange();
}
