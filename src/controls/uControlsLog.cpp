/*
 * Defines the controls' logging category, with info messages and above shown by default.
 */
#include "uControlsLog.h"

Q_LOGGING_CATEGORY(lcControls, "cinelune.controls", QtInfoMsg)
