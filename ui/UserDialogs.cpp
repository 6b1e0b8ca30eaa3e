#include "UserDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode)
{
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
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return dialogs;
}
