#include "uFileBoxSource.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

const QString kOrderBy = QStringLiteral(" ORDER BY ");
const QString kWhere = QStringLiteral(" WHERE ");

} // namespace

QString TFileBoxSource::TotalOrder(bool reversed) const
{
    // Terms are "column" or "column ASC|DESC" (the sort action lets nothing else
    // through); anything else is read as written and only by OFFSET.
    const QString order = OrderText.startsWith(kOrderBy) ? OrderText.mid(kOrderBy.size()) : OrderText;
    QStringList terms;
    bool hasNumero = false;
    bool lastDesc = false;
    for (const QString& term : order.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = term.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            return QString();
        const QString dir = words.size() == 2 ? words[1].toUpper() : QStringLiteral("ASC");
        if (dir != QLatin1String("ASC") && dir != QLatin1String("DESC"))
            return QString();
        lastDesc = dir == QLatin1String("DESC");
        hasNumero = hasNumero || words[0].compare(QLatin1String("Numero"), Qt::CaseInsensitive) == 0;
        terms << words[0] + u' ' + ((lastDesc != reversed) ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }
    // Ties follow the record number in the direction of the last term: the way an
    // index on the sort columns already returns them, so the order shown stays.
    if (!hasNumero)
        terms << ((lastDesc != reversed) ? QStringLiteral("Numero DESC") : QStringLiteral("Numero ASC"));
    return terms.join(QStringLiteral(", "));
}

QString TFileBoxSource::QueryKey() const
{
    return QString::number(quintptr(Db)) + u'\x1f' + TableName + u'\x1f' + WhereText + u'\x1f' + OrderText + u'\x1f'
           + Params.join(u'\x1f');
}

void TFileBoxSource::Forget()
{
    m_count = -1;
    m_mapped = false;
    m_map = std::vector<int32_t>();
}

void TFileBoxSource::CheckQuery()
{
    const QString key = QueryKey();
    if (key != m_key) {
        Forget();
        m_key = key;
    }
}

int TFileBoxSource::Count()
{
    Forget();
    m_key = QueryKey();
    TStmt stmt = PrepareStmt(Db, QStringLiteral("SELECT COUNT(*) FROM ") + TableName + WhereText);
    if (!stmt || stmt.BindTexts(Params) != SQLITE_OK || !StepRow(Db, stmt, "counting the list"))
        return 0;
    m_count = stmt.Int(0);
    return m_count;
}

void TFileBoxSource::Close()
{
    TTableSource::Close();
    m_byNumbers = false;
    m_page.clear();
    m_pagePos = -1;
}

bool TFileBoxSource::Open(int offset, int limit)
{
    Close();
    m_way = TPageWay::None;
    if (offset < 0 || limit == 0)
        return false;
    if (limit < 0)  // as SQLite's LIMIT -1: the rest of the list
        limit = std::numeric_limits<int>::max();
    CheckQuery();
    bool ready;
    if (TotalOrder().isEmpty() || offset <= NearRows)
        ready = PrepareOffset(offset, limit);
    else if (!m_mapped && m_count >= 0 && qint64(m_count) - offset - limit <= NearRows)
        ready = PrepareFromEnd(offset, limit);
    else
        ready = PrepareMap(offset, limit);
    // The first row comes through Next, as every other one.
    if (ready && Next())
        return true;
    Close();
    return false;
}

bool TFileBoxSource::Next()
{
    if (!m_byNumbers)
        return TTableSource::Next();
    ++m_pagePos;
    return StepNumbers();
}

bool TFileBoxSource::PrepareOffset(int offset, int limit)
{
    const QString total = TotalOrder();
    const QString order = total.isEmpty() ? OrderText : kOrderBy + total;
    Stmt = PrepareStmt(Db, QStringLiteral("SELECT * FROM ") + TableName + WhereText + order + QStringLiteral(" LIMIT ")
                               + QString::number(limit) + QStringLiteral(" OFFSET ") + QString::number(offset));
    m_way = TPageWay::Offset;
    return Stmt && Stmt.BindTexts(Params) == SQLITE_OK;
}

bool TFileBoxSource::PrepareFromEnd(int offset, int limit)
{
    if (offset >= m_count)
        return false;
    const int n = std::min(limit, m_count - offset);
    TStmt stmt = PrepareStmt(Db, QStringLiteral("SELECT Numero FROM ") + TableName + WhereText + kOrderBy
                                     + TotalOrder(true) + QStringLiteral(" LIMIT ") + QString::number(n)
                                     + QStringLiteral(" OFFSET ") + QString::number(m_count - offset - n));
    if (!stmt || stmt.BindTexts(Params) != SQLITE_OK)
        return PrepareOffset(offset, limit);
    while (StepRow(Db, stmt, "reading the end of the list"))
        m_page.push_back(int32_t(stmt.Int(0)));
    if (int(m_page.size()) != n) {
        // The list changed since it was counted: the count no longer places the page.
        m_page.clear();
        m_count = -1;
        return PrepareOffset(offset, limit);
    }
    std::reverse(m_page.begin(), m_page.end());
    m_way = TPageWay::FromEnd;
    return PrepareNumbers(offset);
}

bool TFileBoxSource::BuildMap()
{
    TStmt stmt = PrepareStmt(Db, QStringLiteral("SELECT Numero FROM ") + TableName + WhereText + kOrderBy + TotalOrder());
    if (!stmt || stmt.BindTexts(Params) != SQLITE_OK)
        return false;
    std::vector<int32_t> map;
    if (m_count > 0)
        map.reserve(size_t(m_count));
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW)
        map.push_back(int32_t(stmt.Int(0)));
    if (rc != SQLITE_DONE) {
        StepRow(Db, stmt, "reading the order of the list");  // logs the failure
        return false;
    }
    m_map = std::move(map);
    m_map.shrink_to_fit();
    m_mapped = true;
    return true;
}

bool TFileBoxSource::PrepareMap(int offset, int limit)
{
    if (!m_mapped && !BuildMap())
        return PrepareOffset(offset, limit);
    if (size_t(offset) >= m_map.size())
        return false;
    const auto first = m_map.begin() + offset;
    m_page.assign(first, first + std::min<ptrdiff_t>(limit, m_map.end() - first));
    m_way = TPageWay::Map;
    return PrepareNumbers(offset);
}

// The rows of m_page are read one by one, each still checked against the list's
// condition.
bool TFileBoxSource::PrepareNumbers(int offset)
{
    m_pageOffset = offset;
    m_pagePos = -1;
    const QString where = WhereText.startsWith(kWhere) ? QStringLiteral(" WHERE (") + WhereText.mid(kWhere.size())
                                                             + QStringLiteral(") AND Numero=?")
                                                       : QStringLiteral(" WHERE Numero=?");
    Stmt = PrepareStmt(Db, QStringLiteral("SELECT * FROM ") + TableName + where);
    if (!Stmt || Stmt.BindTexts(Params) != SQLITE_OK) {
        const int limit = int(m_page.size());
        Close();
        return PrepareOffset(offset, limit);
    }
    m_byNumbers = true;
    return true;
}

bool TFileBoxSource::StepNumbers()
{
    if (m_pagePos < 0 || size_t(m_pagePos) >= m_page.size())
        return false;
    Stmt.Reset();
    if (Stmt.BindInt(int(Params.size()) + 1, m_page[size_t(m_pagePos)]) == SQLITE_OK
        && StepRow(Db, Stmt, "reading a page of the list"))
        return true;
    // The record left the list behind the map's back: the numbers are stale. The rest
    // of the page is read by OFFSET from here, and the next far page maps again.
    const int position = m_pageOffset + int(m_pagePos);
    const int rest = int(m_page.size()) - int(m_pagePos);
    Close();
    Forget();
    return PrepareOffset(position, rest) && TTableSource::Next();
}
