#pragma once
// The stored record of the running program: one row of "VideoFichiers" per listed file.
#include "uBaseVideoFichiers.h"

TTable& VideoFichiersTable();

class TVideoFichier : public TBaseVideoFichier {
public:
    TVideoFichier() { Table = &VideoFichiersTable(); }
};

// Opens the catalogue file at path in place of conn: closes the current connection
// (tables forget it first), creates the missing folders, opens the file, creates the
// "VideoFichiers" table and its index when missing and registers "wideupper".
// False (conn empty, tables detached) when any step fails; error tells why.
bool OpenCatalogue(TDbConnection& conn, const QString& path, QString* error = nullptr);
