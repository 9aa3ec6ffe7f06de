/*
 * Holds one "SRFichiers" table, built from the file columns on first use.
 */
#include "uSRFichiers.h"

TTable& SRFichiersTable()
{
    static TTable table(QStringLiteral("SRFichiers"), FileColumns());
    return table;
}
