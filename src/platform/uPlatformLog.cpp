/*
 * Defines the platform library's log category; info and higher are shown by default.
 */
#include "uPlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "cinelune.platform", QtInfoMsg)
