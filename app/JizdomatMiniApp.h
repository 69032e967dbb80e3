// The application: names the settings' organisation, shows the main dialog
// and ends the program when the dialog ends.
#pragma once

#include <QApplication>

namespace jizdomat {

class CJizdomatMiniApp {
public:
    CJizdomatMiniApp(int& argc, char** argv);
    // Runs the main dialog; gives the program's exit status.
    int InitInstance();

private:
    QApplication m_app;
};

}  // namespace jizdomat
