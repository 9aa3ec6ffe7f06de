#pragma once
// The statements a listing runs for every file, prepared once for a whole job
// instead of once a file: finding a stored row by its exact path, and marking an
// unchanged row listed. Used by one thread at a time (the job's worker).
#include "uBase.h"

class TBaseCaption;

class TListStatements {
public:
    TListStatements(sqlite3* db, const QString& table);

    // Loads the stored row whose Caption is the item's (exact path) into the item.
    // Returns true when found. Falls back to the item's own lookup when the
    // statement could not be prepared.
    bool Find(TBaseCaption* item);
    // Only the number (into the item) and the stored DateModify of that row.
    bool Locate(TBaseCaption* item, double* dateModify);
    // Listed = 1 and the given DateModify for the row numero.
    bool Touch(int numero, double dateModify);

    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db;
    TStmt m_find;
    TStmt m_locate;
    TStmt m_touch;
};
