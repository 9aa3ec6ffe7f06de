/*
 * Adds the serial number of the volume holding the file to the file record. SerialColumns is the
 * file column list plus one int column. Each record method runs the file level's version first,
 * then handles colSerialNo, so binding and reading stop at the first failure of either level.
 */
#include "uBaseSNFichiers.h"

#include <sqlite3.h>  // result codes

const TGridColumnsList& SerialColumns()
{
    static const TGridColumnsList list = [] {
        TGridColumnsList l(FileColumns());
        l.Add(QStringLiteral("SerialNo"), QStringLiteral("int"));
        return l;
    }();
    return list;
}

bool TBaseSNFichier::BindValues(TStmt& stmt)
{
    return TBaseSRFichier::BindValues(stmt) && stmt.BindInt(colSerialNo, SerialNo) == SQLITE_OK;
}

bool TBaseSNFichier::ReadRow(const TStmt& stmt)
{
    if (!TBaseSRFichier::ReadRow(stmt))
        return false;
    SerialNo = stmt.Int(colSerialNo);
    return true;
}

bool TBaseSNFichier::SameAsRow(const TStmt& stmt)
{
    return TBaseSRFichier::SameAsRow(stmt) && stmt.Int(colSerialNo) == SerialNo;
}

void TBaseSNFichier::Clear()
{
    TBaseSRFichier::Clear();
    SerialNo = 0;
}

void TBaseSNFichier::FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry)
{
    TBaseSRFichier::FillFromSearchRec(folder, entry);
    // An empty folder stands for the current directory.
    SerialNo = static_cast<int32_t>(fsys::VolumeSerial(folder.isEmpty() ? QStringLiteral(".") : folder));
}
