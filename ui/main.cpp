// Wavelet Demo: the engine's filter table is built by static initialisation,
// before the application object and the window exist.
//
// The application gets no name of its own: the failure boxes take their title
// from the executable's name. It does get its icon, in every rendered size so
// the window manager never has to scale a large one down, and the name of its
// desktop entry, so a desktop shows the installed entry's icon and name for it.
//
// `wavelet-demo FILE` loads FILE once the window shows, as File > Load would,
// so that a failure's box opens over the window; arguments after the first
// are ignored, as a desktop hands over one file (%f).
#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QTimer>

#include <clocale>
#include <string>

#include "ui/unMain.h"

namespace {

QIcon ApplicationIcon()
{
    // The build compiles every rendered size into the resource folder.
    QIcon icon;
    for (QDirIterator renderings(QStringLiteral(":/icons")); renderings.hasNext();)
        icon.addFile(renderings.next());
    return icon;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Qt takes the C library's locale from the environment; the texts made
    // with printf and the numbers read with strtod keep their decimal point
    // whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("wavelet-demo"));
    TfmMain fmMain;
    fmMain.show();
    // A window manager activates a new window by itself; without one the
    // window would take no key or shortcut until clicked.
    fmMain.activateWindow();
    // argv, not arguments(): a file name is bytes, and text would not keep
    // one that is not UTF-8. QApplication has taken its own options out.
    if (argc > 1)
        QTimer::singleShot(0, &fmMain, [&fmMain, file = std::string(argv[1])] { fmMain.LoadFile(file); });
    return application.exec();
}
