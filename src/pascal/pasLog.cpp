#include "pasLog.h"

// Defines the lcPascal logging category, enabling info messages and above.
Q_LOGGING_CATEGORY(lcPascal, "cinelune.pascal", QtInfoMsg)
