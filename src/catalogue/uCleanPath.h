#pragma once
// The one spelling of a path that the catalogue stores and looks records up by.
#include <QString>

// path made absolute against base (the current folder when empty), with "." and ".."
// resolved and doubled '/' removed, by text only: symbolic links stay as named. A
// trailing '/' is kept. An empty path stays empty.
QString CleanAbsolutePath(const QString& path, const QString& base = QString());
