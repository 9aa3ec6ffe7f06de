/*
 * Defines the catalogue's logging category, shown from info messages upward.
 */
#include "uCatalogueLog.h"

Q_LOGGING_CATEGORY(lcCatalogue, "cinelune.catalogue", QtInfoMsg)
