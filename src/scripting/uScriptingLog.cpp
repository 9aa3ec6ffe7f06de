/*
 * Defines the scripting logging category, enabled from info level by default.
 */
#include "uScriptingLog.h"

Q_LOGGING_CATEGORY(lcScripting, "cinelune.scripting", QtInfoMsg)
