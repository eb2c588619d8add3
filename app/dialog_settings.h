#pragma once
// Qt's file dialog writes its history and last folder into the user's
// settings of "QtProject" (a file in the configuration folder elsewhere,
// the registry on Windows) each time one is destroyed, though Velmora
// keeps no settings. This takes back what the window's dialogs wrote.

#include <QString>
#include <QVariantMap>

class TDialogSettingsKeeper {
 public:
  // Remembers the settings as they are, before the first dialog is built.
  TDialogSettingsKeeper();
  // Puts them back as they were, once the dialogs are gone: what another
  // program keeps there stays, what the dialogs added goes.
  void Restore() const;

 private:
  bool hadDialogGroup_ = false;
  bool hadAnything_ = false;
  bool fileExisted_ = false;
  QString file_;
  QVariantMap dialogGroup_;
};
