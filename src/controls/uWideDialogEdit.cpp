/*
 * Read-only path box: a framed panel that holds a frameless QLineEdit and a browse tool button,
 * laid out by hand whenever the panel resizes or the button width changes. A click goes to the
 * subclass's ButtonClick, which fills a request from the public fields and hands it to the
 * replaceable DialogRunner; the default runners build a QFileDialog. When the dialog is accepted,
 * the subclass stores and shows the chosen path and calls OnAfterDialog. On cancel, or when there
 * is no runner, it calls OnAbortDialog with the path unchanged.
 */
#include "uWideDialogEdit.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

TWideDialogEdit::TWideDialogEdit(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Gives the panel a default height of 21 while keeping whatever width it has.
    resize(width(), 21);

    m_edit = new QLineEdit(this);
    // The user cannot type in the box; its text changes only through ShowText.
    m_edit->setReadOnly(true);
    m_edit->setFrame(false);
    m_edit->setBackgroundRole(QPalette::Base);

    m_button = new QToolButton(this);
    m_button->setAutoRaise(false);
    m_button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The lambda calls the virtual ButtonClick at click time, so the subclass override runs.
    connect(m_button, &QToolButton::clicked, this, [this]() { ButtonClick(); });
    // Lays the children out at once, since no resize event has been delivered yet.
    layoutChildren();
}

QString TWideDialogEdit::ButtonHint() const
{
    return m_button->toolTip();
}

void TWideDialogEdit::SetButtonHint(const QString& hint)
{
    m_button->setToolTip(hint);
}

void TWideDialogEdit::SetButtonWidth(int w)
{
    m_buttonWidth = w;
    layoutChildren();
}

QString TWideDialogEdit::Text() const
{
    return m_edit->text();
}

void TWideDialogEdit::ShowText(const QString& text)
{
    m_edit->setText(text);
    // Moves the cursor to the start so that a long path shows its beginning rather than its end.
    m_edit->setCursorPosition(0);
}

void TWideDialogEdit::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    layoutChildren();
}

void TWideDialogEdit::layoutChildren()
{
    // The panel's outer size, children placed inside its border.
    const int w = width(), h = height();
    const QPoint o = contentsRect().topLeft();
    // Origins come from contentsRect, but sizes come from the outer size. With a 200x21 panel, a
    // 1-pixel frame and the default button width of 21, the edit is at (1,2) sized 175x19 and the
    // button at (176,2) sized 21x17. The max(0, …) calls keep tiny panels from getting negative
    // sizes.
    m_edit->setGeometry(o.x() + 0, o.y() + 1, std::max(0, w - m_buttonWidth - 4), std::max(0, h - 2));
    m_button->setGeometry(o.x() + w - m_buttonWidth - 4, o.y() + 1, m_buttonWidth, std::max(0, h - 4));
}

// ---------------------------------------------------------------------------

TWideFileEdit::TWideFileEdit(QWidget* parent) : TWideDialogEdit(parent)
{
    // The default runner builds a modal open-file dialog from the request. It returns false,
    // leaving chosen unchanged, on cancel or when nothing is selected.
    DialogRunner = [](QWidget* parent, const TOpenDialogRequest& r, QString& chosen) {
        QFileDialog dlg(parent, r.Title, r.InitialDir);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setOptions(r.Options);
        const QStringList filters = NameFilters(r.Filter);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // FilterIndex counts from 1; an index out of range leaves the dialog's own default
            // filter selected.
            if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size())
                dlg.selectNameFilter(filters.at(r.FilterIndex - 1));
        }
        // QFileDialog wants the suffix without its dot, so ".db3" becomes "db3".
        dlg.setDefaultSuffix(r.DefaultExt.startsWith(QLatin1Char('.')) ? r.DefaultExt.mid(1) : r.DefaultExt);
        if (!r.FileName.isEmpty())
            dlg.selectFile(r.FileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        chosen = dlg.selectedFiles().first();
        return true;
    };
}

void TWideFileEdit::SetFileName(const QString& name)
{
    m_fileName = name;
    ShowText(name);
}

// The filter is read as description/pattern pairs, and an odd element left at the end is dropped.
// An empty filter splits into one element and yields an empty list. For example, "Bases
// (*.db3)|*.db3;*.db|Tous|*.*" gives "Bases (*.db3 *.db)" and "Tous (*.*)".
QStringList TWideFileEdit::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts.at(i);
        // Descriptions often already show their patterns: "Bases (*.db3)".
        if (description.contains(QLatin1Char('(')))
            description = description.left(description.indexOf(QLatin1Char('('))).trimmed();
        out << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
    }
    return out;
}

void TWideFileEdit::ButtonClick()
{
    TOpenDialogRequest r;
    r.Title = DialogTitle;
    r.InitialDir = InitialDir;
    // The dialog starts from the stored file name, which SetFileName keeps equal to the shown
    // text.
    r.FileName = m_fileName;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.Options = DialogOptions;
    r.DefaultExt = DefaultExt;
    QString chosen;
    // With no runner installed, the click takes the abort path.
    if (DialogRunner && DialogRunner(this, r, chosen)) {
        SetFileName(chosen);
        if (OnAfterDialog)
            OnAfterDialog(this, m_fileName);
    } else if (OnAbortDialog) {
        OnAbortDialog(this, m_fileName);
    }
}

// ---------------------------------------------------------------------------

TWideDirectoryEdit::TWideDirectoryEdit(QWidget* parent) : TWideDialogEdit(parent)
{
    DialogRunner = [](QWidget* parent, const TFolderDialogRequest& r, QString& chosen) {
        QFileDialog dlg(parent, r.Title);
        dlg.setFileMode(QFileDialog::Directory);
        // Only folders are listed, and ReadOnly stops the dialog from creating new ones unless
        // CanCreateNew is set.
        QFileDialog::Options o = QFileDialog::ShowDirsOnly;
        if (!r.CanCreateNew)
            o |= QFileDialog::ReadOnly;
        dlg.setOptions(o);
        if (!r.Folder.isEmpty()) {
            // Open on the folder's parent with the folder selected.
            const QFileInfo fi(QDir::cleanPath(r.Folder));
            dlg.setDirectory(fi.absolutePath());
            dlg.selectFile(fi.fileName());
        } else {
            // Without a folder, the dialog opens on Root, or on the home directory when Root is
            // empty.
            dlg.setDirectory(r.Root.isEmpty() ? QDir::homePath() : r.Root);
        }
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        chosen = dlg.selectedFiles().first();
        return true;
    };
}

void TWideDirectoryEdit::SetFolder(const QString& folder)
{
    m_folder = folder;
    ShowText(folder);
}

void TWideDirectoryEdit::ButtonClick()
{
    // A folder that no longer exists is forgotten, so the dialog opens on Root or home. An abort
    // then reports an empty folder.
    if (!QFileInfo(m_folder).isDir())
        m_folder.clear();
    TFolderDialogRequest r;
    r.Title = DialogTitle;
    r.Root = Root;
    r.Folder = m_folder;
    r.CanCreateNew = CanCreateNew;
    QString chosen;
    // An empty choice is treated like a cancel.
    if (DialogRunner && DialogRunner(this, r, chosen) && !chosen.isEmpty()) {
        // Folders picked through the dialog always end in '/'; values given directly to SetFolder
        // are kept as given.
        if (!chosen.endsWith(QLatin1Char('/')))
            chosen += QLatin1Char('/');
        SetFolder(chosen);
        if (OnAfterDialog)
            OnAfterDialog(this, m_folder);
    } else if (OnAbortDialog) {
        OnAbortDialog(this, m_folder);
    }
}
