// The list's SQL: the view's query and the operations run straight on the catalogue
// (emptying, recalling, counting, reading captions, the playlist file).
#include "uOrvFileBox.h"

#include "uCatalogueLog.h"
#include "uCleanPath.h"

#include <QSaveFile>
#include <sqlite3.h>

bool TOrvFileBox::Filtering() const
{
    // The filter applies only while caFiltrer exists and is checked.
    return caFiltrer && caFiltrer->Checked();
}

QString TOrvFileBox::ListCondition() const
{
    // The view, Count, FirstPositionOf and CaptionsOfList all use this condition with
    // m_source.Params, so the one "?" must match the parameters BindView sets.
    return Filtering() ? QStringLiteral("Listed=1 and wideupper(Caption) LIKE ?") : QStringLiteral("Listed=1");
}

// The bound text of the filter condition, as the list by caption builds it.
static QString CaptionPattern(const QString& text)
{
    // Example: "abc" gives "%ABC%", a substring match against the upper-cased caption.
    return (u'%' + text.toUpper() + u'%').toUpper();
}

void TOrvFileBox::BindView()
{
    m_source.Close();
    m_source.SetQuery(m_db, m_table, m_sort, ListCondition());
    // Set together with the query so the parameter count always matches ListCondition.
    m_source.Params = Filtering() ? QStringList{CaptionPattern(m_filterText)} : QStringList();
    if (m_view)
        m_view->SetSource(&m_source);
}

void TOrvFileBox::Exec(const QString& sql, const QStringList& params)
{
    TStmt stmt = PrepareStmt(m_db, sql);
    if (!stmt || stmt.BindTexts(params) != SQLITE_OK)
        return;
    int rc;
    // Rows are drained and discarded; only a final code other than SQLITE_DONE is logged, while a
    // failed prepare or bind returns silently.
    while ((rc = stmt.Step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        qCWarning(lcCatalogue) << sql << "failed:" << SqlErrorText(m_db);
}

void TOrvFileBox::ClearList()
{
    // Only the Listed flag is cleared: the rows stay in the catalogue for RecallFolder and
    // ListByCaption to list again.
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
        // One prepared statement serves every selected number; Reset clears its state before the
        // next bind.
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
    // Every row is deleted, then ClearList drops the last source and the selection and reports the
    // new count.
    Exec(QStringLiteral("DELETE FROM ") + m_table);
    ClearList();
}

void TOrvFileBox::RecallFolder(const QString& folder)
{
    // Runs synchronously on the main thread between OnOpenStart and OnOpenEnd, adding to the
    // current list. The trailing "%" also matches subfolders, e.g. "/a/b" matches "/A/B%"; an
    // empty folder gives "%", which lists every record.
    if (OnOpenStart)
        OnOpenStart();
    // Records are stored under one spelling of their path: the folder is looked up by it.
    Exec(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET Listed=1 WHERE wideupper(Folder) LIKE ?"),
         {(folder.isEmpty() ? folder : CleanAbsolutePath(folder)).toUpper() + u'%'});
    if (OnOpenEnd)
        OnOpenEnd();
    RaiseListCountChange();
}

void TOrvFileBox::ListByCaption(const QString& text)
{
    // Unlike RecallFolder, this replaces the list rather than adding to it.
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
    // Any failure returns 0, the same as an empty list.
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
    // The source is closed at once, so its statement is not held between calls.
    m_source.Close();
    if (!read)
        return nullptr;
    return rec;
}

int TOrvFileBox::FirstPositionOf(const QSet<int>& numbers)
{
    // -1 means either no numbers given or none of them in the list.
    if (numbers.isEmpty())
        return -1;
    TStmt stmt = PrepareStmt(m_db, QStringLiteral("SELECT Numero FROM ") + m_table + QStringLiteral(" WHERE ")
                                       + ListCondition() + QStringLiteral(" ORDER BY ") + m_sort);
    if (!stmt || stmt.BindTexts(m_source.Params) != SQLITE_OK)
        return -1;
    // Rows come in the view's order (m_sort), so the counter is the view position of the first
    // matching record.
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
        // Negative entries in the selection are skipped.
        if (sel[i] < 0)
            continue;
        stmt.BindInt(1, sel[i]);
        // A number with no row adds nothing, so the result may be shorter than the selection.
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
    // Only the selection's captions are handed over; continueDrop is left as given.
    if (m_view && m_view->Selection().Count() > 0)
        files = CaptionsOfSelection();
}

bool TOrvFileBox::SavePlayList(const QString& file)
{
    if (file.isEmpty())
        return false;
    QByteArray text;
    // One UTF-8 line per caption, in the list's order.
    for (const QString& caption : CaptionsOfList()) {
        // A line break inside a name cannot be written as one line; such a file is left out.
        if (caption.contains(u'\n') || caption.contains(u'\r'))
            continue;
        text += caption.toUtf8() + '\n';
    }
    // QSaveFile replaces the target only on commit, so a failure leaves any existing file
    // unchanged.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text);
    return out.commit();
}

void TOrvFileBox::ParentFolder(int position)
{
    // A position outside the list gives no record and nothing is shown.
    const std::unique_ptr<TBaseSRFichier> rec = RecordAt(position);
    if (rec && !rec->Caption.isEmpty() && ShowItem)
        ShowItem(rec->Caption);
}
