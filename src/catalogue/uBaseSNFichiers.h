#pragma once
// Serial level: a file record with the serial number of the volume that holds it.
#include "uBaseSRFichiers.h"

enum TSerialColumn { colSerialNo = 14 };

const TGridColumnsList& SerialColumns();

class TBaseSNFichier : public TBaseSRFichier {
public:
    int32_t SerialNo = 0;

    bool BindValues(TStmt& stmt) override;
    bool ReadRow(const TStmt& stmt) override;
    bool SameAsRow(const TStmt& stmt) override;
    void Clear() override;
    void FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry) override;
};
