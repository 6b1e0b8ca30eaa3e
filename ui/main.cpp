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
#include <QWindow>

#include <clocale>
#include <string>
#include <utility>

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

// Loads `file` once the window is on the screen where it stays: a window
// manager places a new window before it first shows it, and a dialog or a
// failure box the load opens centres on the window's place by then, not on
// the corner it asked for.
void LoadOnceShown(TfmMain& window, std::string file)
{
    class TFirstExpose : public QObject {
    public:
        TFirstExpose(TfmMain& window, std::string file) : QObject(&window), Window(window), File(std::move(file)) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && Window.windowHandle()->isExposed()) {
                Window.windowHandle()->removeEventFilter(this);
                QTimer::singleShot(0, &Window, [window = &Window, file = File] { window->LoadFile(file); });
                deleteLater();
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        TfmMain& Window;
        std::string File;
    };
    if (window.windowHandle()->isExposed())
        QTimer::singleShot(0, &window, [&window, file = std::move(file)] { window.LoadFile(file); });
    else
        window.windowHandle()->installEventFilter(new TFirstExpose(window, std::move(file)));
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
        LoadOnceShown(fmMain, argv[1]);
    return application.exec();
}
