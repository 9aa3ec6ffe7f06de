// The file box's source reads far pages without OFFSET (from the end, or through a
// map of record numbers): every page must hold the same rows in the same order as a
// plain OFFSET read, with equal names, other sorts, a filter, and a list that changes.
#include "catalogue/uFileBoxSource.h"
#include "catalogue/uVideoFichiers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace {

using Way = TFileBoxSource::TPageWay;

struct TQueryCase {
    const char* order;
    const char* where;
    QStringList params;
    bool indexed;  // the old ORDER BY alone already gave this order (an index read)
};

class FileBoxSourceTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    TDbConnection conn;
    TFileBoxSource source;

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(OpenCatalogue(conn, tmp.path() + "/Cinelune.db3", &error)) << error.toStdString();
        // 90 rows inserted in a shuffled order; 7 distinct names (ties everywhere),
        // 4 dates, every 5th row not listed, every 3rd caption carrying "abc".
        ASSERT_TRUE(TryExecScript(conn.get(),
                                  "WITH RECURSIVE k(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM k WHERE x + 1 < 90) "
                                  "INSERT INTO VideoFichiers (Caption, ListName, Folder, Extension, Listed, DateModify) "
                                  "SELECT '/v/' || y || CASE WHEN y % 3 = 0 THEN 'abc' ELSE '' END, 'clip ' || (y % 7), "
                                  "'/v/', '.mp4', y % 5 != 0, y % 4 FROM (SELECT (x * 37) % 90 AS y FROM k)",
                                  &error))
            << error.toStdString();
    }

    std::vector<int> Query(const QString& sql, const QStringList& params)
    {
        std::vector<int> out;
        TStmt stmt = PrepareStmt(conn.get(), sql);
        EXPECT_TRUE(stmt);
        for (int i = 0; i < params.size(); ++i)
            BindText(stmt.get(), i + 1, params[i]);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            out.push_back(sqlite3_column_int(stmt.get(), 0));
        return out;
    }

    void Bind(const TQueryCase& c)
    {
        source.SetQuery(conn.get(), QStringLiteral("VideoFichiers"), QString::fromLatin1(c.order),
                        QString::fromLatin1(c.where));
        source.Params = c.params;
    }

    std::vector<int> Page(int offset, int limit)
    {
        std::vector<int> out;
        if (source.Open(offset, limit)) {
            do
                out.push_back(source.CurrentNumero());
            while ((limit < 0 || int(out.size()) < limit) && source.Next());
            source.Close();
        }
        return out;
    }

    // The whole list in its total order (the sort, ties by record number).
    std::vector<int> Whole(const TQueryCase& c)
    {
        return Query(QStringLiteral("SELECT Numero FROM VideoFichiers WHERE ") + c.where + " ORDER BY "
                         + source.TotalOrder(),
                     c.params);
    }
};

const TQueryCase kCases[] = {
    {"ListName ASC", "Listed=1", {}, true},
    {"ListName DESC", "Listed=1", {}, true},
    {"DateModify DESC, ListName", "Listed=1", {}, false},
    {"ListName ASC", "Listed=1 and wideupper(Caption) LIKE ?", {QStringLiteral("%ABC%")}, false},
};

TEST_F(FileBoxSourceTest, EveryPageMatchesThePlainOffsetRead)
{
    source.NearRows = 5;
    for (const TQueryCase& c : kCases) {
        SCOPED_TRACE(c.order + std::string(" / ") + c.where);
        Bind(c);
        const std::vector<int> whole = Whole(c);
        ASSERT_GT(whole.size(), 20u);
        const int total = int(whole.size());
        for (int limit : {1, 4, 7, -1}) {  // -1: the rest of the list, as SQLite's LIMIT -1
            SCOPED_TRACE(limit);
            // Offsets forward, then backward after a new count (so pages near the end
            // are read from the end before any map exists), then jumps.
            std::vector<int> offsets;
            for (int o = 0; o < total + 2; ++o)
                offsets.push_back(o);
            for (int o = total + 1; o >= 0; --o)
                offsets.push_back(o);
            std::set<Way> ways;
            ASSERT_EQ(source.Count(), total);
            for (size_t k = 0; k < offsets.size(); ++k) {
                if (k == size_t(total + 2)) {
                    ASSERT_EQ(source.Count(), total);
                }
                const int o = offsets[k];
                const std::vector<int> page = Page(o, limit);
                const int end = limit < 0 ? total : std::min(o + limit, total);
                std::vector<int> want(whole.begin() + std::min(o, total), whole.begin() + std::max(end, std::min(o, total)));
                ASSERT_EQ(page, want) << "offset " << o;
                if (!page.empty())
                    ways.insert(source.LastWay());
                if (c.indexed) {
                    // The order shown is the one the sort alone gave before.
                    const std::vector<int> old = Query(QStringLiteral("SELECT Numero FROM VideoFichiers WHERE ")
                                                           + c.where + " ORDER BY " + c.order + " LIMIT "
                                                           + QString::number(limit) + " OFFSET " + QString::number(o),
                                                       c.params);
                    ASSERT_EQ(page, old) << "offset " << o;
                }
            }
            if (limit > 0) {  // the rest of the list is always nearer the end
                EXPECT_EQ(ways, (std::set<Way>{Way::Offset, Way::FromEnd, Way::Map}));
            }
        }
    }
}

TEST_F(FileBoxSourceTest, TheMapFollowsTheQueryAndTheList)
{
    source.NearRows = 2;
    const TQueryCase byName = kCases[0];
    Bind(byName);
    ASSERT_GT(source.Count(), 30);
    const std::vector<int> first = Whole(byName);
    ASSERT_EQ(Page(20, 4), std::vector<int>(first.begin() + 20, first.begin() + 24));
    EXPECT_EQ(source.LastWay(), Way::Map);
    EXPECT_GT(source.MapSize(), 0u);

    // A sort change or a filter without a new count: the old map is not used.
    for (const TQueryCase& c : {kCases[1], kCases[3]}) {
        Bind(c);
        const std::vector<int> whole = Whole(c);
        EXPECT_EQ(Page(10, 5), std::vector<int>(whole.begin() + 10, whole.begin() + 15)) << c.order;
    }

    // A record leaves the list behind the source's back: the page skips it, as a
    // plain read does, and the stale map is dropped.
    Bind(byName);
    source.Count();
    std::vector<int> whole = Whole(byName);
    ASSERT_EQ(Page(20, 6), std::vector<int>(whole.begin() + 20, whole.begin() + 26));
    ASSERT_EQ(source.LastWay(), Way::Map);
    ASSERT_TRUE(TryExecScript(conn.get(), "UPDATE VideoFichiers SET Listed=0 WHERE Numero=" + QString::number(whole[22])));
    whole = Whole(byName);
    EXPECT_EQ(Page(20, 6), std::vector<int>(whole.begin() + 20, whole.begin() + 26));
    EXPECT_EQ(source.MapSize(), 0u);
    EXPECT_EQ(Page(20, 6), std::vector<int>(whole.begin() + 20, whole.begin() + 26));

    // Emptied (naVider) and counted again: nothing from the old list is shown.
    ASSERT_TRUE(TryExecScript(conn.get(), "UPDATE VideoFichiers SET Listed=0"));
    EXPECT_EQ(source.Count(), 0);
    EXPECT_TRUE(Page(20, 6).empty());
    EXPECT_TRUE(Page(0, 6).empty());
}

TEST_F(FileBoxSourceTest, AnOrderItCannotReverseIsReadByOffset)
{
    source.NearRows = 0;
    source.SetQuery(conn.get(), QStringLiteral("VideoFichiers"), QStringLiteral("ListName COLLATE BINARY"),
                    QStringLiteral("Listed=1"));
    EXPECT_TRUE(source.TotalOrder().isEmpty());
    const int total = source.Count();
    const std::vector<int> page = Page(total - 3, 5);
    EXPECT_EQ(page.size(), 3u);
    EXPECT_EQ(source.LastWay(), Way::Offset);
}

} // namespace
