#include "window-qt/SaveFileDialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "window-qt/CoreText.h"
#include "results/WindowTexts.h"

namespace qtwindow {

SaveFileDialog::SaveFileDialog(QWidget* parent, windowcore::Export which) : QFileDialog(parent) {
    if (which == windowcore::Export::Links)
        setObjectName(QStringLiteral("通用对话框2"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt reads a file type's patterns only from ASCII parentheses; the caption's full-width
    // ones hold none. So the type carries its pattern as an ASCII detail that the combo box
    // hides, leaving the caption itself on show.
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    const windowcore::SaveFacts& facts = windowcore::saveFacts(which);
    QStringList filters;
    for (const listtools::TableFileType& type : facts.types) {
        m_types.push_back({fromCoreText(type.caption), fromCoreText(type.suffix)});
        filters << m_types.back().caption + QStringLiteral(" (*.") + m_types.back().suffix + QStringLiteral(")");
    }
    setNameFilters(filters);
    setDefaultSuffix(m_types.empty() ? QString() : m_types.front().suffix);
    // A type picked from the list: its suffix goes to a name typed without one.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) { followFileType(filter); });
    selectFile(fromCoreText(facts.initialName));
}

void SaveFileDialog::followSelectedFileType() {
    followFileType(selectedNameFilter());
}

std::size_t SaveFileDialog::typeOf(const QString& selected) const {
    // With the details hidden, the type list may answer the caption alone.
    const QStringList filters = nameFilters();
    for (std::size_t index = 0; index < m_types.size(); ++index)
        if (selected == filters.value(static_cast<qsizetype>(index)) || selected == m_types[index].caption)
            return index;
    return 0;
}

void SaveFileDialog::followFileType(const QString& selected) {
    if (!m_types.empty())
        setDefaultSuffix(m_types[typeOf(selected)].suffix);
}

std::optional<windowcore::SaveAnswer> SaveFileDialog::askSavePath(const windowcore::SaveOffer& offer) {
    setDirectory(fromPath(offer.folder));
    // A remembered full path takes the dialog to its folder, as the name proposed first.
    selectFile(offer.proposed.empty() ? fromCoreText(offer.initialName) : fromPath(offer.proposed));
    if (offer.type < m_types.size()) {
        selectNameFilter(nameFilters().value(static_cast<qsizetype>(offer.type)));
        setDefaultSuffix(m_types[offer.type].suffix);
    }
    const int result = m_driver ? m_driver(*this) : exec();
    const QStringList files = selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        return std::nullopt;
    return windowcore::SaveAnswer{toPath(files.first()), typeOf(selectedNameFilter())};
}

void SaveFileDialog::accept() {
    // A name typed without a suffix gets the one of the file type selected now.
    followSelectedFileType();
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        if (!chosen.dir().exists()) {
            auto* warning = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                            QStringLiteral("文件夹不存在：%1\n请检查路径后重试。")
                                                .arg(QDir::toNativeSeparators(chosen.absolutePath())),
                                            QMessageBox::Ok, this);
            warning->button(QMessageBox::Ok)->setText(fromCoreText(results::okButtonCaption()));
            warning->setAttribute(Qt::WA_DeleteOnClose);
            warning->open();
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace qtwindow
