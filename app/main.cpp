// JizdomatMini: the trip book's dialog.
#include "app/JizdomatMiniApp.h"

int main(int argc, char* argv[])
{
    jizdomat::CJizdomatMiniApp app(argc, argv);
    return app.InitInstance();
}
