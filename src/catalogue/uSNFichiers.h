#pragma once
// Concrete serial-level record ("SNFichiers", described in memory only).
#include "uBaseSNFichiers.h"

TTable& SNFichiersTable();

class TSNFichier : public TBaseSNFichier {
public:
    TSNFichier() { Table = &SNFichiersTable(); }
};
