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

class TOrvFileBox;
// The same for the running program's file box: its job is stopped and it lets go of
// the connection before that is closed (a worker must never hold a closed
// connection); on success it gets the new one and rebinds its view.
bool OpenCatalogue(TDbConnection& conn, const QString& path, TOrvFileBox& box, QString* error = nullptr);
