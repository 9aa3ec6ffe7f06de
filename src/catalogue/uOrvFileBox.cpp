#include "uOrvFileBox.h"

#include "actions/uActionTable.h"

#include "platform/uFileSystem.h"
#include "uBaseVideoFichiers.h"
#include "uCatalogueLog.h"
#include "uCleanPath.h"
#include "uExif.h"
#include "uListStatements.h"
#include "uPastedFiles.h"
#include "uThreadOpen.h"
#include "uVideoFichiers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <climits>
#include <iterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <sqlite3.h>
#include <sys/stat.h>

#ifdef QT_DBUS_LIB
#include <QDBusConnection>
#include <QDBusMessage>
#endif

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

const char* const kTextFilter = "Fichiers texte (*.txt)|*.txt";
const char* const kChooseFolder = "Sélectionnez un dossier";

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

// ---- Dialogs ---------------------------------------------------------------------

QString DialogFilterToQt(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1];
        // "Name (*.x)" already shows its patterns; Qt reads them from the parentheses.
        QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
        // "*.*" means every file, as it does on Windows; Qt would want a dot in the name.
        if (list.contains(QStringLiteral("*.*")) && !list.contains(QStringLiteral("*")))
            list << QStringLiteral("*");
        QString name = parts[i];
        const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && name.endsWith(u')'))
            name.truncate(open);
        out << name + QStringLiteral(" (") + list.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

bool TQtFileBoxDialogs::OpenFiles(const QString& title, const QString& filter, const QString& initialDir,
                                  QStringList& files)
{
    const QString qtFilter = DialogFilterToQt(filter);
    files = QFileDialog::getOpenFileNames(nullptr, title, initialDir, qtFilter);
    return !files.isEmpty();
}

bool TQtFileBoxDialogs::OpenFile(const QString& title, const QString& filter, const QString& initialDir, QString& file)
{
    file = QFileDialog::getOpenFileName(nullptr, title, initialDir, DialogFilterToQt(filter));
    return !file.isEmpty();
}

bool TQtFileBoxDialogs::SaveFile(const QString& title, const QString& filter, const QString& initialDir, QString& file)
{
    file = QFileDialog::getSaveFileName(nullptr, title, initialDir, DialogFilterToQt(filter));
    return !file.isEmpty();
}

bool TQtFileBoxDialogs::ChooseFolder(const QString& title, const QString& initialDir, QString& folder)
{
    folder = QFileDialog::getExistingDirectory(nullptr, title, initialDir);
    return !folder.isEmpty();
}

bool TQtFileBoxDialogs::Confirm(const QString& text)
{
    return QMessageBox::question(nullptr, QCoreApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void ShowItemInFileManager(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
#ifdef QT_DBUS_LIB
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
#endif
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// ---- File box --------------------------------------------------------------------

TOrvFileBox::TOrvFileBox(QObject* owner)
    : TOrvActionComponent(owner),
      ShowItem(ShowItemInFileManager),
      Drives([] { return fsys::LocalMountPoints(); }),
      m_itemFactory([] { return std::make_unique<TVideoFichier>(); })
{
    ActionTable().AttachTo(*this);
    m_worker = std::make_unique<TThreadOpen>(this);
    m_worker->start();
}

TOrvFileBox::~TOrvFileBox()
{
    // Events still on their way are dropped: their handlers may belong to a window
    // that is going away too.
    {
        std::lock_guard lock(m_foundLock);
        m_destroying = true;
    }
    m_foundRoom.notify_all();
    m_worker->Terminate();
    // Synchronous by design: a worker blocked in an event it sent needs this thread
    // to take that event (and drop it) before it can end.
    while (!m_worker->wait(5))
        QCoreApplication::processEvents();
    m_worker.reset();
}

void TOrvFileBox::SetInitialDir(const QString& dir)
{
    m_initialDir = dir;
    if (!m_initialDir.isEmpty() && !m_initialDir.endsWith(u'/'))
        m_initialDir += u'/';
}

TFileBoxDialogs* TOrvFileBox::Dialogs()
{
    if (m_dialogs)
        return m_dialogs;
    if (!m_qtDialogs)
        m_qtDialogs = std::make_unique<TQtFileBoxDialogs>();
    return m_qtDialogs.get();
}

void TOrvFileBox::SetConnection(sqlite3* db)
{
    Stop();
    m_db = db;
    BindView();
}

void TOrvFileBox::SetTableName(const QString& name)
{
    m_table = name;
    BindView();
}

void TOrvFileBox::SetItemClass(TItemFactory factory)
{
    if (factory)
        m_itemFactory = std::move(factory);
}

std::unique_ptr<TBaseSRFichier> TOrvFileBox::NewItem() const
{
    return m_itemFactory();
}

void TOrvFileBox::SetBlocsView(TBlocsView* view)
{
    m_view = view;
    if (m_view)
        m_view->SetOnDropFiles([this](QStringList& files, bool& continueDrop) { DropFiles(files, continueDrop); });
    BindView();
}

bool TOrvFileBox::SetSortText(const QString& text)
{
    const std::unique_ptr<TBaseSRFichier> item = NewItem();
    if (!item->Table)
        return false;
    const QString safe = SafeOrderText(text, item->Table->Columns);
    if (safe.isEmpty())
        return false;
    m_sort = safe;
    BindView();
    return true;
}

bool TOrvFileBox::Filtering() const
{
    return caFiltrer && caFiltrer->Checked();
}

QString TOrvFileBox::ListCondition() const
{
    return Filtering() ? QStringLiteral("Listed=1 and wideupper(Caption) LIKE ?") : QStringLiteral("Listed=1");
}

// The bound text of the filter condition, as the list by caption builds it.
static QString CaptionPattern(const QString& text)
{
    return (u'%' + text.toUpper() + u'%').toUpper();
}

void TOrvFileBox::BindView()
{
    m_source.Close();
    m_source.SetQuery(m_db, m_table, m_sort, ListCondition());
    m_source.Params = Filtering() ? QStringList{CaptionPattern(m_filterText)} : QStringList();
    if (m_view)
        m_view->SetSource(&m_source);
}

QStringList DefaultVideoExtensions()
{
    return {QStringLiteral(".mp4"), QStringLiteral(".m4v"), QStringLiteral(".mov"),  QStringLiteral(".mkv"),
            QStringLiteral(".webm"), QStringLiteral(".avi"), QStringLiteral(".mts"), QStringLiteral(".m2ts"),
            QStringLiteral(".ts"),  QStringLiteral(".mpg"), QStringLiteral(".mpeg"), QStringLiteral(".vob"),
            QStringLiteral(".dv"),  QStringLiteral(".3gp"), QStringLiteral(".flv"),  QStringLiteral(".wmv"),
            QStringLiteral(".ogv"), QStringLiteral(".lrf")};
}

// ---- Jobs ------------------------------------------------------------------------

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

// ---- Listing -------------------------------------------------------------------

std::unique_ptr<TBaseSRFichier> TOrvFileBox::CreateRecord(const TItemFactory& newItem, const QString& path,
                                                          const struct stat* known)
{
    if (!newItem)
        return nullptr;
    std::unique_ptr<TBaseSRFichier> rec = newItem();
    if (!rec)
        return nullptr;
    if (known) {
        rec->Caption = path;
        rec->FileModifyDate = MSecsToOle(static_cast<qint64>(known->st_mtim.tv_sec) * 1000 + known->st_mtim.tv_nsec / 1000000);
        return rec;
    }
    fsys::TFileEntry entry;
    if (fsys::StatEntry(path, entry)) {
        rec->Caption = CleanAbsolutePath(path);
        rec->FileModifyDate = entry.modify;
    }
    return rec;
}

bool TOrvFileBox::ListRecord(TBaseSRFichier* rec, TExifRunner* exif, bool askBeforeLister,
                             const std::atomic_bool* abort, TListStatements* statements, bool* rowPending)
{
    if (askBeforeLister && !RaiseBeforeLister(rec))
        return false;
    sqlite3* const db = rec->Table ? rec->Table->Db() : nullptr;
    if (statements && statements->Db() != db)
        statements = nullptr;
    // With the job's statements only the row's number and date are needed to
    // decide; the whole row is read when the file changed.
    const bool light = statements && rowPending;
    if (light) {
        // The common case of a relisting, an unchanged file of a folder being
        // listed, takes one statement; anything else goes the long way below.
        const TDateTime now = NowOle();
        switch (statements->RefreshUnchanged(rec, rec->FileModifyDate, now)) {
        case TListStatements::TRefresh::Read:
            *rowPending = false;
            rec->Listed = true;
            return true;
        case TListStatements::TRefresh::Marked:  // the item holds its number and new date
            *rowPending = true;
            rec->Listed = true;
            return true;
        case TListStatements::TRefresh::None:
            break;
        }
    }
    auto* video = dynamic_cast<TBaseVideoFichier*>(rec);
    if (video)
        video->ExifRunner = exif;
    const QString path = rec->Caption;
    const TDateTime fileTime = rec->FileModifyDate;
    bool write = true;
    TDateTime stored = 0;
    bool loaded = false;
    bool wasListed = false;  // the stored Listed is exactly 1
    const bool found = light ? statements->Locate(rec, &stored, &wasListed) : rec->FindByCaption();
    if (found) {
        if (!light)
            stored = rec->DateModify;
        // The stored row tells when it was last written: re-read only a newer file.
        if (stored < fileTime) {
            if (light)
                rec->LoadByNumero();
            rec->Listed = true;
            FlushFilesFound();  // reading the file takes a while: show what came before
            rec->FillFromPath(path);
            // A fill cut short by an abort is not stored; the next listing redoes it.
            write = !(abort && *abort);
            if (write)
                rec->Update();
        } else {
            // Unchanged: rewriting the row as loaded would only change these two.
            const TDateTime now = NowOle();
            if (light) {
                statements->Touch(rec->Numero, now, wasListed);
                // The handler gets the row as stored: read here with the job's
                // statement, not on the main thread with one prepared per record.
                loaded = statements->Load(rec);
                if (!loaded) {
                    rec->Listed = true;
                    rec->DateModify = now;
                }
            } else {
                rec->Listed = true;
                rec->DateModify = now;
                TListStatements(db, rec->Table->Name).Touch(rec->Numero, rec->DateModify);
            }
        }
    } else {
        FlushFilesFound();
        rec->FillFromPath(path);
        write = !(abort && *abort);
        rec->Listed = true;
        if (write)
            rec->Insert();
    }
    if (video)
        video->ExifRunner = nullptr;
    if (rowPending)
        *rowPending = light && found && stored >= fileTime && !loaded;
    return write;
}

bool TOrvFileBox::ListFileNow(const QString& path)
{
    std::unique_ptr<TBaseSRFichier> rec = CreateRecord(m_itemFactory, Absolute(path));
    if (!rec || rec->Caption.isEmpty() || !ListRecord(rec.get(), nullptr, static_cast<bool>(BeforeLister)))
        return false;
    RaiseListCountChange();
    return true;
}

// ---- Events --------------------------------------------------------------------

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

// ---- Direct operations -----------------------------------------------------------

void TOrvFileBox::Exec(const QString& sql, const QStringList& params)
{
    TStmt stmt = PrepareStmt(m_db, sql);
    if (!stmt || stmt.BindTexts(params) != SQLITE_OK)
        return;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        qCWarning(lcCatalogue) << sql << "failed:" << SqlErrorText(m_db);
}

void TOrvFileBox::ClearList()
{
    Exec(QStringLiteral("UPDATE ") + m_table + QStringLiteral("  SET Listed=0 WHERE   Listed=1"));
    m_lastSource.reset();  // an emptied list has no source to list again
    if (m_view)
        m_view->ClearSelection();
    RaiseListCountChange();
}

void TOrvFileBox::ClearSelected()
{
    TStmt stmt = PrepareStmt(m_db, QStringLiteral("UPDATE ") + m_table + QStringLiteral("  SET Listed=0 WHERE   numero=?"));
    if (stmt && m_view) {
        const TintegerList& sel = m_view->Selection();
        for (int i = 0; i < sel.Count(); ++i) {
            stmt.BindInt64(1, sel[i]);
            StepDone(m_db, stmt, "unlisting a selected record");
            stmt.Reset();
        }
    }
    stmt.reset();
    if (m_view)
        m_view->ClearSelection();
    RaiseListCountChange();
}

void TOrvFileBox::ClearBase()
{
    Exec(QStringLiteral("DELETE FROM ") + m_table);
    ClearList();
}

void TOrvFileBox::RecallFolder(const QString& folder)
{
    if (OnOpenStart)
        OnOpenStart();
    // Records are stored under one spelling of their path: the folder is looked up by it.
    Exec(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET Listed=1 WHERE wideupper(Folder) LIKE ?"),
         {(folder.isEmpty() ? folder : Absolute(folder)).toUpper() + u'%'});
    if (OnOpenEnd)
        OnOpenEnd();
    RaiseListCountChange();
}

void TOrvFileBox::ListByCaption(const QString& text)
{
    ClearList();
    if (OnOpenStart)
        OnOpenStart();
    Exec(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET Listed=1 WHERE wideupper(Caption) LIKE ?"),
         {CaptionPattern(text)});
    if (OnOpenEnd)
        OnOpenEnd();
    RaiseListCountChange();
}

int TOrvFileBox::Count()
{
    TStmt stmt = PrepareStmt(m_db, QStringLiteral("SELECT count(*) From ") + m_table + QStringLiteral(" WHERE ")
                                       + ListCondition());
    if (!stmt || stmt.BindTexts(m_source.Params) != SQLITE_OK || !StepRow(m_db, stmt, "reading the list"))
        return 0;
    return stmt.Int(0);
}

std::unique_ptr<TBaseSRFichier> TOrvFileBox::RecordAt(int position)
{
    // Read through the view's source: the same order as the blocks, and a far
    // position costs no walk through the list.
    if (position < 0 || !m_source.Open(position, 1))
        return nullptr;
    std::unique_ptr<TBaseSRFichier> rec = NewItem();
    const bool read = rec->ReadRow(m_source.Stmt);
    m_source.Close();
    if (!read)
        return nullptr;
    return rec;
}

int TOrvFileBox::FirstPositionOf(const QSet<int>& numbers)
{
    if (numbers.isEmpty())
        return -1;
    TStmt stmt = PrepareStmt(m_db, QStringLiteral("SELECT Numero FROM ") + m_table + QStringLiteral(" WHERE ")
                                       + ListCondition() + QStringLiteral(" ORDER BY ") + m_sort);
    if (!stmt || stmt.BindTexts(m_source.Params) != SQLITE_OK)
        return -1;
    for (int position = 0; stmt.Step() == SQLITE_ROW; ++position)
        if (numbers.contains(stmt.Int(0)))
            return position;
    return -1;
}

QStringList TOrvFileBox::CaptionsOfSelection()
{
    QStringList captions;
    if (!m_view)
        return captions;
    TStmt stmt = PrepareStmt(m_db, QStringLiteral("SELECT Caption FROM ") + m_table + QStringLiteral(" WHERE Numero = ?"));
    if (!stmt)
        return captions;
    const TintegerList& sel = m_view->Selection();
    for (int i = 0; i < sel.Count(); ++i) {
        if (sel[i] < 0)
            continue;
        stmt.BindInt(1, sel[i]);
        if (StepRow(m_db, stmt, "reading a caption"))
            captions << stmt.Text(0);
        stmt.Reset();
    }
    return captions;
}

QStringList TOrvFileBox::CaptionsOfList()
{
    QStringList captions;
    TStmt stmt = PrepareStmt(m_db, QStringLiteral("SELECT Caption From ") + m_table + QStringLiteral(" WHERE ")
                                       + ListCondition() + QStringLiteral(" ORDER BY ") + m_sort);
    if (!stmt || stmt.BindTexts(m_source.Params) != SQLITE_OK)
        return captions;
    while (StepRow(m_db, stmt, "reading the captions of the list"))
        captions << stmt.Text(0);
    return captions;
}

void TOrvFileBox::DropFiles(QStringList& files, bool& continueDrop)
{
    Q_UNUSED(continueDrop);
    files.clear();
    if (m_view && m_view->Selection().Count() > 0)
        files = CaptionsOfSelection();
}

bool TOrvFileBox::SavePlayList(const QString& file)
{
    if (file.isEmpty())
        return false;
    QByteArray text;
    for (const QString& caption : CaptionsOfList()) {
        // A line break inside a name cannot be written as one line; such a file is left out.
        if (caption.contains(u'\n') || caption.contains(u'\r'))
            continue;
        text += caption.toUtf8() + '\n';
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text);
    return out.commit();
}

void TOrvFileBox::ParentFolder(int position)
{
    const std::unique_ptr<TBaseSRFichier> rec = RecordAt(position);
    if (rec && !rec->Caption.isEmpty() && ShowItem)
        ShowItem(rec->Caption);
}

// ---- Actions -------------------------------------------------------------------

namespace {

const char* const kClearBaseQuestion =
    "Voulez-vous vraiment vider toute la Base des Fichiers ?\r\nIl faudra les recharger depuis votre système pour "
    "pouvoir les utiliser.\r\nAucun fichier ne sera cependant effacé de votre système.\r\nSeuls leurs "
    "enregistrements dans le base seront effacés.";

} // namespace

const TActionTable<TOrvFileBox>& TOrvFileBox::ActionTable()
{
    using B = TOrvFileBox;
    using S = const QString&;
    const auto chooseFolder = [](B& b, QString& v) {
        return b.Dialogs()->ChooseFolder(QString::fromUtf8(kChooseFolder), b.m_initialDir, v);
    };
    const auto openText = [](const char* title) {
        return [title](B& b, QString& v) {
            return b.Dialogs()->OpenFile(QString::fromUtf8(title), QString::fromUtf8(kTextFilter), b.m_initialDir, v);
        };
    };
    static const TActionTable<B> table = {
        TActionRow{ORV_ACTION(B, saFileNames), .ScriptName = "FileNames", .Caption = "FileNames", .Hint = "",
                   .HookApply = [](B& b, const QStringList& v) { if (!v.isEmpty()) b.OpenFiles(v); },
                   .HookBeforeSave = [](B& b, QStringList& v) { v = b.CaptionsOfList(); return true; }},
        TActionRow{ORV_ACTION(B, baOpenlastFiles), .ScriptName = "OpenlastFiles", .Caption = "RéOuvrir",
                   .Hint = "RéOuvrir les fichiers", .ApplyWhenLoad = true, .DefaultValue = true,
                   .HookApply = &B::OpenLastFiles, .HookBeforeSave = [](B& b, bool& v) {
                       if (!v && b.saFileNames)
                           b.saFileNames->SetValue(QStringList());
                       return true;
                   }},
        TActionRow{ORV_ACTION(B, waActiveFile), .ScriptName = "ActiveFile", .Caption = "Fichier actif",
                   .Hint = "Changer le fichier actif", .ApplyWhenLoad = true,
                   .HookApply = [](B& b, S v) { if (!v.isEmpty() && QFileInfo(v).isFile()) b.ListFileNow(v); },
                   .HookBeforeSave = [](B&, QString& v) { v.clear(); return true; }},
        TActionRow{ORV_ACTION(B, saOpenFiles), .ScriptName = "OpenFiles", .Caption = "Ouvrir...",
                   .Hint = "Ouvrir des fichiers", .ShortCut = "CTRL+O", .ImageIndex = 10,
                   .HookPrepare = [](B& b, QStringList& v) {
                       const QString allFiles = QStringLiteral("Tous fichiers (*.*)|*.*");
                       const QString filter = b.Filter.isEmpty() ? allFiles : b.Filter + u'|' + allFiles;
                       return b.Dialogs()->OpenFiles(QStringLiteral("Sélectionnez les fichiers à ouvrir"), filter,
                                                     b.m_initialDir, v);
                   },
                   .HookApply = &B::OpenFiles},
        TActionRow{ORV_ACTION(B, waOpenFolder), .ScriptName = "OpenFolder", .Caption = "Dossier",
                   .Hint = "Ouvrir un dossier", .ShortCut = "CTRL+F", .ImageIndex = 17, .HookPrepare = chooseFolder,
                   .HookApply = &B::OpenFolder},
        TActionRow{ORV_ACTION(B, waRecallFolder), .ScriptName = "RecallFolder", .Caption = "Dossier",
                   .Hint = "Rappeler un dossier", .ShortCut = "CTRL+F", .SharedShortCut = true, .ImageIndex = 22,
                   .HookPrepare = chooseFolder, .HookApply = &B::RecallFolder},
        TActionRow{ORV_ACTION(B, waOpenPlayList), .ScriptName = "OpenPlayList", .Caption = "Playlist",
                   .Hint = "Ouvrir une playlist", .ShortCut = "CTRL+U", .ImageIndex = 12,
                   .HookPrepare = openText("Sélectionnez la playlist à ouvrir"), .HookApply = &B::OpenPlayList},
        TActionRow{ORV_ACTION(B, naOpenPreferredFolder), .ScriptName = "OpenPreferredFolder",
                   .Caption = "Dossier Préféré", .Hint = "Ouvrir le dossier préféré", .ShortCut = "F7", .ImageIndex = 14,
                   .HookApply = &B::OpenPreferredFolder},
        TActionRow{ORV_ACTION(B, naOpenPreferredPlayList), .ScriptName = "OpenPreferredPlayList",
                   .Caption = "Playlist préférée", .Hint = "Ouvrir la playlist préférée", .ShortCut = "F8",
                   .ImageIndex = 13, .HookApply = &B::OpenPreferredPlayList},
        TActionRow{ORV_ACTION(B, naPasteFiles), .ScriptName = "PasteFiles", .Caption = "Coller",
                   .Hint = "Coller des fichiers", .ShortCut = "CTRL+V", .ImageIndex = 5, .HookApply = &B::PasteFiles},
        TActionRow{ORV_ACTION(B, naOpenAll), .ScriptName = "OpenAll", .Caption = "Tout",
                   .Hint = "Ouvrir tous les fichiers", .ShortCut = "Shift+CTRL+F7", .ImageIndex = -1,
                   .HookApply = &B::OpenAll},
        TActionRow{ORV_ACTION(B, naVider), .ScriptName = "Vider", .Caption = "Vider", .Hint = "Vider la Liste",
                   .ShortCut = "Shift+CTRL+X", .ImageIndex = 15, .HookApply = &B::ClearList},
        TActionRow{ORV_ACTION(B, naClearSelected), .ScriptName = "ClearSelected", .Caption = "Oter",
                   .Hint = "Oter les fichiers sélectionnés, sans les détruire", .ShortCut = "CTRL+X", .ImageIndex = -1,
                   .HookApply = &B::ClearSelected},
        TActionRow{ORV_ACTION(B, naClearBase), .ScriptName = "ClearBase", .Caption = "Vider la Base",
                   .Hint = "Vider toute la Base des Fichiers\r\nIl faudra les recharger depuis votre système pour "
                           "pouvoir les utiliser",
                   .ShortCut = "Shift+CTRL+X", .SharedShortCut = true, .ImageIndex = 23,
                   .HookPrepare = [](B& b) { return b.Dialogs()->Confirm(QString::fromUtf8(kClearBaseQuestion)); },
                   .HookApply = &B::ClearBase},
        TActionRow{ORV_ACTION(B, naAbort), .ScriptName = "Abort", .Caption = "Interrompre",
                   .Hint = "Interrompre les opérations en cours", .ShortCut = "Esc", .ImageIndex = 16,
                   .HookApply = &B::Stop},
        TActionRow{ORV_ACTION(B, waSavePlayList), .ScriptName = "SavePlayList", .Caption = "Enregistrer sous...",
                   .Hint = "Enregistrer la liste des fichiers dans un fichier texte", .ShortCut = "Shift+CTRL+S",
                   .ImageIndex = 21, .HookPrepare = [](B& b, QString& v) {
                       return b.Dialogs()->SaveFile(QStringLiteral("Sauver la playlist sous..."),
                                                    QString::fromUtf8(kTextFilter), b.m_initialDir, v);
                   },
                   .HookApply = &B::SavePlayList},
        TActionRow{ORV_ACTION(B, naSavePreferredPlayList), .ScriptName = "SavePreferredPlayList",
                   .Caption = "Enregistrer", .Hint = "Enregistrer la playlist", .ShortCut = "CTRL+S", .ImageIndex = -1,
                   .HookApply = [](B& b) { b.SavePlayList(b.PreferredPlayList); }},
        TActionRow{ORV_ACTION(B, iaParentFolder), .ScriptName = "ParentFolder", .Caption = "Dossier parent",
                   .Hint = "Ouvrir le dossier parent du fichier sélectionné", .ImageIndex = 7, .DefaultValue = 0,
                   .HookApply = &B::ParentFolder},
        TActionRow{ORV_ACTION(B, waPreferredFolderName), .ScriptName = "PreferredFolderName",
                   .Caption = "Dossier Préféré", .Hint = "Changer le nom du dossier préféré", .ShortCut = "Shift+CTRL+F",
                   .ImageIndex = -1, .HookPrepare = chooseFolder,
                   .HookApply = [](B& b, S v) { b.PreferredFolder = v; }},
        TActionRow{ORV_ACTION(B, waPreferredPlayListName), .ScriptName = "PreferredPlayListName",
                   .Caption = "Playlist préférée", .Hint = "Changer le nom de la playlist préférée",
                   .ShortCut = "Shift+CTRL+L", .ImageIndex = -1, .HookPrepare = openText("Choisir la playlist préférée"),
                   .HookApply = [](B& b, S v) { b.PreferredPlayList = v; }},
        TActionRow{ORV_ACTION(B, waSort), .ScriptName = "Sort", .Caption = "Colonnes du tri",
                   .Hint = "Changer les colonnes du tri", .ImageIndex = -1, .DefaultValue = "ListName ASC",
                   .HookApply = &B::SetSortText},
        TActionRow{ORV_ACTION(B, waFiltre), .ScriptName = "Filtre", .Caption = "Filtre",
                   .Hint = "Filtre pour lister les fichiers de la base", .ImageIndex = -1, .ApplyWhenLoad = true,
                   .HookApply = [](B& b, S v) {
                       b.m_filterText = v;
                       if (b.Filtering())
                           b.BindView();
                       b.ListByCaption(v);
                   }},
        TActionRow{ORV_ACTION(B, caFiltrer), .ScriptName = "Filtrer", .Caption = {"Filtrer", "Ne pas Filtrer"},
                   .Hint = {"Filtrer la liste des fichiers de la base", "ne pas filtrer la liste des fichiers de la base"},
                   .IncludePrefs = true, .ApplyWhenLoad = false, .DefaultValue = false, .HookTrueApply = &B::BindView,
                   .HookFalseApply = &B::BindView},
    };
    return table;
}

void TOrvFileBox::OpenLastFiles(bool open)
{
    m_openLast = open;
    if (open) {
        if (saFileNames)
            saFileNames->Apply();
        if (waActiveFile)
            waActiveFile->Apply();
    } else {
        if (saFileNames)
            saFileNames->SetValue(QStringList());
        if (waActiveFile)
            waActiveFile->SetValue(QString());
    }
}
