#include "app/native_path.h"

#include <QDir>
#include <QFile>

std::string PathToNative(const QString& path) {
#ifdef _WIN32
  // The editor control and the launcher take UTF-8 paths and convert them
  // for the wide file functions themselves.
  return QDir::toNativeSeparators(path).toUtf8().toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}
