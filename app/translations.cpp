#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

bool InstallPolishTranslation(QCoreApplication& application) {
  // The platform's own texts (message-box buttons, file dialogs): beside
  // the program where a Windows deployment puts them, else Qt's own folder.
  const QString programDir = QCoreApplication::applicationDirPath();
  const QStringList folders = {programDir + "/translations", programDir,
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  auto* translator = new QTranslator(&application);
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_pl"), folder)) {
      QCoreApplication::installTranslator(translator);
      QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
      return true;
    }
  }
  // Without the file the platform's texts stay English; nothing else
  // depends on it.
  delete translator;
  return false;
}
