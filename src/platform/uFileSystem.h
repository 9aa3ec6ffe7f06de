#pragma once
// File-system facts the catalogue needs: statx times, the mount holding a path and
// the serial number of its volume.
#include "uDates.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace fsys {

// One directory entry as the catalogue records it.
struct TFileEntry {
    QString name;            // file name, without folder
    int64_t size = 0;
    uint32_t mode = 0;       // st_mode
    TDateTime creation = 0;  // birth time (modification time when the file system has none), local
    TDateTime modify = 0;    // modification time, local
};

// Looks the path up (symbolic links followed). False when it does not exist or cannot be read.
bool StatEntry(const QString& path, TFileEntry& entry);

// Modification time of the path as a local OLE date-time; 0 when it cannot be read.
TDateTime ModifyTime(const QString& path);

struct TMountInfo {
    QString mountPoint;  // ends with '/'
    QString fsType;      // e.g. "ext4", "nfs4", "fuse.sshfs"
    QString source;      // e.g. "/dev/sda1", "server:/export"
};

// The mount holding path (the longest mount point that contains it); false when unknown.
bool MountOf(const QString& path, TMountInfo& info);

// Mount point of the file system holding path, ending with '/' ("/" when unknown).
QString MountPointOf(const QString& path);

// Mount points of the local block-device file systems ("all drives"), never /proc,
// /sys, /dev or network mounts.
QStringList LocalMountPoints();

// True for file-system types reached over the network.
bool IsNetworkFsType(const QString& fsType);

// Volume serial number: the low 32 bits of statvfs().f_fsid; 0 for network file
// systems or when it cannot be read.
uint32_t VolumeSerial(const QString& path);

} // namespace fsys
