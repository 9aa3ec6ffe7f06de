#pragma once
// Concrete file record, stored in "SRFichiers" when stored at this level; the blocks
// view reads rows of "VideoFichiers" through it (same leading columns).
#include "uBaseSRFichiers.h"

TTable& SRFichiersTable();

class TSRFichier : public TBaseSRFichier {
public:
    TSRFichier() { Table = &SRFichiersTable(); }
};
