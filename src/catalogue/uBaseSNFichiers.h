#pragma once
// Serial level: a file record with the serial number of the volume that holds it.
#include "uBaseSRFichiers.h"

enum TSerialColumn { colSerialNo = 14 };

const TGridColumnsList& SerialColumns();

class TBaseSNFichier : public TBaseSRFichier {
public:
    int32_t SerialNo = 0;

    bool BindValues(sqlite3_stmt* stmt) override;
    bool ReadRow(sqlite3_stmt* stmt) override;
    bool SameAsRow(sqlite3_stmt* stmt) override;
    void Clear() override;
    void FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry) override;
};
