#include "uOrvFileBox.h"

#include "actions/uActionTable.h"
#include "platform/uFileSystem.h"
#include "uVideoFichiers.h"

#include <QCoreApplication>

// The file box's other parts: its jobs (uFileBoxJobs), the records the worker lists
// (uFileBoxListing), the worker's events (uFileBoxEvents), the list's SQL
// (uFileBoxQueries) and its actions (uFileBoxActions).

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


QStringList DefaultVideoExtensions()
{
    return {QStringLiteral(".mp4"), QStringLiteral(".m4v"), QStringLiteral(".mov"),  QStringLiteral(".mkv"),
            QStringLiteral(".webm"), QStringLiteral(".avi"), QStringLiteral(".mts"), QStringLiteral(".m2ts"),
            QStringLiteral(".ts"),  QStringLiteral(".mpg"), QStringLiteral(".mpeg"), QStringLiteral(".vob"),
            QStringLiteral(".dv"),  QStringLiteral(".3gp"), QStringLiteral(".flv"),  QStringLiteral(".wmv"),
            QStringLiteral(".ogv"), QStringLiteral(".lrf")};
}
