/*
 * Defines the lcActions category, with info messages and above enabled by default.
 */
#include "uActionsLog.h"

Q_LOGGING_CATEGORY(lcActions, "cinelune.actions", QtInfoMsg)
