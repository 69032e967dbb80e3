// Points the program's settings at a fresh temporary folder for one test
// program, so no test reads or writes the user's own profile.
#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace jizdomat::test {

class IsolatedProfile {
public:
    IsolatedProfile()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    // The profile as the program opens it: organisation KORDEX, the executable's name.
    static QSettings Open() { return QSettings(QStringLiteral("KORDEX"), QCoreApplication::applicationName()); }

    static void Clear()
    {
        QSettings settings(QStringLiteral("KORDEX"), QCoreApplication::applicationName());
        settings.clear();
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace jizdomat::test
