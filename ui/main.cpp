// Wavelet Demo: the engine's filter table is built by static initialisation,
// before the application object and the window exist.
#include <QApplication>

#include "unMain.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TfmMain fmMain;
    fmMain.show();
    return application.exec();
}
