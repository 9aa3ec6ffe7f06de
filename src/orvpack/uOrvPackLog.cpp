/*
 * Defines the module's Qt logging category; debug messages start disabled.
 */
#include "uOrvPackLog.h"

Q_LOGGING_CATEGORY(lcOrvPack, "cinelune.orvpack", QtInfoMsg)
