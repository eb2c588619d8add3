#pragma once
// The platform's own texts in Polish.

class QCoreApplication;

// Loads Qt's Polish translation of its own texts (buttons "Tak", "Nie",
// "Anuluj", the file dialogs) whatever the user's locale. Returns false,
// and changes nothing, when the translation file is not installed.
bool InstallPolishTranslation(QCoreApplication& application);
