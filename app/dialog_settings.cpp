#include "app/dialog_settings.h"

#include <QFile>
#include <QSettings>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Where and under which group the dialog keeps its state.
const char* const kOrganization = "QtProject";
const char* const kGroup = "FileDialog";

}  // namespace

TDialogSettingsKeeper::TDialogSettingsKeeper() {
  QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganization));
  file_ = settings.fileName();
  fileExisted_ = QFile::exists(file_);
  hadAnything_ = !settings.allKeys().isEmpty();
  hadDialogGroup_ = settings.childGroups().contains(QString::fromLatin1(kGroup));
  settings.beginGroup(QString::fromLatin1(kGroup));
  for (const QString& key : settings.allKeys()) dialogGroup_.insert(key, settings.value(key));
}

void TDialogSettingsKeeper::Restore() const {
  {
    QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganization));
    settings.remove(QString::fromLatin1(kGroup));
    if (hadDialogGroup_) {
      settings.beginGroup(QString::fromLatin1(kGroup));
      for (auto it = dialogGroup_.constBegin(); it != dialogGroup_.constEnd(); ++it) {
        settings.setValue(it.key(), it.value());
      }
      settings.endGroup();
    }
    settings.sync();
    if (hadAnything_ || !settings.allKeys().isEmpty()) return;
  }
  // Nothing was there before and nothing is now: not even the empty place.
#ifdef _WIN32
  // Each goes only when it holds no further keys (another program's).
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QtProject");
#else
  if (!fileExisted_) QFile::remove(file_);
#endif
}
