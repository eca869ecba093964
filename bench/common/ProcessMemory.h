#pragma once
// What the benches read of a program's memory from /proc.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <vector>

// Proportional set size of a process and all its descendants, in MB.
inline double FamilyPssMb(qint64 root) {
  std::vector<qint64> family{root};
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (std::size_t i = 0; i < family.size(); ++i) {
    for (const QString& pid : pids) {
      bool number = false;
      const qint64 id = pid.toLongLong(&number);
      if (!number) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      // the parent is the second field after the name in parentheses
      const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 1 && fields[1].toLongLong() == family[i]) family.push_back(id);
    }
  }
  double kb = 0;
  for (qint64 id : family) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(id));
    if (!rollup.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : rollup.readAll().split('\n'))
      if (line.startsWith("Pss:")) kb += line.mid(4).trimmed().split(' ').value(0).toDouble();
  }
  return kb / 1024.0;
}
