// Points the program's settings, place cache and named places at a fresh
// temporary folder for one test program, so no test reads or writes the
// user's own profile or places.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
    }

    // The place cache folder, emptied so that every lookup of a test reaches the server.
    void ForgetCachedPlaces() { QDir(m_dir.filePath("cache")).removeRecursively(); }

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
