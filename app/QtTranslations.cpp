#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace jizdomat {

bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale)
{
    // Only Czech: in any other language Qt's English matches the program's English captions.
    if (locale.language() != QLocale::Czech)
        return false;
    auto* translator = new QTranslator(&application);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace jizdomat
