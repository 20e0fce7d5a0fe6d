#include "core/platform/process_readings.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace qn::process {

std::optional<QByteArray> procFile(qint64 pid, const char* name)
{
    if (pid <= 0)
        return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<qint64> cpuTicks(qint64 pid)
{
    const std::optional<QByteArray> line = procFile(pid, "stat");
    if (!line)
        return std::nullopt;
    // After the command's name (in parentheses, and free to hold anything): state is field 3,
    // user and system time fields 14 and 15.
    const qsizetype end = line->lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line->mid(end + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

std::optional<qint64> residentAnonymousKiB(qint64 pid)
{
    const std::optional<QByteArray> status = procFile(pid, "status");
    if (!status)
        return std::nullopt;
    for (const QByteArray& line : status->split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    return std::nullopt;
}

std::map<qint64, qint64> parents()
{
    std::map<qint64, qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            out[pid] = fields[1].toLongLong();
    }
    return out;
}

qint64 rollupKiB(qint64 pid, std::initializer_list<QByteArrayView> fields)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        for (const QByteArrayView field : fields)
            if (colon > 0 && QByteArrayView(line).first(colon) == field)
                total += line.mid(colon + 1).trimmed().split(' ').first().toLongLong();
    }
    return total;
}

AnonymousByKind anonymousByKind(qint64 pid)
{
    AnonymousByKind out;
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    qint64* kind = nullptr;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's first line begins with its range ("start-end perms offset dev inode name"),
        // the lines about it with a field's name ("Anonymous:").
        const QByteArray first = line.left(line.indexOf(' '));
        if (first.contains('-') && !first.endsWith(':')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QByteArray name = fields.size() > 5 ? fields[5] : QByteArray();
            kind = name.isEmpty() ? &out.unnamed : name == "[heap]" ? &out.heap : name.startsWith('/') ? &out.files : &out.other;
            continue;
        }
        if (kind && line.startsWith("Anonymous:"))
            *kind += line.mid(10).trimmed().split(' ').first().toLongLong();
    }
    return out;
}

std::vector<qint64> processTree(qint64 root, qint64 excluded)
{
    const std::map<qint64, qint64> parent = parents();
    std::vector<qint64> tree;
    for (const auto& [pid, ppid] : parent) {
        qint64 p = pid;
        while (p > 1 && p != excluded) {
            if (p == root) {
                tree.push_back(pid);
                break;
            }
            const auto it = parent.find(p);
            p = it == parent.end() ? 0 : it->second;
        }
    }
    return tree;
}

qint64 treePssKiB(qint64 root, qint64 excluded)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root, excluded))
        total += pssKiB(pid);
    return total;
}

} // namespace qn::process
