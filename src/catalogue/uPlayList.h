#pragma once
// Reading a playlist: one path or wildcard pattern per line, relative lines beside the
// playlist.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The entries of a playlist's bytes (Unicode after a byte-order mark, else the system
// code page): each line trimmed of blanks and control characters, empty lines and
// lines starting with '#' skipped, every entry absolute (against base) and clean.
QStringList PlayListEntries(const QByteArray& data, const QString& base);
