/*
 * Builds a one-line block whose inner panel covers it entirely, so no border shows. The panel
 * holds a label with a file record's list name. ReadFromSource fills the record and the label.
 * SetSelected passes the state to the base block and then restyles the label through Dress, which
 * remembers the last look it applied.
 */
#include "uSRFichierBloc.h"

#include "platform/uGraphics.h"

#include <QLabel>
#include <QResizeEvent>

namespace {

constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor cl3DLight = clSystemColor | 22;

} // namespace

TSRFichierBloc::TSRFichierBloc(QWidget* parent) : TBorderBloc(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(clAppWorkSpace));
    setPalette(pal);
    BorderShape->hide();
    InnerPanel->setFrameShape(QFrame::NoFrame);
    QPalette inner = InnerPanel->palette();
    inner.setColor(QPalette::Window, ToQColor(clBtnFace));
    InnerPanel->setPalette(inner);

    labListName = new QLabel(InnerPanel);
    labListName->setObjectName(QStringLiteral("labListName"));
    labListName->setGeometry(4, 0, 312, 20);
    labListName->setAutoFillBackground(true);
    labListName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labListName->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    labListName->setFont(f);
    // The resize triggers resizeEvent, which stretches the inner panel to the new size.
    resize(DesignWidth, DesignHeight);
    // m_dressed starts at -1, so this first call is never skipped and applies the unselected look.
    Dress(false);
}

void TSRFichierBloc::Dress(bool selected)
{
    // Repeated calls with the same flag change neither the palette nor the font.
    if (m_dressed == int(selected))
        return;
    m_dressed = int(selected);
    QPalette pal = labListName->palette();
    pal.setColor(QPalette::Window, ToQColor(selected ? clInfoBk : cl3DLight));
    pal.setColor(QPalette::WindowText, ToQColor(clBlack));
    labListName->setPalette(pal);
    QFont f = labListName->font();
    f.setBold(selected);
    labListName->setFont(f);
}

void TSRFichierBloc::SetSelected(bool selected)
{
    TBorderBloc::SetSelected(selected);
    Dress(selected);
}

bool TSRFichierBloc::ReadFromSource(TBlocsSource* source)
{
    auto* table = dynamic_cast<TTableSource*>(source);
    // Another kind of source, or a failed read, leaves an empty record and a blank label, so no
    // earlier name stays shown.
    if (!table || !m_fichier.ReadFromSource(*table)) {
        m_fichier.Clear();
        labListName->clear();
        return false;
    }
    labListName->setText(m_fichier.ListName);
    return true;
}

void TSRFichierBloc::resizeEvent(QResizeEvent* event)
{
    TBorderBloc::resizeEvent(event);
    // The inner panel fills this block: no border shows.
    InnerPanel->setGeometry(0, 0, event->size().width(), event->size().height());
}
