#include "UserDialogs.h"

#include <QFileDialog>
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

std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode)
{
    const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // AnyFile: an open dialog hands back a name that does not exist; reading
    // it then fails with the file code's own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"Text files (*.txt)", "All files (*)"});
    dialog.setDefaultSuffix("txt");
    // A platform dialog may insist on an existing file when opening.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

TUserDialogs StandardUserDialogs()
{
    TUserDialogs dialogs;
    dialogs.AskOpenFileName = [](QWidget* parent) { return RunFileDialog(parent, QFileDialog::AcceptOpen); };
    dialogs.AskSaveFileName = [](QWidget* parent) { return RunFileDialog(parent, QFileDialog::AcceptSave); };
    dialogs.ShowFailure = [](QWidget* parent, const QString& caption, const QString& text) {
        const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return dialogs;
}
