/*
 * Holds one "SNFichiers" table, built from the serial columns on first use.
 */
#include "uSNFichiers.h"

TTable& SNFichiersTable()
{
    static TTable table(QStringLiteral("SNFichiers"), SerialColumns());
    return table;
}
