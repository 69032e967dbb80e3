#include "app/QtDesktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "app/RecordFolderChooser.h"

namespace jizdomat {

namespace {

// Every box of the program is captioned with the application's name.
void RunMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

std::optional<QString> QtDesktop::ChooseRecordFolder(QWidget* owner)
{
    return RunRecordFolderChooser(owner);
}

std::optional<QString> QtDesktop::ChooseWorkbookFile(QWidget* owner)
{
    // An open dialog that also takes the name of a workbook that does not exist
    // yet; a name typed without an extension gets ".xls".
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QStringLiteral("Excel files *.xls (*.xls *.XLS)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDesktop::ChoosePdfFile(QWidget* owner, const QString& suggested)
{
    QFileDialog dialog(owner);
    dialog.selectFile(suggested);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilter(QStringLiteral("PDF *.pdf (*.pdf *.PDF)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDesktop::ShowMessage(QWidget* owner, const QString& text)
{
    RunMessageBox(owner, QMessageBox::NoIcon, text);
}

void QtDesktop::ShowError(QWidget* owner, const QString& text)
{
    RunMessageBox(owner, QMessageBox::Critical, text);
}

bool QtDesktop::AskYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDesktop::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

ViewerResult QtDesktop::ShowRoute(const std::string& kmlPath)
{
    return ShowRouteInViewer(kmlPath);
}

}  // namespace jizdomat
