// ShowRouteInViewer: which viewer is started, with what arguments, found on a
// PATH that holds stand-in viewers recording how they were called.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "viewer/RouteViewer.h"

namespace jizdomat {
namespace {

class RouteViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toUtf8());
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }

    // A viewer that writes its name and arguments, one a line, to called.txt.
    void InstallViewer(const QString& name) const
    {
        QFile script(QDir(m_bin.path()).filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\" > \"" + CalledPath().toUtf8() +
                     ".part\"\n"
                     "/bin/mv \"" +
                     CalledPath().toUtf8() + ".part\" \"" + CalledPath().toUtf8() + "\"\n");
        // Linux refuses to execute a file that is still open for writing, so it is closed first.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString CalledPath() const { return QDir(m_work.path()).filePath("called.txt"); }

    // The stand-in's record, once it has run (it runs detached).
    QStringList Called() const
    {
        QElapsedTimer timer;
        timer.start();
        // Waits at most ten seconds; if no viewer ran, the open below fails and the list is empty.
        while (!QFile::exists(CalledPath()) && timer.elapsed() < 10000)
            QThread::msleep(20);
        QFile file(CalledPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_bin;
    QTemporaryDir m_work;
    QByteArray m_savedPath;
};

struct ViewerCase {
    QStringList installed;
    QStringList expected;  // the program's name and its arguments before the file
};

TEST_F(RouteViewerTest, StartsTheFirstViewerFoundWithTheAbsolutePath)
{
    // Each row installs one viewer fewer, so the results show the order of preference.
    const ViewerCase cases[] = {
        {{"google-earth-pro", "xdg-open", "gio"}, {"google-earth-pro"}},
        {{"xdg-open", "gio"}, {"xdg-open"}},
        {{"gio"}, {"gio", "open"}},
    };
    const QString kml = QDir(m_work.path()).filePath("TEST.KML");
    for (const ViewerCase& c : cases) {
        SCOPED_TRACE(c.installed.join(' ').toStdString());
        // This removes the folder too, so it is made again.
        QDir(m_bin.path()).removeRecursively();
        QDir().mkpath(m_bin.path());
        // A record left from the case before would end the wait in Called() at once.
        QFile::remove(CalledPath());
        for (const QString& name : c.installed)
            InstallViewer(name);
        EXPECT_EQ(ShowRouteInViewer(kml.toStdString()), ViewerResult::Shown);
        EXPECT_EQ(Called(), c.expected + QStringList{kml});
    }
}

TEST_F(RouteViewerTest, RelativePathIsMadeAbsolute)
{
    // The leading dash would look like an option; an absolute path starts with a slash.
    InstallViewer("google-earth-pro");
    EXPECT_EQ(ShowRouteInViewer("-route.kml"), ViewerResult::Shown);
    EXPECT_EQ(Called(), QStringList({"google-earth-pro", QDir::current().absoluteFilePath("-route.kml")}));
}

TEST_F(RouteViewerTest, NoViewerWhenNoneIsInstalled)
{
    EXPECT_EQ(ShowRouteInViewer(QDir(m_work.path()).filePath("TEST.KML").toStdString()), ViewerResult::NoViewer);
}

}  // namespace
}  // namespace jizdomat
