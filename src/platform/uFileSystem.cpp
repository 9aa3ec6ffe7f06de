/*
 * Answers file-system questions about a path by calling statx, statfs and statvfs and by parsing
 * /proc/self/mountinfo. StatEntry fills a TFileEntry, and ModifyTime reuses it. MountOf,
 * MountPointOf and LocalMountPoints each reread the mount table through ReadMounts, so no mount
 * state is kept between calls. VolumeSerial combines statfs type checks with MountOf so that
 * network file systems give 0.
 */
#include "uFileSystem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace fsys {

namespace {

TDateTime FromTimestamp(const struct statx_timestamp& t)
{
    // Whole seconds become milliseconds and nanoseconds are truncated to milliseconds before
    // MSecsToOle converts the sum; tv_sec 10 with tv_nsec 999999999 gives 10999 ms.
    return MSecsToOle(static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

// mountinfo escapes blanks, tabs, newlines and backslashes as octal.
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is only taken when three characters follow the backslash and the first is 0 to
        // 3, so the octal value is at most 0377 and fits in one byte; "\040" becomes a blank. A
        // trailing or malformed backslash is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // decodeName turns the raw bytes into text with the local 8-bit file name encoding.
    return QFile::decodeName(out);
}

QList<TMountInfo> ReadMounts()
{
    QList<TMountInfo> mounts;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return mounts;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The mount point is the fifth field, and the type and source are the two fields after a
        // lone "-". Lines with fewer than five fields, with the separator before the seventh field
        // or missing, or without two fields after it, are skipped. This includes the empty piece
        // after the final newline.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        TMountInfo m;
        m.mountPoint = Unescape(fields[4]);
        // The trailing '/' lets MountOf compare whole path components with startsWith: "/mnt/a/"
        // does not prefix "/mnt/ab/".
        if (!m.mountPoint.endsWith(u'/'))
            m.mountPoint += u'/';
        m.fsType = QString::fromUtf8(fields[dash + 1]);
        m.source = Unescape(fields[dash + 2]);
        mounts.append(m);
    }
    return mounts;
}

// statfs magic numbers of network file systems.
bool IsNetworkMagic(long type)
{
    switch (static_cast<unsigned long>(type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564CUL:      // NCP
    case 0x5346414FUL:  // AFS
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // CEPH
        return true;
    default:
        return false;
    }
}

} // namespace

bool StatEntry(const QString& path, TFileEntry& entry)
{
    if (path.isEmpty())
        return false;
    struct statx sx {};
    const QByteArray p = QFile::encodeName(path);
    // Without AT_SYMLINK_NOFOLLOW, statx follows symbolic links. Birth time is requested, but it
    // is only used when the kernel sets STATX_BTIME in stx_mask.
    if (statx(AT_FDCWD, p.constData(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    entry.name = QFileInfo(path).fileName();
    entry.size = static_cast<int64_t>(sx.stx_size);
    entry.mode = sx.stx_mode;
    entry.modify = FromTimestamp(sx.stx_mtime);
    entry.creation = (sx.stx_mask & STATX_BTIME) ? FromTimestamp(sx.stx_btime) : entry.modify;
    return true;
}

TDateTime ModifyTime(const QString& path)
{
    TFileEntry e;
    // A path that cannot be read gives 0.0, not an error.
    return StatEntry(path, e) ? e.modify : 0.0;
}

bool MountOf(const QString& path, TMountInfo& info)
{
    // canonicalFilePath resolves links but is empty for a path that does not exist. The absolute
    // path is then used, so a path not yet created still maps to the mount above it.
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = QFileInfo(path).absoluteFilePath();
    // The slash lets a mount point itself match, e.g. "/mnt/a" becomes "/mnt/a/" and equals that
    // mount's point.
    if (!target.endsWith(u'/'))
        target += u'/';
    bool found = false;
    for (const TMountInfo& m : ReadMounts()) {
        // Later entries over the same point hide earlier ones, hence >=.
        if (target.startsWith(m.mountPoint) && (!found || m.mountPoint.size() >= info.mountPoint.size())) {
            info = m;
            found = true;
        }
    }
    return found;
}

QString MountPointOf(const QString& path)
{
    TMountInfo m;
    return MountOf(path, m) ? m.mountPoint : QStringLiteral("/");
}

QStringList LocalMountPoints()
{
    QStringList points;
    for (const TMountInfo& m : ReadMounts()) {
        // Only sources starting with "/dev/" count, so mounts whose source is not a device path
        // are left out, as are network types.
        if (!m.source.startsWith(QLatin1String("/dev/")) || IsNetworkFsType(m.fsType))
            continue;
        if (m.mountPoint.startsWith(QLatin1String("/proc/")) || m.mountPoint.startsWith(QLatin1String("/sys/"))
            || m.mountPoint.startsWith(QLatin1String("/dev/")) || m.fsType == QLatin1String("squashfs"))
            continue;
        // A point mounted more than once is listed once, in first-seen order.
        if (!points.contains(m.mountPoint))
            points.append(m.mountPoint);
    }
    return points;
}

bool IsNetworkFsType(const QString& fsType)
{
    static const QStringList kNetwork = {
        "nfs", "nfs4", "cifs", "smb", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
        "lustre", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.glusterfs", "fuse.s3fs",
        "fuse.gvfsd-fuse", "fuse.smbnetfs", "fuse.curlftpfs"};
    // The type is lowercased before the lookup, so "NFS4" matches "nfs4".
    return kNetwork.contains(fsType.toLower());
}

uint32_t VolumeSerial(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct statfs sf {};
    // A failed statfs or a network magic number gives 0.
    if (statfs(p.constData(), &sf) != 0 || IsNetworkMagic(sf.f_type))
        return 0;
    // FUSE serves local disks (ntfs-3g) and remote ones (sshfs) alike: ask the mount table.
    constexpr unsigned long kFuseMagic = 0x65735546UL;
    TMountInfo m;
    // The mount table is consulted only when statfs reports the FUSE type; the fsType then
    // decides.
    if (static_cast<unsigned long>(sf.f_type) == kFuseMagic && MountOf(path, m) && IsNetworkFsType(m.fsType))
        return 0;
    struct statvfs sv {};
    if (statvfs(p.constData(), &sv) != 0)
        return 0;
    // Only the low 32 bits of f_fsid are kept. An fsid of 0 is indistinguishable from the network
    // and failure cases.
    return static_cast<uint32_t>(sv.f_fsid & 0xFFFFFFFFUL);
}

} // namespace fsys
