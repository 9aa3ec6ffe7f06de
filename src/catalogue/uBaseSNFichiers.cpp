#include "uBaseSNFichiers.h"

#include <sqlite3.h>

const TGridColumnsList& SerialColumns()
{
    static const TGridColumnsList list = [] {
        TGridColumnsList l(FileColumns());
        l.Add(QStringLiteral("SerialNo"), QStringLiteral("int"));
        return l;
    }();
    return list;
}

bool TBaseSNFichier::BindValues(sqlite3_stmt* stmt)
{
    return TBaseSRFichier::BindValues(stmt) && sqlite3_bind_int(stmt, colSerialNo, SerialNo) == SQLITE_OK;
}

bool TBaseSNFichier::ReadRow(sqlite3_stmt* stmt)
{
    if (!TBaseSRFichier::ReadRow(stmt))
        return false;
    SerialNo = sqlite3_column_int(stmt, colSerialNo);
    return true;
}

bool TBaseSNFichier::SameAsRow(sqlite3_stmt* stmt)
{
    return TBaseSRFichier::SameAsRow(stmt) && sqlite3_column_int(stmt, colSerialNo) == SerialNo;
}

void TBaseSNFichier::Clear()
{
    TBaseSRFichier::Clear();
    SerialNo = 0;
}

void TBaseSNFichier::FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry)
{
    TBaseSRFichier::FillFromSearchRec(folder, entry);
    SerialNo = static_cast<int32_t>(fsys::VolumeSerial(folder.isEmpty() ? QStringLiteral(".") : folder));
}
