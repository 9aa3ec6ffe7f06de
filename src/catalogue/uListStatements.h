#pragma once
// The statements a listing runs for every file, prepared once for a whole job
// instead of once a file: locating a stored row by its exact path, marking an
// unchanged row listed, and reading it whole for the listing's handler. Each is
// prepared when first used. Used by one thread at a time (the job's worker).
#include "uBase.h"

#include <QHash>

#include <functional>
#include <memory>
#include <unordered_map>

class TBaseCaption;
class TBaseSRFichier;

class TListStatements {
public:
    // newItem: the records of the list; with it, the rows of a folder that is not too
    // large are read whole with the folder (TakeUnchanged).
    TListStatements(sqlite3* db, const QString& table,
                    std::function<std::unique_ptr<TBaseSRFichier>()> newItem = {});
    ~TListStatements();

    // The number (into the item) and the stored DateModify of the row whose Caption
    // is the item's (exact path), and whether its Listed is exactly 1. Returns true
    // when found. Should the statement not prepare, the item's own lookup is used
    // (which also reads the whole row).
    bool Locate(TBaseCaption* item, double* dateModify, bool* listed = nullptr);
    // Many files of folder (ending in '/') are about to be located: their rows are
    // found with one read of the folder's part of the Caption index, at the first
    // lookup, instead of one search of the index each. Until LeaveFolder. files: how
    // many entries the folder has; up to a limit its rows are read whole.
    void EnterFolder(const QString& folder, size_t files = 0);
    void LeaveFolder(const QString& folder);
    // Listed = 1 and the given DateModify for the row numero. listed: the row is
    // known to be listed already, so only its date is written (setting Listed, even
    // to the same value, rewrites its entry in the list's index).
    bool Touch(int numero, double dateModify, bool listed = false);
    // What RefreshUnchanged did.
    enum class TRefresh {
        None,    // nothing written: unknown, changed, or the statement failed
        Read,    // marked listed and read whole into the item
        Marked,  // marked listed; the row could not be read (the item holds its number)
    };
    // An unchanged file of the folder being listed: when the row its path maps to
    // still has that path and a stored DateModify not older than fileTime, the row is
    // read into the item and marked listed with now as its date, and the item holds
    // the row as marked (Listed aside, which is the caller's). The check and the mark
    // take one statement, the read another.
    TRefresh RefreshUnchanged(TBaseCaption* item, double fileTime, double now);
    // The same for a file of a folder whose rows were read whole: the record read with
    // the folder, marked listed with now as its date (Listed aside, which is the
    // caller's); null when the file is not such a one, changed, or was not marked.
    std::unique_ptr<TBaseSRFichier> TakeUnchanged(const QString& path, double fileTime, double now);
    // Rows marked by Touch, RefreshUnchanged and TakeUnchanged so far.
    qint64 Touched() const { return m_touched; }
    // The whole stored row of the item's Numero into the item; false when there is no
    // such row or it cannot be read (a row of an older layout).
    bool Load(TBaseItem* item);

    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db;
    QString m_table;
    TStmt m_locate;
    TStmt m_touch;
    TStmt m_touchDate;
    TStmt m_load;
    TStmt m_range;
    TStmt m_check;
    TStmt m_refresh;
    TStmt m_readBack;
    struct TStoredRow {
        double dateModify = 0;
        bool listed = false;
        std::unique_ptr<TBaseSRFichier> rec;
    };
    struct TFolderRows {
        bool read = false;
        bool whole = false;           // rows read whole into rows
        QHash<QString, int> numeros;  // exact path -> number of its first row
        std::unordered_map<QString, TStoredRow> rows;  // exact path -> its first row, whole
    };
    std::function<std::unique_ptr<TBaseSRFichier>()> m_newItem;
    TStmt m_rangeWhole;
    std::unordered_map<QString, TFolderRows> m_folders;
    bool ReadFolder(const QString& folder, TFolderRows& rows);
    bool Check(int numero, const QString& path, double* dateModify, bool* listed);
    // DateModify = now for the row numero when it still has path and a stored
    // DateModify not older than fileTime (the file is unchanged); true when marked.
    bool MarkUnchanged(int numero, const QString& path, double fileTime, double now);
    // The number the folder map gives path, 0 when none (or no map for its folder).
    int Mapped(const QString& path);
    // The map of path's folder, read at its first use; null when none.
    TFolderRows* FolderOf(const QString& path);
    // The current row of stmt into item, as the item's own load would read it.
    bool ReadInto(TBaseItem* item, const TStmt& stmt);
    qint64 m_touched = 0;
};
