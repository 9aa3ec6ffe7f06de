#pragma once
// The zip reader's messages in the GUI: a warning box. Called from a worker thread,
// the box is queued to the main thread so extraction does not wait for the user.
#include "ZipMcpt.h"

TZipMessageSink ZipMessageBoxSink();
