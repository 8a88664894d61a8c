/*
 * Builds the about box once, in the constructor, as a column of labels above an OK button that
 * accepts the dialog. The fixed lines are literals or resource strings; the release and edition
 * lines come from two static functions that need no dialog. The size is fixed last, because the
 * size hint counts only the widgets already in the layout.
 */
#include "app/dialogs/AboutDlg.h"

#include "context/ZelApp.h"
#include "platform/Files.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Only a line whose text varies is given a name and control id, so that it can be found in the
// dialog. The label belongs to `parent`, which deletes it.
QLabel* Line(QWidget* parent, const std::string& text, const char* name = nullptr, int id = 0)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    if (name) {
        label->setObjectName(name);
        label->setProperty("controlId", id);
    }
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent, const std::string& programFile)
    : QDialog(parent)
{
    setObjectName("AboutDlg");
    CModalDialog::HelpOnF1(this, [] { return static_cast<UINT>(IDD); });
    const std::string title(LoadString(IDS_APP_TITLE));
    setWindowTitle(QString::fromStdString("About " + title));
    auto* layout = new QVBoxLayout(this);
    QLabel* name = Line(this, title + " Version 1.0");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    layout->addWidget(Line(this, "Heart rate variability measurement and training"));
    layout->addWidget(Line(this, ReleaseText(programFile.empty() ? Files::ProgramFolder() + "/zel" : programFile),
        "release", IDC_RELEASE));
    layout->addWidget(Line(this, EditionText(theApp.nEdition), "edition", IDC_EDITION));
    layout->addWidget(Line(this, std::string(LoadString(IDS_COMPANY_NAME))));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The size of its content, at least that of its template; not resizable.
    setFixedSize(sizeHint().expandedTo(DialogUnitsToPixels(*this, 217, 70)));
}

CAboutDlg::~CAboutDlg() = default;

std::string CAboutDlg::ReleaseText(const std::string& programFile)
{
    const std::string prefix = "Software release: ";
    const QFileInfo info(QString::fromStdString(programFile));
    if (!info.exists())
        return prefix;
    // The file's last write stands for the release date, month first: a file written on 5 March
    // 2020 at 14:07 reads "03-05-2020 14:07".
    const COleDateTime written
        = COleDateTime::FromUnixSeconds(static_cast<double>(info.lastModified().toSecsSinceEpoch()));
    return written.Format("Software release: %m-%d-%Y %H:%M");
}

std::string CAboutDlg::EditionText(int edition)
{
    // Only 2 selects the Japanese line; any other number, 0 included, gives the worldwide one.
    return edition == 2 ? "For distribution exclusively in Japan" : "For worldwide distribution";
}
