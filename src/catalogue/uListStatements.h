#pragma once
// The statements a listing runs for every file, prepared once for a whole job
// instead of once a file: locating a stored row by its exact path, and marking an
// unchanged row listed. Each is prepared when first used. Used by one thread at a
// time (the job's worker).
#include "uBase.h"

class TBaseCaption;

class TListStatements {
public:
    TListStatements(sqlite3* db, const QString& table);

    // The number (into the item) and the stored DateModify of the row whose Caption
    // is the item's (exact path). Returns true when found. Should the statement not
    // prepare, the item's own lookup is used (which also reads the whole row).
    bool Locate(TBaseCaption* item, double* dateModify);
    // Listed = 1 and the given DateModify for the row numero.
    bool Touch(int numero, double dateModify);

    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db;
    QString m_table;
    TStmt m_locate;
    TStmt m_touch;
};
