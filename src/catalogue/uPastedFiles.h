#pragma once
// The file list a clipboard holds: "text/uri-list", else the "x-special/gnome-copied-files"
// that GNOME file managers (and others following them) publish for copy and cut.
#include <QStringList>

class QMimeData;

// Local paths, in the order given; links to other places and plain text give nothing.
QStringList PastedFilePaths(const QMimeData* data);
