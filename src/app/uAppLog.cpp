/*
 * Defines the application's logging category, with info messages and above enabled by default.
 */
#include "uAppLog.h"

Q_LOGGING_CATEGORY(lcApp, "cinelune.app", QtInfoMsg)
