#pragma once
// TFileBoxSource: the file box's list as the blocks view reads it, one page at a time.
// SQLite's OFFSET steps over every entry before the page, so a far page would cost a
// walk through most of the list. Pages near the start are read by OFFSET; pages near
// the end by OFFSET from the end, in reverse order; any other page through a map of
// the list's record numbers in order, read once and kept until the list is counted
// again or its query (table, order, filter) changes. Whatever way a page is read, it
// holds the same rows in the same order: the sort is made total by the record number.
#include "uBase.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

class TFileBoxSource : public TTableSource {
public:
    QStringList Params;  // bound to the ?s of WhereText, in order

    // Counts the list and forgets the map: a new count means the list may have changed.
    int Count() override;
    bool Open(int offset, int limit) override;
    bool Next() override;
    void Close() override;

    // Rows an OFFSET may step over before a page is read another way.
    int NearRows = 2000;

    enum class TPageWay { None, Offset, FromEnd, Map };
    // How the last page was opened (tests and benchmarks look at it).
    TPageWay LastWay() const { return m_way; }
    // Record numbers held by the map; 0 when there is none.
    size_t MapSize() const { return m_map.size(); }
    // The ORDER BY terms every way reads with: the sort, then the record number.
    QString TotalOrder(bool reversed = false) const;

private:
    QString QueryKey() const;
    void CheckQuery();
    bool PrepareOffset(int offset, int limit);
    bool PrepareFromEnd(int offset, int limit);
    bool PrepareMap(int offset, int limit);
    bool BuildMap();
    bool PrepareNumbers(int offset);
    bool StepNumbers();
    void Forget();

    QString m_key;        // the query the count and the map belong to
    int m_count = -1;     // the list's last count; -1 unknown
    bool m_mapped = false;
    std::vector<int32_t> m_map;   // record numbers of the whole list, in order
    std::vector<int32_t> m_page;  // record numbers of the open page, in order
    ptrdiff_t m_pagePos = -1;  // -1 before the first row
    bool m_byNumbers = false;  // the open page is read from m_page
    int m_pageOffset = 0;  // list position of m_page[0]
    TPageWay m_way = TPageWay::None;
};
