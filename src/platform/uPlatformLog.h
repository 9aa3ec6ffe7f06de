#pragma once
// Log category of the platform library. Caught failures are logged here with their
// context before the caller gets its false/0/empty result. Enable debug lines with
// QT_LOGGING_RULES="cinelune.platform.debug=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
