// Qt's own dialogs (file and folder choosers, "Save As", the buttons of a
// message box) speak the language of the desktop: on a Czech one they take
// Qt's Czech translations, as the system's Qt packages install them. The
// program's own texts are Czech already and are not translated.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace jizdomat {

// Installs Qt's Czech texts into `application` when `locale` is Czech; true
// when it did (false also when the translations are not installed).
bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace jizdomat
