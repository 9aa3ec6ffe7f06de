#pragma once
// The statements a listing runs for every file, prepared once for a whole job
// instead of once a file: locating a stored row by its exact path, marking an
// unchanged row listed, and reading it whole for the listing's handler. Each is
// prepared when first used. Used by one thread at a time (the job's worker).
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
    // The whole stored row of the item's Numero into the item; false when there is no
    // such row or it cannot be read (a row of an older layout).
    bool Load(TBaseItem* item);

    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db;
    QString m_table;
    TStmt m_locate;
    TStmt m_touch;
    TStmt m_load;
};
