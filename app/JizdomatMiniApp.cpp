#include "app/JizdomatMiniApp.h"

#include "app/JizdomatMiniDlg.h"
#include "app/QtDesktop.h"
#include "app/QtTranslations.h"

namespace jizdomat {

CJizdomatMiniApp::CJizdomatMiniApp(int& argc, char** argv) : m_app(argc, argv)
{
    // The settings live under KORDEX and the executable's base name, which is
    // Qt's application name when none is set.
    QCoreApplication::setOrganizationName(QStringLiteral("KORDEX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(JM_VERSION));
    InstallQtTranslations(m_app, QLocale::system());
}

int CJizdomatMiniApp::InitInstance()
{
    QtDesktop desktop;
    CJizdomatMiniDlg dialog(desktop);
    dialog.exec();
    return 0;
}

}  // namespace jizdomat
