#include "UserDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>

namespace {

// Gives the window that owned a modal dialog its activation back once the
// dialog has closed. A window manager does that by itself; without one the X
// server hands the keyboard to the root window, and the main window would take
// no shortcut, and keys only while the pointer is over it, until clicked.
void ReactivateOwner(QWidget* parent)
{
    if (parent == nullptr)
        return;
    QWidget* owner = parent->window();
    owner->raise();
    owner->activateWindow();
}

// The suffix that a filter such as "PNG image (*.png)" names.
QString FilterSuffix(const QString& filter)
{
    const qsizetype star = filter.lastIndexOf("*.");
    return star < 0 ? QString() : filter.mid(star + 2).chopped(1);
}

std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QStringList& filters,
                                     const QString& defaultSuffix)
{
    const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // AnyFile: an open dialog hands back a name that does not exist; reading
    // it then fails with the file code's own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    // A platform dialog may insist on an existing file when opening.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString chosen = dialog.selectedFiles().constFirst();
    // Without a default suffix the type of file is the filter's, so a name
    // typed bare gets the suffix of the filter selected when accepted.
    const QString filterSuffix = FilterSuffix(dialog.selectedNameFilter());
    if (defaultSuffix.isEmpty() && !filterSuffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += "." + filterSuffix;
    return chosen;
}

}  // namespace

TUserDialogs StandardUserDialogs()
{
    TUserDialogs dialogs;
    const QStringList signalFilters{"Text files (*.txt)", "All files (*)"};
    const QStringList pictureFilters{"PNG image (*.png)", "SVG drawing (*.svg)", "PDF document (*.pdf)"};
    dialogs.AskOpenFileName = [signalFilters](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptOpen, signalFilters, "txt");
    };
    dialogs.AskSaveFileName = [signalFilters](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, signalFilters, "txt");
    };
    dialogs.AskPictureFileName = [pictureFilters](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, pictureFilters, QString());
    };
    dialogs.ShowFailure = [](QWidget* parent, const QString& caption, const QString& text) {
        const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return dialogs;
}
