#include "app/RecordFolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace jizdomat {

void BrowseCallback(const QFileDialog& chooser, QLabel& status, const QString& selected)
{
    const QString path = selected.isEmpty() ? chooser.directory().absolutePath() : selected;
    status.setText(QDir::toNativeSeparators(path));
}

std::optional<QString> RunRecordFolderChooser(QWidget* owner)
{
    // Qt's own folder dialog on every platform, because only its layout can
    // take the status line.
    QFileDialog chooser(owner, QStringLiteral("Vyběr složky záznamů"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);

    auto* status = new QLabel(&chooser);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* grid = qobject_cast<QGridLayout*>(chooser.layout()))
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&chooser, &QFileDialog::currentChanged, status,
                     [&chooser, status](const QString& path) { BrowseCallback(chooser, *status, path); });
    QObject::connect(&chooser, &QFileDialog::directoryEntered, status,
                     [&chooser, status](const QString&) { BrowseCallback(chooser, *status, QString()); });
    BrowseCallback(chooser, *status, QString());

    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir(chooser.selectedFiles().first()).absolutePath();
}

}  // namespace jizdomat
